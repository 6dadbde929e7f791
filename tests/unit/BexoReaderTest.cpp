// The bexo reader: its messages, the layouts it accepts, the formulas its
// pre-solver decides, deep nesting, and random non-prenex files solved
// through the library against a brute-force evaluation of the block tree.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "BexoEval.h"
#include "BexoGen.h"
#include "Circuit.h"
#include "Common.h"
#include "NodeFactory.h"
#include "Parser.h"
#include "ReaderRun.h"
#include "TestPaths.h"
#include "TestScale.h"

namespace {
// Both switches are off by default, so a plain call only reads. `solve` also runs the search when
// reading leaves the formula open, and `iscas` also asks for the circuit as written text. The
// tests on strings go through here, except the time-out test, which calls the parser itself.
ReadOutcome readBexo(const std::string& text, bool solve = false, bool iscas = false) {
  ReadOptions opt;
  opt.solve = solve;
  opt.writeIscas = iscas;
  return readText(1, text, opt);
}
}  // namespace

TEST(BexoReader, RejectsWithItsMessages) {
  struct Row {
    const char* text;
    const char* err;
  };
  // The messages depend on how a number fails. 2147483648 is one more than a 32-bit int holds and
  // counts as invalid, while 200000000 fits but exceeds the limit and gets a message naming both
  // numbers. Of the two overlong variable numbers the shorter is quoted in full, the longer cut
  // and ended with dots. A minus sign is no part of a literal, so "-1" is reported as "-".
  const Row rows[] = {
      {"", "ERROR: File ended with only comments!\n"},
      {"\n  \n\t\r\n", "ERROR: File ended with only comments!\n"},
      {"c one\n  c two\nc", "ERROR: File ended with only comments!\n"},
      {"qbf 3\n", "ERROR: Expected \"QBF\", got qbf\n"},
      {"QBF0\n", "ERROR: Expected \"QBF\", got QBF0\n"},
      {"QBF 0\nc\n\n\n/c\n", "ERROR: Invalid number of variables\n"},
      {"QBF -3\nc\n\n\n/c\n", "ERROR: Invalid number of variables\n"},
      {"QBF x\n", "ERROR: Invalid number of variables\n"},
      {"QBF\n", "ERROR: Invalid number of variables\n"},
      {"QBF 2147483648\n", "ERROR: Invalid number of variables\n"},
      {"QBF 200000000\nc\n\n\n/c\n",
       "ERROR: Expected a variable count of at most 100000000, got 200000000\n"},
      // After the header a line starting with c is a block, not a comment.
      {"QBF 3\nc hello\n\n\n/c\n", "ERROR: Not an integer: h\n"},
      {"QBF 3\n0\nQBF\n", "ERROR: Expected block start, got 0\n"},
      {"QBF 3\nC\n\n\n/C\n", "ERROR: Expected block start, got C\n"},
      {"QBF 3\nq e 1\n", "ERROR: Expected block start, got end of file\n"},
      {"QBF 3\nq\ne 1\nc\n4\n\n/c\n/q\n", "ERROR: Expected a variable number from 1 to 3, got 4\n"},
      {"QBF 3\nq\ne 1\nc\n\n0\n/c\n/q\n", "ERROR: Expected a variable number from 1 to 3, got 0\n"},
      {"QBF 3\nq\ne 0 1\nc\n\n\n/c\n/q\n",
       "ERROR: Expected a variable number from 1 to 3, got 0\n"},
      {"QBF 3\nc\n99999999999999999999\n\n/c\n",
       "ERROR: Expected a variable number from 1 to 3, got 99999999999999999999\n"},
      {"QBF 3\nq\ne 1 99999999999999999999999999999\nc\n\n\n/c\n/q\n",
       "ERROR: Expected a variable number from 1 to 3, got 999999999999999999999999...\n"},
      {"QBF 3\nc\n1 x\n\n/c\n", "ERROR: Not an integer: x\n"},
      {"QBF 3\nc\n\n-1\n/c\n", "ERROR: Not an integer: -\n"},
      {"QBF 3\nc\n1\n2 /c\n", "ERROR: Not an integer: /\n"},
      {"QBF 3\nq\nc\n\n\n/c\n/q\n", "ERROR: Expected a quantifier line (a or e) after q, got c\n"},
      {"QBF 3\nq", "ERROR: Expected a quantifier line (a or e) after q, got end of file\n"},
      {"QBF 3\nq E 1\nc\n\n\n/c\n/q\n",
       "ERROR: Expected a quantifier line (a or e) after q, got E\n"},
      {"QBF 3\nc 2\n\n\n/c\n", "ERROR: Expected the end of the line after the block letter c, got 2\n"},
      {"QBF 3\nd  12 \n\n\n/d\n",
       "ERROR: Expected the end of the line after the block letter d, got 12\n"},
      {"QBF 3\nc\n\n\n/d\n", "ERROR: Expected closing /c, got /d\n"},
      {"QBF 3\nq\ne 1\nc\n1\n\n/c\nc\n\n\n/c\n/q\n", "ERROR: Expected closing /q, got c\n"},
      {"QBF 3\nq\ne 1\nc\n1\n\n/c\n/c\n", "ERROR: Expected closing /q, got /c\n"},
      {"QBF 3\nc\n1\n\n", "ERROR: Expected closing /c, got end of file\n"},
      {"QBF 3\nc\n1\n\n/", "ERROR: Expected closing /c, got / and then the end of the file\n"},
      {"QBF 3\nq\ne 1\nd\n1\n\n/d\n", "ERROR: Expected closing /q, got end of file\n"},
      {"QBF 3\nc\n\n\nx\n/c\n", "ERROR: Expected block start, got x\n"},
  };
  for (const Row& r : rows) {
    // The whole error text is compared, so a second message or a missing newline fails the row as
    // well.
    ReadOutcome o = readBexo(r.text);
    EXPECT_FALSE(o.ok) << r.text;
    EXPECT_EQ(o.err, r.err) << r.text;
    // 3 is the value of an undecided formula. A rejected file must leave it there, even if the
    // blocks read before the error could have been decided.
    EXPECT_EQ(o.value, 3) << r.text;
  }
}

// Variable 5 is within the declared count but stands in no quantifier line. The range check
// therefore lets it pass, and the error comes only when the circuit looks for a child of that
// name.
TEST(BexoReader, UndeclaredSurvivingLiteralFailsWhenTheCircuitIsFinished) {
  struct Row {
    const char* text;
    const char* name;
  };
  // The first line after a block letter lists plain literals, the second negated ones. The second
  // row has 5 on the negated line, which is why the missing child is called n5.
  const Row rows[] = {
      {"QBF 5\nq\ne 1\nd\n5 1\n\n/d\n/q\n", "Can't find the child 5\n"},
      {"QBF 5\nq\ne 1\nd\n1\n5\n/d\n/q\n", "Can't find the child n5\n"},
  };
  for (const Row& r : rows) {
    ReadOutcome o = readBexo(r.text);
    EXPECT_FALSE(o.ok) << r.text;
    // Only the part naming the child is searched for; the rest of the error text may vary.
    EXPECT_NE(o.err.find(r.name), std::string::npos) << r.text << o.err;
  }
}

TEST(BexoReader, DecidedWithoutACircuit) {
  struct Row {
    const char* text;
    int value;
  };
  // With 1 on both lines, c means 1 and not 1, which is 0, and d means 1 or not 1, which is 1.
  // With both lines empty, c is 1 and d is 0. An empty d inside a c therefore makes the whole
  // formula 0, as in the fifth row.
  const Row rows[] = {
      // Variable 1 is declared nowhere, but the formula is decided first.
      {"QBF 1\nc\n1\n1\n/c\n", 0},
      {"QBF 1\nq\ne 1\nd\n1\n1\n/d\n/q\n", 1},
      {"QBF 1\nq\ne 1\nc\n\n\n/c\n/q\n", 1},
      {"QBF 1\nq\ne 1\nd\n\n\n/d\n/q\n", 0},
      {"QBF 2\nq\na 1\ne 2\nc\n1\n\nd\n\n\n/d\n/c\n/q\n", 0},
      // 1 and (not 1): the disjunction loses its only literal.
      {"QBF 2\nq\ne 1 2\nc\n1\n\nd\n\n1\n/d\n/c\n/q\n", 0},
  };
  for (const Row& r : rows) {
    ReadOutcome o = readBexo(r.text);
    EXPECT_TRUE(o.ok) << r.text << o.err;
    EXPECT_EQ(o.value, r.value) << r.text;
    EXPECT_EQ(o.err, "") << r.text;
  }
}

TEST(BexoReader, LayoutsReadAsTheWritersLayout) {
  // Reads as: 1 or 3 or not 2 or (3 and not 1), with 1 and 2 existential and 3 universal. The
  // variants change spacing, line ends, comments, a plus sign, split closing marks, the order of
  // literals and the text after the last /q, none of which may reach the written circuit.
  const std::string reference = "QBF\n3\nq\ne 1 2\na 3\nd\n 1 3\n 2\nc\n 3\n 1\n/c\n/d\n/q\nQBF\n";
  ReadOutcome ref = readBexo(reference, false, true);
  ASSERT_TRUE(ref.ok) << ref.err;
  // Without this, a writer that produced nothing would make every comparison below succeed.
  ASSERT_NE(ref.iscas, "");
  const char* variants[] = {
      "c a comment\n\n   c another\nQBF 3\nq e 1 2 a 3 d\n1 3\n2\nc\n3\n1\n/c\n/d\n/q\n",
      "QBF +3\nq\ne\n1\n2 a\n3\nd\n 1  3 \r\n2\r\nc\r\n3\r\n1\r\n/c\r\n/\nd\n/\n  q",
      "QBF\t3 q\te 1 2\na 3 d\n\t1\t3\t\n\t2\nc\n3\n1\n/ c\n/ d /q and then anything at all",
      "QBF 3\nq\ne 1\n2\na 3\nd\n3 1\n2\nc\n3\n1\n/c /d /q",
  };
  for (const char* v : variants) {
    ReadOutcome o = readBexo(v, false, true);
    ASSERT_TRUE(o.ok) << v << o.err;
    EXPECT_EQ(o.iscas, ref.iscas) << v;
  }
}

// The groups repeat one function of 2 and 3, or combine it with its negation, so equal gates are
// met in different scopes. The verdicts follow by hand: in the first row 2 = true satisfies both
// groups; in the fourth 5 = true with 2 and 3 false satisfies both sides; in the fifth, 2 or 3
// contradicts the group that needs both false.
TEST(BexoReader, GroupsSharingAFunctionBuildACompleteCircuit) {
  struct Row {
    const char* text;
    bool verdict;
  };
  // Variables 2 and 3 outermost; each group's scope ignores its own variable.
  const Row rows[] = {
      // exists 2 3: (exists 1: 2 or 3) and (forall 4: 2 or 3)
      {"QBF 4\nq\ne 2 3\nc\n\n\nq\ne 1\nd\n2 3\n\n/d\n/q\nq\na 4\nd\n2 3\n\n/d\n/q\n/c\n/q\n",
       true},
      // forall 2 3: (exists 1: 2 or 3) and (forall 4: 2 or 3)
      {"QBF 4\nq\na 2 3\nc\n\n\nq\ne 1\nd\n2 3\n\n/d\n/q\nq\na 4\nd\n2 3\n\n/d\n/q\n/c\n/q\n",
       false},
      // forall 2 3: (5 or (exists 1: 2 or 3)) and (exists 4: 4 and (2 or 3)), 5 existential.
      {"QBF 5\nq\na 2 3\ne 5\nc\n\n\nd\n5\n\nq\ne 1\nd\n2 3\n\n/d\n/q\n/d\nq\ne 4\nc\n4\n\nd\n2 3\n\n"
       "/d\n/c\n/q\n/c\n/q\n",
       false},
      // exists 2 3 5: (5 or (exists 1: 2 or 3)) and (forall 4: -2 and -3)
      {"QBF 5\nq\ne 2 3 5\nc\n\n\nd\n5\n\nq\ne 1\nd\n2 3\n\n/d\n/q\n/d\nq\na 4\nc\n\n2 3\n/c\n/q\n"
       "/c\n/q\n",
       true},
      // exists 2 3: (2 or 3) and (exists 1: -2 and -3)
      {"QBF 3\nq\ne 2 3\nc\n\n\nd\n2 3\n\n/d\nq\ne 1\nc\n\n2 3\n/c\n/q\n/c\n/q\n", false},
      // exists 2 3: (2 or 3) or (forall 1: 2 or 3)
      {"QBF 3\nq\ne 2 3\nd\n\n\nd\n2 3\n\n/d\nq\na 1\nd\n2 3\n\n/d\n/q\n/d\n/q\n", true},
      // forall 2 3: (2 or 3) or (exists 1: -2 and -3)
      {"QBF 3\nq\na 2 3\nd\n\n\nd\n2 3\n\n/d\nq\ne 1\nc\n\n2 3\n/c\n/q\n/d\n/q\n", true},
  };
  for (const Row& r : rows) {
    ReadOutcome o = readBexo(r.text, true);
    ASSERT_TRUE(o.ok) << r.text << o.err;
    ASSERT_TRUE(o.solved) << r.text;
    EXPECT_EQ(o.verdict, r.verdict) << r.text;
  }
}

TEST(BexoReader, MillionDeepNesting) {
  const int depth = MILLION;
  // Decided by the pre-solver: every level assumes 1 true, the bottom needs it false.
  {
    std::string text = "QBF 1\nq\ne 1\n";
    // A level takes 8 bytes, 5 to open and 3 to close, so 12 per level also covers the header and
    // the bottom block without growing the string again.
    text.reserve(text.size() + depth * 12);
    for (int i = 0; i < depth; ++i) text += "c\n1\n\n";
    text += "c\n\n1\n/c\n";
    for (int i = 0; i < depth; ++i) text += "/c\n";
    text += "/q\n";
    ReadOutcome o = readBexo(text);
    EXPECT_TRUE(o.ok) << o.err;
    EXPECT_EQ(o.value, 0);
  }
  // Open: alternating blocks over distinct variables, which nothing
  // simplifies, built into a million-deep circuit.
  {
    std::string text = "QBF " + std::to_string(depth) + "\nq\ne";
    for (int i = 1; i <= depth; ++i) text += " " + std::to_string(i);
    text += "\n";
    // Odd levels are c and even ones d, giving 1 and (2 or (3 and (4 or ...))). Each variable
    // occurs once, so no assumption made on one level settles another.
    for (int i = 1; i <= depth; ++i) text += (i % 2 ? "c\n" : "d\n") + std::to_string(i) + "\n\n";
    // Closing marks run from the innermost level outwards and must repeat the letter chosen for
    // that level.
    for (int i = depth; i >= 1; --i) text += i % 2 ? "/c\n" : "/d\n";
    text += "/q\n";
    ReadOutcome o = readBexo(text);
    // Read, or rejected in order; never a crash.
    if (o.ok) {
      EXPECT_EQ(o.value, 3);
    } else {
      EXPECT_NE(o.err, "");
    }
  }
  // An unclosed million-deep file is rejected.
  {
    std::string text = "QBF 1\n";
    // A million blocks are open when the text ends, yet a single message is expected, not one for
    // each of them.
    for (int i = 0; i < depth; ++i) text += "c\n\n\n";
    ReadOutcome o = readBexo(text);
    EXPECT_FALSE(o.ok);
    EXPECT_EQ(o.err, "ERROR: Expected closing /c, got end of file\n");
  }
}

// ------------------------------------------------------------ random files

TEST(BexoReader, RandomNonPrenexFilesAgreeWithTheBlockTree) {
  // Files whose value is 0 or 1 after reading count as decided, those left at 3 as searched. The
  // bounds at the end keep the test from passing with one of the two hardly exercised.
  int decided = 0, searched = 0;
  for (unsigned seed = 1; seed <= 10000; ++seed) {
    bool expected = false;
    const std::string text = randomBexoFile(seed, &expected);
    BexoEvalResult check = evalBexo(text);
    ASSERT_TRUE(check.ok) << check.error << "\n" << text;
    // The generator's answer and the evaluation of the written text must agree first. A later
    // mismatch then points to the reader or the search rather than to the expected value.
    ASSERT_EQ(check.value, expected) << "seed " << seed << "\n" << text;
    ReadOutcome o = readBexo(text, true);
    ASSERT_TRUE(o.ok) << "seed " << seed << "\n" << text << o.err;
    ASSERT_TRUE(o.solved) << "seed " << seed;
    ASSERT_EQ(o.verdict, expected) << "seed " << seed << "\n" << text;
    (o.value == 3 ? searched : decided)++;
  }
  // Both roads are taken often.
  EXPECT_GT(decided, 1000);
  EXPECT_GT(searched, 1000);
}

TEST(BexoReader, DispatcherReadsBexoFiles) {
  std::string dir = testDataDir();
  ReadOptions opt;
  opt.solve = true;
  // The joined path is a temporary that lives until the end of this statement, so the pointer is
  // good only during the call.
  ReadOutcome t = readFile(1, (dir + "/bexo_nonprenex_true.bexo").c_str(), opt);
  ASSERT_TRUE(t.ok) << t.err;
  EXPECT_TRUE(t.solved);
  EXPECT_TRUE(t.verdict);
  ReadOutcome f = readFile(1, (dir + "/bexo_decided_false.bexo").c_str(), opt);
  ASSERT_TRUE(f.ok) << f.err;
  EXPECT_EQ(f.value, 0);
}

// The seed fixes the formula, its layout and the edits, so a failing file can be made again from
// its seed alone.
TEST(BexoReader, DamagedFilesAreReadOrRejectedInOrder) {
  int accepted = 0, rejected = 0;
  for (unsigned seed = 1; seed <= 3000; ++seed) {
    BexoGenerator g(seed);
    GenPtr top = g.top();
    BexoLayoutWriter w(seed);
    w.text = "QBF\n" + std::to_string(g.count()) + "\n";
    w.block(*top);
    std::mt19937 rng(seed);
    // These are mostly characters the format itself uses, so that many damaged files stay close to
    // valid ones and get past the header.
    const char alphabet[] = "qcdae/0123456789 \n\r\tQBFx-+";
    int edits = 1 + static_cast<int>(rng() % 4);
    // Erasing can empty the text, and the modulo by its size below would then divide by zero.
    for (int e = 0; e < edits && !w.text.empty(); ++e) {
      size_t at = rng() % w.text.size();
      switch (rng() % 3) {
        case 0:
          w.text.erase(at, 1 + rng() % 3);
          break;
        case 1:
          // The array's size includes the terminating null, which the minus one keeps from being
          // picked.
          w.text.insert(at, 1, alphabet[rng() % (sizeof alphabet - 1)]);
          break;
        default:
          w.text[at] = alphabet[rng() % (sizeof alphabet - 1)];
          break;
      }
    }
    // The verdict is not compared, since an edit may turn the file into another valid formula. An
    // accepted file has to be solved, and a rejected one has to say why.
    ReadOutcome o = readBexo(w.text, true);
    if (o.ok) {
      ++accepted;
      EXPECT_TRUE(o.solved) << w.text;
    } else {
      ++rejected;
      EXPECT_NE(o.err, "") << w.text;
    }
  }
  EXPECT_GT(accepted, 100);
  EXPECT_GT(rejected, 100);
}

TEST(BexoReader, TimeOutLeavesTheReaderWithTheTreeReleased) {
  // The pre-solver's first check throws; the tree it read must not leak.
  Common::timeout = 0;
  // The limit is 0 and the start lies five million ticks back, so the time is already over at the
  // first check, however coarse the clock.
  Common::start_time = Common::processorTicks() - 5 * 1000000;
  Common::value = 3;
  initNodeFactory();
  bool thrown = false;
  {
    Circuit circuit;
    std::istringstream in("QBF 2\nq\ne 1 2\nc\n1\n\nd\n2\n1\n/d\n/c\n/q\n");
    try {
      // The parser is called directly so that its exception reaches this test. The inner scope
      // ends the circuit before the node memory is released.
      parse_bexo1(in, circuit);
    } catch (int e) {
      // The time-out is thrown as the int -1; another number leaves the flag false and fails the
      // test.
      thrown = e == -1;
    }
  }
  deleteAllNodes();
  // The limit is shared by the whole process, so it is raised again for the tests that run after
  // this one.
  Common::timeout = UINT32_MAX;
  EXPECT_TRUE(thrown);
  // Running out of time must not look like a decision, so the value is still the 3 set above.
  EXPECT_EQ(Common::value, 3);
}
