// The proof checker itself, on small hand-written traces: valid ones must
// pass and every kind of broken one must be caught, for the right reason.
// Then the solver's own traces, replayed by the checker.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "ProcessorTime.h"
#include "ProofChecker.h"
#include "ScratchDir.h"
#include "TestPaths.h"

namespace {

// Exists x: x and not x.  Blocks: X 2, NX 3, the root G 1.
const char* kContradiction =
    "EXISTS( X )\n"
    "INPUT( X )\n"
    "OUTPUT( G )\n"
    "G = AND( X, NX )\n"
    "NX = NOT( X )\n";

// Exists x, forall u: (x or u) and not x -- false.  Blocks: X 2, U 4, NX 3,
// A 5, G 1.
const char* kNeedsReduction =
    "EXISTS( X )\n"
    "FORALL( U )\n"
    "INPUT( U, X )\n"
    "OUTPUT( G )\n"
    "G = AND( A, NX )\n"
    "A = OR( X, U )\n"
    "NX = NOT( X )\n";

// Forall u, exists y: u or y -- true.  Blocks: U 2, Y 4, G 1.
const char* kTautology =
    "FORALL( U )\n"
    "EXISTS( Y )\n"
    "INPUT( U, Y )\n"
    "OUTPUT( G )\n"
    "G = OR( U, Y )\n";

// A gate split by quantifier level ("-larify") has a blank in its name.
const char* kSplitName =
    "EXISTS( X )\n"
    "FORALL( U )\n"
    "INPUT( U, X )\n"
    "OUTPUT( G )\n"
    "G = AND( G[lvl 1], U )\n"
    "G[lvl 1] = NOT( X )\n";

// F = AND(X, U, Y) is resolved on -X; in that one chain, its long clause
// drops U, and the clause of J = OR(Y, U) that resolves Y drops -U.  Each
// drop is sound in its own clause.  Blocks: X, Y 2, U 4, the other gates 5,
// the root G 1.
const char* kOppositeDrops =
    "EXISTS( X, Y )\n"
    "FORALL( U )\n"
    "OUTPUT( G )\n"
    "G = AND( NF, J )\n"
    "F = AND( X, U, Y )\n"
    "NF = NOT( F )\n"
    "J = OR( Y, U )\n";
const char* kOppositeDropsTrace =
    "1 ( gate-F-0 a F a -X ) r -X ( gate-F-3 r -F ( gate-NF-1 r NF ( gate-G-0 a G a -NF ) a F | 1 ) "
    "a X l U r Y ( gate-J-2 r J ( gate-G-1 a G a -J ) a -Y l -U | 2 ) | 3 ) | 4\n";

// The same gates with Y innermost (X 2, U 4, Y 6, gates 7): the clause of J
// keeps -Y, deeper than -U, so -U stays in it until Y is resolved.
const char* kOppositeDropsYInner =
    "EXISTS( X )\n"
    "FORALL( U )\n"
    "EXISTS( Y )\n"
    "OUTPUT( G )\n"
    "G = AND( NF, J )\n"
    "F = AND( X, U, Y )\n"
    "NF = NOT( F )\n"
    "J = OR( Y, U )\n";

// A drop that is sound only after the enclosing derivation has resolved the
// deeper literal: F = AND(X, Y), K = AND(X, Y, Z); blocks X 2, U 4, Y and Z
// 6, gates 7, the root G 1.
const char* kCarriedDrop =
    "EXISTS( X )\n"
    "FORALL( U )\n"
    "EXISTS( Y, Z )\n"
    "OUTPUT( G )\n"
    "G = AND( NF, J, NK )\n"
    "F = AND( X, Y )\n"
    "K = AND( X, Y, Z )\n"
    "NF = NOT( F )\n"
    "NK = NOT( K )\n"
    "J = OR( Y, U )\n";

struct Case {
  const char* what;
  const char* problem;
  const char* proof;
  int status;
  const char* error;  // nullptr: valid; else a part of the expected message
};

const Case kCases[] = {
    // Valid traces.
    {"resolution down to the root's unit clause", kContradiction,
     "1 ( gate-NX-1 a NX a X ) r X ( gate-G-0 a G a -X ) r NX ( gate-G-1 a G a -NX ) r G ( o a -G ) | 1",
     20, nullptr},
    {"universal reduction once nothing deeper is left", kNeedsReduction,
     "1 ( gate-A-2 a A a -X a -U ) r A ( gate-G-0 a G a -A ) u -U r -X ( gate-NX-1 a NX a X ) "
     "r NX ( gate-G-1 a G a -NX ) r G ( o a -G ) | 1",
     20, nullptr},
    {"a nested chain with l, a learned set and its use", kNeedsReduction,
     "1 ( gate-NX-1 a NX a X ) r X ( gate-A-2 r A ( gate-G-0 a G a -A ) a -X l -U | 1 ) | 2\n"
     "1 ( c-2 a G a NX ) r NX ( gate-G-1 a G a -NX ) r G ( o a -G ) | 3",
     20, nullptr},
    {"a cube: existential reduction on line 0", kTautology,
     "0 ( gate-G-1 a -G a Y ) u Y r -G ( o a G ) | 1", 10, nullptr},
    {"a time-out after one learned set", kNeedsReduction,
     "1 ( gate-NX-1 a NX a X ) r X ( gate-A-2 r A ( gate-G-0 a G a -A ) a -X l -U | 1 ) | 2\n", 30,
     nullptr},
    {"a time-out before any learned set", kContradiction, "", 30, nullptr},
    {"a gate name with a blank", kSplitName,
     "1 ( gate-G-0 a G a -G[lvl 1] ) r -G[lvl 1] ( gate-G[lvl 1]-1 a G[lvl 1] a X ) | 1\n", 30, nullptr},

    // Resolution.
    {"resolving against a clause with the same literal", kContradiction,
     "1 ( gate-NX-1 a NX a X ) r X ( gate-NX-1 a NX a X ) | 1", 20, "not complementary"},
    {"resolving against a clause without the variable", kContradiction,
     "1 ( gate-NX-1 a NX a X ) r X ( o a -G ) | 1", 20, "does not hold -X"},
    {"the resolved literal listed with l", kNeedsReduction,
     "1 ( gate-A-2 a A a -X a -U ) r A ( gate-G-0 a G l -A | 1 ) | 2", 20, "must be listed with a"},
    {"a step on a literal that is not in the set", kContradiction,
     "1 ( gate-NX-1 a NX a X ) r -X ( gate-NX-0 a -NX a -X ) | 1", 20, "not in the set"},
    {"a step on an unknown name", kContradiction, "1 ( gate-NX-1 a NX a X ) r Q ( o a -G ) | 1", 20,
     "not in the set"},
    {"a set with both values of a variable", kContradiction,
     "1 ( gate-NX-1 a NX a X ) r NX ( gate-NX-0 a -NX a -X ) | 1", 20, "both values of X"},

    // Clauses and their listing.
    {"items out of the clause's order", kContradiction, "1 ( gate-NX-1 a X a NX ) | 1", 20,
     "but the clause lists NX"},
    {"fewer items than the clause has", kContradiction, "1 ( gate-NX-1 a NX ) | 1", 20,
     "lists 1 of the 2"},
    {"more items than the clause has", kContradiction, "1 ( o a -G a X ) | 1", 20,
     "more items than the clause"},
    {"a gate clause number past the long clause", kContradiction, "1 ( gate-G-3 a G ) | 1", 20,
     "the gate has 2 children"},
    {"a NOT clause number other than 0 and 1", kContradiction, "1 ( gate-NX-2 a NX ) | 1", 20,
     "clauses 0 and 1 only"},
    {"a clause of an input", kContradiction, "1 ( gate-X-0 a X ) | 1", 20, "X is no gate"},
    {"a clause number with a leading zero", kContradiction, "1 ( gate-NX-01 a NX a X ) | 1", 20,
     "bad clause number"},
    {"an unknown clause name", kContradiction, "1 ( clause-1 a X ) | 1", 20, "unknown clause name"},
    {"the root's unit clause with the other line's value", kContradiction, "1 ( o a G ) | 1", 20,
     "but the clause lists -G"},
    {"a learned set named before it exists", kNeedsReduction, "1 ( c-1 a G ) | 1", 20,
     "names no learned set"},
    {"a learned set of the other line", kNeedsReduction,
     "1 ( gate-NX-1 a NX a X ) r X ( gate-A-2 r A ( gate-G-0 a G a -A ) a -X l -U | 1 ) | 2\n"
     "0 ( c-2 a G a NX ) | 3",
     10, "learned set of line 1, used on line 0"},
    {"a learned set listed in its order", kNeedsReduction,
     "1 ( gate-A-2 a A a -X a -U ) | 1\n1 ( c-1 a -X a A a -U ) | 2\n", 30, nullptr},
    {"a learned set listed out of block order", kNeedsReduction,
     "1 ( gate-A-2 a A a -X a -U ) | 1\n1 ( c-1 a A a -X a -U ) | 2\n", 30, "out of order at -X"},
    {"a learned set listing a reducible literal first", kNeedsReduction,
     "1 ( gate-A-2 a A a -X a -U ) | 1\n1 ( c-1 a -U a -X a A ) | 2\n", 30, "out of order at -X"},
    {"a learned set with a literal it does not hold", kNeedsReduction,
     "1 ( gate-NX-1 a NX a X ) r X ( gate-A-2 r A ( gate-G-0 a G a -A ) a -X l -U | 1 ) | 2\n"
     "1 ( c-2 a G a X ) | 3",
     20, "not (or again) in the learned set"},

    // Reduction.
    {"u on an existential literal of line 1", kContradiction, "1 ( gate-NX-1 a NX a X ) u X | 1", 20,
     "X, which is not reducible"},
    {"u on a universal literal of line 0", kTautology, "0 ( gate-G-0 a -G a U ) u U | 1", 10,
     "U, which is not reducible"},
    {"u while a deeper gate stays in the set", kNeedsReduction,
     "1 ( gate-A-2 a A a -X a -U ) u -U | 1", 20, "u drops -U (block 4) while A (block 5) stays"},
    // The root literal that "o" resolves counts as outermost; the other one
    // (G holds 5 over A and NX) does not.
    {"u past the root literal that is not resolvable", kNeedsReduction,
     "1 ( gate-G-2 a -G a A a NX ) r A ( gate-A-1 a -A a U ) u U | 1\n", 30,
     "u drops U (block 4) while -G (block 5) stays"},
    {"l while the chain keeps a deeper gate", kNeedsReduction,
     "1 ( gate-NX-1 a NX a X ) r X ( gate-A-2 a A a -X l -U | 1 ) | 2", 20,
     "l drops -U (block 4) while A (block 5) stays"},
    // Every nested derivation is a clause of its own: opposite drops in two
    // of them meet in no clause.
    {"two nested derivations dropping opposite values", kOppositeDrops, kOppositeDropsTrace, 30, nullptr},
    {"a derivation keeping the value that it drops elsewhere", kOppositeDrops,
     "1 ( gate-F-0 a F a -X ) r -X ( gate-F-3 r -F ( gate-NF-1 r NF ( gate-G-0 a G a -NF ) a F | 1 ) "
     "a X l U r Y ( gate-J-2 r J ( gate-G-1 a G a -J ) a -Y a -U | 2 ) | 3 ) | 4\n",
     30, "clause holds both values of U"},
    {"an unsound drop carried into a derivation dropping the other value", kOppositeDropsYInner,
     kOppositeDropsTrace, 30, "clause holds both values of U"},
    {"a drop sound once the enclosing derivation resolved the deeper literal", kCarriedDrop,
     "1 ( gate-F-0 a F a -X ) r -X ( gate-F-2 r -F ( gate-NF-1 r NF ( gate-G-0 a G a -NF ) a F | 1 ) "
     "a X r Y ( gate-J-2 r J ( gate-G-1 a G a -J ) a -Y l -U | 2 ) | 3 ) | 4\n",
     30, nullptr},
    {"a carried drop that the outermost derivation still blocks", kCarriedDrop,
     "1 ( gate-K-0 a K a -X ) r -X ( gate-K-3 r -K ( gate-NK-1 r NK ( gate-G-2 a G a -NK ) a K | 1 ) "
     "a X r Y ( gate-J-2 r J ( gate-G-1 a G a -J ) a -Y l -U | 2 ) a Z | 3 ) | 4\n",
     30, "l drops -U (block 4) while Z (block 6) stays"},
    {"l on an existential literal", kNeedsReduction,
     "1 ( gate-G-1 a G l -NX | 1 ) | 2", 20, "-NX, which is not reducible"},

    // Ids.
    {"a changed derivation without id", kNeedsReduction,
     "1 ( gate-NX-1 a NX a X ) r X ( gate-A-2 r A ( gate-G-0 a G a -A ) a -X l -U ) | 1", 20,
     "has no id"},
    {"an unchanged derivation with an id", kContradiction, "1 ( gate-NX-1 a NX a X | 1 ) | 2", 20,
     "changed nothing carries an id"},
    {"an id that skips one", kNeedsReduction,
     "1 ( gate-NX-1 a NX a X ) r X ( gate-A-2 r A ( gate-G-0 a G a -A ) a -X l -U | 2 ) | 3", 20,
     "expected id 1"},
    {"a record id that repeats the derivation's", kNeedsReduction,
     "1 ( gate-NX-1 a NX a X ) r X ( gate-A-2 r A ( gate-G-0 a G a -A ) a -X l -U | 1 ) | 1\n", 30,
     "expected the record's id 2"},
    {"ids that restart in the second record", kNeedsReduction,
     "1 ( gate-NX-1 a NX a X ) r X ( gate-A-2 r A ( gate-G-0 a G a -A ) a -X l -U | 1 ) | 2\n"
     "1 ( c-2 a G a NX ) r NX ( gate-G-1 a G a -NX ) r G ( o a -G ) | 1",
     20, "record 2: expected the record's id 3"},

    // Records and the verdict.
    {"a final record that leaves literals", kContradiction, "1 ( gate-NX-1 a NX a X ) | 1", 20,
     "non-empty set: X NX"},
    {"an empty no-good for a true formula", kContradiction,
     "1 ( gate-NX-1 a NX a X ) r X ( gate-G-0 a G a -X ) r NX ( gate-G-1 a G a -NX ) r G ( o a -G ) | 1",
     10, "line 1, which does not fit exit status 10"},
    {"an empty cube for a false formula", kTautology, "0 ( gate-G-1 a -G a Y ) u Y r -G ( o a G ) | 1",
     20, "line 0, which does not fit exit status 20"},
    {"a decided formula whose trace ends with a line feed", kContradiction,
     "1 ( gate-NX-1 a NX a X ) r X ( gate-G-0 a G a -X ) r NX ( gate-G-1 a G a -NX ) r G ( o a -G ) | 1\n",
     20, "no final record"},
    {"an empty trace for a decided formula", kContradiction, "", 20, "no final record"},
    {"a time-out whose trace ends inside a record", kContradiction, "1 ( gate-NX-1 a NX", 30,
     "must end with a learned set's line feed"},
    {"a learned set of reducible literals only", kNeedsReduction,
     "1 ( gate-A-2 a A a -X a -U ) r A ( gate-G-0 a G a -A ) r -X ( gate-NX-1 a NX a X ) "
     "r NX ( gate-G-1 a G a -NX ) r G ( o a -G ) | 1\n",
     30, "without non-reducible literal"},
    {"a record without line digit", kContradiction, "( o a -G ) | 1", 20, "line digit"},
    {"an empty record line", kContradiction, "\n1 ( o a -G ) | 1", 20, "record 1: a record must start"},
    {"text after the record's id", kContradiction, "1 ( o a -G ) | 1 2", 20, "text after the record"},
    {"a record cut short", kContradiction, "1 ( gate-NX-1 a NX a X ) r X", 20, "expected ( to open"},
};

TEST(ProofCheckTest, HandWrittenTraces) {
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    ProofChecker checker;
    ASSERT_TRUE(checker.loadProblem(c.problem)) << checker.error();
    bool ok = checker.check(c.proof, c.status);
    if (c.error == nullptr) {
      EXPECT_TRUE(ok) << checker.error();
    } else {
      EXPECT_FALSE(ok);
      EXPECT_NE(checker.error().find(c.error), std::string::npos) << "error was: " << checker.error();
    }
  }
}

TEST(ProofCheckTest, CountsRecordsAndLearnedSets) {
  ProofChecker checker;
  ASSERT_TRUE(checker.loadProblem(kNeedsReduction));
  // A second check starts afresh: ids from 1 again, no learned set left over.
  for (int run = 0; run < 2; ++run) {
    ASSERT_TRUE(checker.check(kCases[2].proof, 20)) << checker.error();
    EXPECT_EQ(checker.records(), 2);
    EXPECT_EQ(checker.learnedSets(), 1);
  }
  EXPECT_FALSE(checker.check("1 ( c-2 a G a NX ) r NX ( gate-G-1 a G a -NX ) r G ( o a -G ) | 1", 20));
}

TEST(ProofCheckTest, ProblemText) {
  struct ProblemCase {
    const char* what;
    const char* text;
    const char* error;
  };
  const ProblemCase cases[] = {
      // The circuit the bexo reader builds has its root named "output", which
      // the writer puts at the start of a gate line.
      {"a gate named like a keyword", "EXISTS( 2 )\nINPUT( 2 )\nOUTPUT( output )\noutput = NOT( 2 )\n",
       nullptr},
      {"a root input", "FORALL( U )\nINPUT( U )\nOUTPUT( U )\n", nullptr},
      {"comments and free layout", "# c\nEXISTS(X) OUTPUT(G) G=and(X,N)#x\nN = not ( X )", nullptr},
      {"an undefined child", "EXISTS( X )\nOUTPUT( G )\nG = AND( X, Y )\n", "Y is used but never defined"},
      {"an undefined output", "EXISTS( X )\nOUTPUT( Y )\n", "Y is used but never defined"},
      {"two outputs", "EXISTS( X, Y )\nOUTPUT( X, Y )\n", "exactly one output"},
      {"a cycle", "EXISTS( X )\nOUTPUT( G )\nG = AND( X, H )\nH = OR( X, G )\n", "lies on a cycle"},
      {"an unquantified input", "EXISTS( X )\nINPUT( Y )\nOUTPUT( G )\nG = AND( X, Y )\n",
       "Y is in no quantifier block"},
      {"a gate defined twice", "EXISTS( X )\nOUTPUT( G )\nG = NOT( X )\nG = NOT( X )\n", "defined twice"},
      {"a NOT gate with two children", "EXISTS( X, Y )\nOUTPUT( G )\nG = NOT( X, Y )\n", "needs one child"},
      {"a quantified gate", "EXISTS( X )\nOUTPUT( G )\nG = NOT( X )\nFORALL( G )\n", "names gate G"},
      {"an unknown gate type", "EXISTS( X )\nOUTPUT( G )\nG = XOR( X )\n", "unknown type XOR"},
      // Only a quantifier block may be empty (an empty bexo quantifier line).
      {"an empty quantifier block", "EXISTS( X )\nFORALL(  )\nEXISTS( Y )\nOUTPUT( G )\nG = AND( X, Y )\n",
       nullptr},
      {"an empty gate list", "EXISTS( X )\nOUTPUT( G )\nG = AND(  )\n", "expected a name"},
      {"an empty output list", "EXISTS( X )\nOUTPUT(  )\n", "expected a name"},
  };
  for (const ProblemCase& c : cases) {
    SCOPED_TRACE(c.what);
    ProofChecker checker;
    bool ok = checker.loadProblem(c.text);
    if (c.error == nullptr) {
      EXPECT_TRUE(ok) << checker.error();
    } else {
      EXPECT_FALSE(ok);
      EXPECT_NE(checker.error().find(c.error), std::string::npos) << "error was: " << checker.error();
    }
  }
}

// A run that timed out before writing the circuit leaves an empty problem
// file and an empty trace: only that pair, with status 30, passes.
TEST(ProofCheckTest, EmptyProblemFile) {
  const struct {
    const char* proof;
    int status;
    bool ok;
  } cases[] = {{"", 30, true},
               {"1 ( o a -G ) | 1\n", 30, false},
               {"", 20, false},
               {"1 ( o a -G ) | 1", 20, false},
               {"", 40, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.proof) + " with status " + std::to_string(c.status));
    ProofChecker checker;
    ASSERT_TRUE(checker.loadProblem(""));
    EXPECT_EQ(checker.check(c.proof, c.status), c.ok) << checker.error();
    EXPECT_EQ(checker.records(), 0);
  }
  // A circuit loaded afterwards is checked as usual.
  ProofChecker checker;
  ASSERT_TRUE(checker.loadProblem(""));
  ASSERT_TRUE(checker.loadProblem(kContradiction));
  EXPECT_FALSE(checker.check("1 ( gate-NX-1 a NX", 30));
  EXPECT_TRUE(checker.check("", 30)) << checker.error();
}

// A gate's block comes from its deepest child, so a gate over a universal
// input blocks that input's reduction, and one over outer inputs only does
// not.  Blocks: X 2, U 4, J 3, H 5, the root G 1.
TEST(ProofCheckTest, GateBlocksFollowTheirChildren) {
  const char* problem =
      "EXISTS( X )\nFORALL( U )\nOUTPUT( G )\n"
      "G = AND( J, H )\nJ = NOT( X )\nH = OR( X, U )\n";
  ProofChecker checker;
  ASSERT_TRUE(checker.loadProblem(problem)) << checker.error();
  EXPECT_FALSE(checker.check("1 ( gate-H-2 a H a -X a -U ) u -U | 1\n", 30));
  EXPECT_NE(checker.error().find("while H (block 5) stays"), std::string::npos) << checker.error();
  EXPECT_TRUE(checker.check("1 ( gate-H-2 a H a -X a -U ) r -X ( gate-J-1 a J a X ) "
                            "r H ( gate-G-1 a G a -H ) u -U | 1\n",
                            30))
      << checker.error();
}

// An empty block still counts: with FORALL( U ), an empty EXISTS and
// FORALL( V ), U has block 2, V 6 and J = NOT( U ) 3, so -V may be dropped
// while J stays. Without the empty block U and V share block 2 and it may
// not.  H = OR( J, V ) has block 7, the root G 1.
TEST(ProofCheckTest, EmptyBlocksCountInTheNumbering) {
  const std::string gates = "OUTPUT( G )\nG = AND( J, H )\nJ = NOT( U )\nH = OR( J, V )\n";
  const char* proof = "1 ( gate-H-2 a H a -J a -V ) r H ( gate-G-1 a G a -H ) u -V | 1\n";
  ProofChecker checker;
  ASSERT_TRUE(checker.loadProblem("FORALL( U )\nEXISTS(  )\nFORALL( V )\n" + gates)) << checker.error();
  EXPECT_TRUE(checker.check(proof, 30)) << checker.error();
  ASSERT_TRUE(checker.loadProblem("FORALL( U )\nFORALL( V )\n" + gates)) << checker.error();
  EXPECT_FALSE(checker.check(proof, 30));
  EXPECT_NE(checker.error().find("u drops -V (block 2) while -J (block 3) stays"), std::string::npos)
      << checker.error();
}

// Deep circuits and deeply nested derivations must not exhaust the stack.
// G = AND(X, N_d) with N_i = NOT(N_(i-1)), N_0 = X and d odd, so N_d = -X:
// false.  The clash of N1 = 1 with X = 1 is resolved up the whole chain of
// NOT gates in one nested derivation.
TEST(ProofCheckTest, DeepChains) {
  const int d = 100001;
  auto n = [](int i) { return i == 0 ? std::string("X") : "N" + std::to_string(i); };
  auto litText = [&](int i, int value) { return (value ? "" : "-") + n(i); };
  auto val = [&](int i) { return (d - i) % 2 == 0 ? 1 : 0; };  // what N_i holds
  std::string problem = "EXISTS( X )\nOUTPUT( G )\nG = AND( X, " + n(d) + " )\n";
  for (int i = 1; i <= d; ++i) problem += n(i) + " = NOT( " + n(i - 1) + " )\n";
  ProofChecker checker;
  ASSERT_TRUE(checker.loadProblem(problem)) << checker.error();

  std::string proof = "1 ( gate-N1-1 a N1 a X ) r N1 ";
  for (int i = 2; i <= d; ++i) {
    int k = val(i);
    proof += "( gate-" + n(i) + "-" + std::to_string(k) + " r " + litText(i, k) + " ";
  }
  proof += "( gate-G-1 a G a -" + n(d) + " ) ";
  int id = 1;
  for (int i = d; i >= 2; --i) proof += "a " + litText(i - 1, val(i)) + " | " + std::to_string(id++) + " ) ";
  proof += "r X ( gate-G-0 a G a -X ) r G ( o a -G ) | " + std::to_string(id);
  EXPECT_TRUE(checker.check(proof, 20)) << checker.error().substr(0, 300);
}

}  // namespace

// ---------------------------------------------------------------------------
// The solver's own traces: `solver -proof problem proof file` on random
// circuits and on fast benchmark instances, each trace replayed by the checker.

namespace {

// Runs the solver with the arguments, output streams to /dev/null; its exit
// status, or -1 when it did not exit normally.  posix_spawn, not fork: it
// does not copy the page tables of this (possibly sanitized) test process.
int runSolver(const std::vector<std::string>& args) {
  std::vector<char*> argv;
  std::string program = SOLVER_PROGRAM;
  argv.push_back(&program[0]);
  std::vector<std::string> copy = args;
  for (std::string& a : copy) argv.push_back(&a[0]);
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  for (int fd = 0; fd <= 2; ++fd)
    posix_spawn_file_actions_addopen(&actions, fd, "/dev/null", fd == 0 ? O_RDONLY : O_WRONLY, 0);
  pid_t pid;
  int rc = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (rc != 0) return -1;
  // Past its "-t 10", a solver ignoring it ends on SIGXCPU.
  limitProcessorTime(pid, 20);
  int status = 0;
  if (waitpid(pid, &status, 0) != pid) return -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

bool fileExists(const std::string& path) { return std::ifstream(path).good(); }

// Solves `input` with the format and checks the trace.  Returns the exit
// status; a trace fault fails the test.
int solveAndCheck(const ScratchDir& dir, const std::string& input, int format, const std::string& what,
                  const std::vector<std::string>& options = {}) {
  std::string problem = dir.file("problem.iscas"), proof = dir.file("proof.txt");
  std::remove(problem.c_str());
  std::remove(proof.c_str());
  std::vector<std::string> args = options;
  for (const std::string& a : {std::string("-bexo"), std::to_string(format), std::string("-t"), std::string("10"),
                               std::string("-proof"), problem, proof, input})
    args.push_back(a);
  int status = runSolver(args);
  if (status != 10 && status != 20) {
    ADD_FAILURE() << what << ": exit status " << status;
    return status;
  }
  // A formula that the bexo reader already decided has no trace.
  if (!fileExists(problem)) return status;
  std::string error;
  EXPECT_TRUE(checkProofFiles(problem, proof, status, &error)) << what << ": " << error;
  return status;
}

// A random quantified circuit in ISCAS text: up to 30 inputs in 1 to 6
// alternating blocks.  Even seeds give a DAG of up to 150 AND, OR and NOT
// gates that prefer recent nodes as children (deep and shared), sometimes
// with two outputs; odd seeds an AND of 3-literal OR gates near the
// satisfiability threshold, which makes the search learn.  The checker
// itself certifies the verdict, so no oracle is needed.
std::string randomIscas(uint32_t seed) {
  std::mt19937 gen(seed * 2654435761u + 7u);
  auto below = [&gen](int n) { return static_cast<int>(gen() % static_cast<uint32_t>(n)); };
  int inputs = seed % 2 ? 12 + below(19) : 3 + below(22), blocks = 1 + below(std::min(6, inputs));
  bool forall = below(2) == 1;
  std::string text;
  std::vector<std::string> pool;
  for (int b = 0, v = 1; b < blocks; ++b, forall = !forall) {
    int last = b + 1 == blocks ? inputs : v + below(inputs - v - (blocks - b - 1) + 1);
    text += forall ? "FORALL(" : "EXISTS(";
    for (int first = v; v <= last; ++v) {
      text += (v == first ? " V" : ", V") + std::to_string(v);
      pool.push_back("V" + std::to_string(v));
    }
    text += " )\n";
  }
  if (seed % 2) {
    for (int v = 1; v <= inputs; ++v) text += "N" + std::to_string(v) + " = NOT( V" + std::to_string(v) + " )\n";
    int clauses = inputs * (35 + below(15)) / 10;
    std::string root = "ROOT = AND(";
    for (int c = 1; c <= clauses; ++c) {
      text += "C" + std::to_string(c) + " = OR(";
      for (int k = 0; k < 3; ++k)
        text += std::string(k ? ", " : " ") + (below(2) ? "V" : "N") + std::to_string(1 + below(inputs));
      text += " )\n";
      root += (c > 1 ? ", C" : " C") + std::to_string(c);
    }
    return text + root + " )\nOUTPUT( ROOT )\n";
  }
  int gates = 1 + below(below(4) == 0 ? 20 : 150);
  for (int g = 1; g <= gates; ++g) {
    int k = below(10), arity = k >= 8 ? 1 : 2 + below(3);
    std::string line = "G" + std::to_string(g) + (k < 4 ? " = AND(" : k < 8 ? " = OR(" : " = NOT(");
    for (int c = 0; c < arity; ++c) {
      int n = static_cast<int>(pool.size());
      int pick = below(3) ? n - 1 - below(std::min(n, 6)) : below(n);
      line += (c ? ", " : " ") + pool[pick];
    }
    text += line + " )\n";
    pool.push_back("G" + std::to_string(g));
  }
  text += "OUTPUT( G" + std::to_string(gates) + " )\n";
  if (gates > 2 && below(5) == 0) text += "OUTPUT( G" + std::to_string(1 + below(gates - 1)) + " )\n";
  return text;
}

TEST(ProofCheckTest, SolverTracesOfRandomCircuits) {
  ScratchDir dir("proofcheck");
  ASSERT_TRUE(dir.ok());
  const char* env = std::getenv("QBF_RANDOM_SEEDS");
  const int count = env && std::atoi(env) > 0 ? std::atoi(env) : 150;
  for (int seed = 1; seed <= count; ++seed) {
    std::string text = randomIscas(static_cast<uint32_t>(seed)), input = dir.file("circuit.iscas");
    std::ofstream(input) << text;
    // Splitting by level, no preprocessing and the other phase rule change
    // the circuit or the search, not the rules of the trace.
    std::vector<std::string> options;
    if (seed % 3 == 1) options.push_back("-larify");
    if (seed % 5 == 2) options.push_back("-nprep");
    if (seed % 7 == 3) options = {"-phase", "univ"};
    std::string what = "seed " + std::to_string(seed);
    for (const std::string& o : options) what += " " + o;
    solveAndCheck(dir, input, 0, what, options);
    if (::testing::Test::HasFailure()) {
      ADD_FAILURE() << "first failing circuit (seed " << seed << "):\n" << text;
      break;
    }
  }
}

// The solver's trace of this false circuit drops both values of a universal
// input in two nested derivations of one chain.
TEST(ProofCheckTest, SolverTraceWithOppositeDrops) {
  ScratchDir dir("proofcheck");
  ASSERT_TRUE(dir.ok());
  const std::string file = std::string(TEST_DATA_DIR) + "/proof_opposite_drops.iscas";
  EXPECT_EQ(solveAndCheck(dir, file, 0, "proof_opposite_drops.iscas"), 20);
}

// Sound traces of the solver, damaged in one place at a time: a literal
// turned round (an item or a step), a gate clause named by the gate's next
// clause number, or a kept gate literal dropped (gates are never
// reducible).  The circuits are preprocessed, so no gate lists a child twice
// and the next clause always differs.  Every damaged trace must fail.
TEST(ProofCheckTest, DamagedSolverTracesAreRejected) {
  ScratchDir dir("proofcheck");
  ASSERT_TRUE(dir.ok());
  std::vector<std::pair<std::string, std::string>> traces;  // problem text, proof text
  std::vector<int> statuses;
  auto take = [&](const std::string& input, long minRecords) {
    int status = solveAndCheck(dir, input, 0, input);
    std::string proof = readWholeFile(dir.file("proof.txt"));
    if (!fileExists(dir.file("problem.iscas")) || proof.size() >= 10000 ||
        std::count(proof.begin(), proof.end(), '\n') + 1 < minRecords)
      return;
    traces.emplace_back(readWholeFile(dir.file("problem.iscas")), proof);
    statuses.push_back(status);
  };
  take(std::string(TEST_DATA_DIR) + "/proof_opposite_drops.iscas", 1);
  // Random circuits whose traces hold a few learned sets.
  for (uint32_t seed = 1; traces.size() < 4 && seed < 400 && !::testing::Test::HasFailure(); seed += 2) {
    std::ofstream(dir.file("circuit.iscas")) << randomIscas(seed);
    take(dir.file("circuit.iscas"), 4);
  }
  ASSERT_EQ(traces.size(), 4u);

  int damaged = 0;
  for (size_t i = 0; i < traces.size(); ++i) {
    ProofChecker checker;
    ASSERT_TRUE(checker.loadProblem(traces[i].first)) << checker.error();
    // The inputs: every name in a quantifier statement of the problem.
    std::vector<std::string> inputNames;
    std::istringstream problem(traces[i].first);
    for (std::string line; std::getline(problem, line);) {
      if (line.compare(0, 7, "EXISTS(") != 0 && line.compare(0, 7, "FORALL(") != 0) continue;
      std::istringstream words(line.substr(7));
      for (std::string w; words >> w;)
        if (w != ")") inputNames.push_back(w.back() == ',' ? w.substr(0, w.size() - 1) : w);
    }
    auto isGate = [&](std::string l) {
      if (l[0] == '-') l = l.substr(1);
      return std::find(inputNames.begin(), inputNames.end(), l) == inputNames.end();
    };
    // The records as token lists; the text is rebuilt with single blanks.
    std::vector<std::vector<std::string>> records;
    std::istringstream lines(traces[i].second);
    for (std::string line; std::getline(lines, line);) {
      records.emplace_back();
      std::istringstream words(line);
      for (std::string w; words >> w;) records.back().push_back(w);
    }
    const bool finalFeed = traces[i].second.back() == '\n';
    auto text = [&]() {
      std::string out;
      for (size_t r = 0; r < records.size(); ++r) {
        for (size_t k = 0; k < records[r].size(); ++k) out += (k ? " " : "") + records[r][k];
        if (r + 1 < records.size() || finalFeed) out += "\n";
      }
      return out;
    };
    ASSERT_TRUE(checker.check(text(), statuses[i])) << checker.error();
    auto expectRejected = [&](const std::string& what) {
      ++damaged;
      EXPECT_FALSE(checker.check(text(), statuses[i])) << "trace " << i << ": " << what << " in\n" << text();
    };
    for (auto& rec : records) {
      for (size_t k = 1; k < rec.size(); ++k) {
        const std::string before = rec[k - 1], original = rec[k];
        if (before == "a" || before == "l" || before == "r" || before == "u") {
          rec[k] = original[0] == '-' ? original.substr(1) : "-" + original;
          expectRejected(original + " turned round");
          rec[k] = original;
        } else if (before == "(" && original.compare(0, 5, "gate-") == 0) {
          size_t dash = original.rfind('-');
          rec[k] = original.substr(0, dash + 1) + std::to_string(std::stoi(original.substr(dash + 1)) + 1);
          expectRejected(original + " made " + rec[k]);
          rec[k] = original;
        }
        if (original == "a" && k + 1 < rec.size() && isGate(rec[k + 1])) {
          rec[k] = "l";
          expectRejected("kept " + rec[k + 1] + " dropped");
          rec[k] = original;
        }
      }
    }
  }
  EXPECT_GT(damaged, 100);
}

// Fast instances of the shared benchmark set beside the repository.
TEST(ProofCheckTest, SolverTracesOfBenchmarkInstances) {
  const std::string bench = std::string(TEST_DATA_DIR) + "/../../../shared/bench";
  if (!fileExists(bench + "/iscas/INDEX.tsv")) GTEST_SKIP() << "no benchmark set at " << bench;
  ScratchDir dir("proofcheck");
  ASSERT_TRUE(dir.ok());
  // Each solves in well under a second and leaves dozens to hundreds of
  // learned sets.
  const char* iscas[] = {"examples_bs8n.aag.split01.iscas", "examples_ltl2dba_01.json.2.iscas",
                         "qsage_hex_hein_09_4x4-05_bwnib.iscas", "qsage_C4_2x2_3_connect2_bwnib.iscas",
                         "qsage_D_3x2_2_bwnib.iscas", "examples_stay10y.aag.split0032.iscas",
                         "bosy_unsat.iscas"};
  for (const char* name : iscas) solveAndCheck(dir, bench + "/iscas/" + name, 0, name);
  const char* qdimacs[] = {"cadet_2_UNSAT.qdimacs", "cadet_fuzz.qdimacs", "cadet_16966_UNSAT.qdimacs",
                           "cadet_miniTestb282_reduced.qdimacs", "cadet_6061_SAT.qdimacs",
                           "cadet_p5-5.pddl_planlen=2.qdimacs", "cadet_349_SAT.qdimacs"};
  for (const char* name : qdimacs)
    for (int format : {2, 4})
      solveAndCheck(dir, bench + "/qdimacs/" + name, format, std::string(name) + " -bexo " + std::to_string(format));
}

}  // namespace
