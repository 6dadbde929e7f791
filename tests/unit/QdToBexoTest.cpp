/*
 * Checks the conversion of QDIMACS text to bexo text at several levels. Most tests pass a string
 * through convert(), which sets the global output format, runs QdToBexo::init and returns the text
 * with the captured error stream, to be compared exactly with lines(). The Restructuring tests
 * mostly skip the parser: makeRecords() builds the record lists, and rework() runs reworkAndOr()
 * on them in place. The differential tests compare truth values with depqbf, first through the
 * brute-force evaluator evalBexo(), which has a test of its own, and then through the whole
 * library with readFile(). The size tests limit the processor time of large inputs.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <climits>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "BexoEval.h"
#include "Common.h"
#include "ProcessorTime.h"
#include "QdimacsGen.h"
#include "QdToBexo.h"
#include "ReaderRun.h"

namespace {

struct Conversion {
  bool ok = false;
  std::string text;  // the bexo text (complete only when ok)
  std::string err;   // everything written on the error stream
};

// Runs one conversion from memory in the given format. The format is a global, so it is saved and
// put back for the next test; the time limit stays switched off afterwards. The text is collected
// even when init fails, so callers check ok first.
Conversion convert(const std::string& qdimacs, int format) {
  int savedFormat = Common::bexo;
  Common::bexo = format;
  // The conversion polls the time limit; these runs have none.
  Common::timeout = UINT32_MAX;
  Conversion c;
  std::istringstream in(qdimacs);
  QdToBexo qd;
  // The capture encloses init alone and is fetched at once, so that err holds the converter's
  // messages and nothing that a later assertion prints.
  testing::internal::CaptureStderr();
  c.ok = qd.init(in);
  c.err = testing::internal::GetCapturedStderr();
  c.text = qd.bexoText.str();
  Common::bexo = savedFormat;
  return c;
}

// Each entry gets its own line feed, the last one too, and an empty entry becomes a blank line.
// Blank lines matter in bexo text: they stand for an empty list of positive or negative literals.
std::string lines(const std::vector<std::string>& ls) {
  std::string s;
  for (const std::string& l : ls) s += l + "\n";
  return s;
}

// The example file of the converter's documentation, naive conversion; the
// restructuring leaves it alone (no variable occurs more than three times).
TEST(QdToBexo, ExampleNaiveAndRestructured) {
  const std::string in = "c example\np cnf 3 2\na 1 0\ne 2 3 0\n1 -2 0\n-1 3 2 0\n";
  // After a "c" or "d" come two lines, the positive literals and then the negated ones without
  // their sign. Clause 1 -2 is thus " 1" and " 2", and clause -1 3 2 is " 2 3", sorted, and " 1".
  const std::string expected = lines({"QBF", "3", "q", "a 1", "e 2 3", "c", "", "", "d", " 1",
                                      " 2", "/d", "d", " 2 3", " 1", "/d", "/c", "/q", "QBF"});
  for (int format : {5, 4, 3, 2}) {
    Conversion c = convert(in, format);
    ASSERT_TRUE(c.ok) << c.err;
    EXPECT_EQ(c.text, expected) << "format " << format;
    EXPECT_EQ(c.err, "");
  }
}

// All four binary clauses over two variables: variable 1 is factored out.
TEST(QdToBexo, ExampleFactoring) {
  const std::string in = "p cnf 2 4\ne 1 2 0\n1 2 0\n1 -2 0\n-1 2 0\n-1 -2 0\n";
  // The four clauses become (not 1 and 2 and not 2) or (1 and 2 and not 2). Clauses 1 2 and 1 -2
  // matter only where 1 is false, so they lose the literal 1 and stand in the conjunction that
  // holds its negation; the other two go the opposite way.
  const std::string expected =
      lines({"QBF", "2", "q", "e 1 2", "c", "", "", "d", "", "", "c", "", " 1", "d", " 2", "",
             "/d", "d", "", " 2", "/d", "/c", "c", " 1", "", "d", " 2", "", "/d", "d", "", " 2",
             "/d", "/c", "/d", "/c", "/q", "QBF"});
  Conversion c = convert(in, 3);
  ASSERT_TRUE(c.ok) << c.err;
  EXPECT_EQ(c.text, expected);
  // The naive formats write the four clauses as read.
  Conversion naive = convert(in, 5);
  EXPECT_EQ(naive.text,
            lines({"QBF", "2", "q", "e 1 2", "c", "", "", "d", " 1 2", "", "/d", "d", " 1", " 2",
                   "/d", "d", " 2", " 1", "/d", "d", "", " 1 2", "/d", "/c", "/q", "QBF"}));
}

struct ErrorCase {
  const char* name;
  const char* input;
  const char* message;  // the line before the converter's closing line
};

TEST(QdToBexo, InputErrors) {
  const ErrorCase cases[] = {
      {"empty file", "", "Qdimacs file ended with only comments!"},
      {"blank lines", "\n  \n\t\n", "Qdimacs file ended with only comments!"},
      {"comments only", "c one\nc two\n", "Qdimacs file ended with only comments!"},
      {"upper-case cnf", "p CNF 3 1\n1 0\n", "Expected \"p cnf\", got pCNF"},
      {"no problem line", "1 2 0\n", "Expected \"p cnf\", got 12"},
      {"zero variables", "p cnf 0 1\n", "Invalid number of variables or clauses"},
      {"zero clauses", "p cnf 3 0\n", "Invalid number of variables or clauses"},
      {"count not a number", "p cnf x 1\n", "Invalid number of variables or clauses"},
      {"count beyond int", "p cnf 3000000000 1\n", "Invalid number of variables or clauses"},
      {"clause list ends with the file", "p cnf 3 1\n1 2\n",
       "Integer list not terminated by 0, line 3"},
      {"comment after the problem line", "c x\np cnf 3 1\nc late\n1 0\n",
       "Integer list not terminated by 0, line 3"},
      {"blank line between quantifier lines", "p cnf 3 1\ne 1 0\n\na 2 0\n1 2 0\n",
       "Integer list not terminated by 0, line 3"},
      {"quantifier letter without its list", "p cnf 3 1\ne\n1 2 0\n",
       "Integer list not terminated by 0, line 2"},
      {"two clauses on one line", "p cnf 3 2\n1 0 2 0\n",
       "Clause list goes on after its 0, line 2"},
      {"literal above the count", "p cnf 3 1\n1 4 0\n", "Variable 4 out of range 1 to 3, line 2"},
      {"negative literal above the count", "p cnf 3 1\n1\n-4 0\n",
       "Variable 4 out of range 1 to 3, line 3"},
      {"quantified variable above the count", "p cnf 3 1\ne 1 7 0\n1 0\n",
       "Variable 7 out of range 1 to 3, line 2"},
      {"minus without a digit", "p cnf 3 1\n1 - 2 0\n",
       "A \"-\" without a digit after it, line 2"},
      {"number beyond 32 bits", "p cnf 3 1\n1 99999999999 0\n",
       "Number beyond the 32-bit range, line 2"},
      {"negative number on a quantifier line", "p cnf 3 1\na -2 0\n2 0\n",
       "Negative number -2 on a quantifier line, line 2"},
      {"quantifier list after its 0", "p cnf 3 1\na 1 0 2 0\n1 2 0\n",
       "Quantifier list goes on after its 0, line 2"},
  };
  for (const ErrorCase& ec : cases) {
    Conversion c = convert(ec.input, 5);
    EXPECT_FALSE(c.ok) << ec.name;
    // Comparing the whole stream also shows that one fault yields one message and the closing
    // line, with no follow-up errors after it.
    EXPECT_EQ(c.err, std::string("ERROR: ") + ec.message + "\nERROR:  parse_qdimacs failed\n")
        << ec.name;
  }
}

// A missing path, a directory and a null name must give the same single line, without the closing
// "parse_qdimacs failed" that a parse error adds.
TEST(QdToBexo, FileThatCannotBeOpened) {
  QdToBexo qd;
  testing::internal::CaptureStderr();
  EXPECT_FALSE(qd.init("/nonexistent/dir/file.qdimacs"));
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "ERROR:  can't open Qdimacs file\n");
  QdToBexo dir;
  testing::internal::CaptureStderr();
  EXPECT_FALSE(dir.init(testing::TempDir().c_str()));
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "ERROR:  can't open Qdimacs file\n");
  QdToBexo none;
  testing::internal::CaptureStderr();
  // The cast gives the null pointer the type of a file name, so that the call goes to the overload
  // that opens a file.
  EXPECT_FALSE(none.init(static_cast<const char*>(nullptr)));
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "ERROR:  can't open Qdimacs file\n");
}

TEST(QdToBexo, ReadsAFileByName) {
  // The process id keeps runs that share the temporary directory from overwriting each other's
  // file.
  std::string path =
      testing::TempDir() + "qdtobexo_by_name_" + std::to_string(getpid()) + ".qdimacs";
  {
    // The stream lives in a block of its own: its destructor flushes and closes the file before
    // init opens it.
    std::ofstream f(path);
    f << "p cnf 2 1\na 1 0\n-1 2 0\n";
  }
  int savedFormat = Common::bexo;
  Common::bexo = 5;
  // The object is made here and not through convert(), because the test also reads its line
  // counter.
  QdToBexo qd;
  EXPECT_TRUE(qd.init(path.c_str()));
  Common::bexo = savedFormat;
  // Three lines were read. Reaching the end of the file between two lists adds nothing to the
  // counter, unlike an end inside a list.
  EXPECT_EQ(qd.lineNum, 3);
  // Variable 2 is on no quantifier line, so it is bound existentially in a line of its own ahead
  // of "a 1".
  EXPECT_EQ(qd.bexoText.str(),
            lines({"QBF", "2", "q", "e 2", "a 1", "c", "", "", "d", " 2", " 1", "/d", "/c", "/q",
                   "QBF"}));
  std::remove(path.c_str());
}

struct TextCase {
  const char* name;
  const char* input;
  std::vector<std::string> output;  // format 5
  const char* err;
};

TEST(QdToBexo, NaiveTexts) {
  // With no quantifier line, every declared variable goes into one "e" line, used or not: "p cnf 3
  // 2" alone gives "e 1 2 3". Once there are quantifier lines, an unlisted variable appears only
  // if a clause uses it, so variable 4 of "p cnf 4 1" is left out. Repeated literals stay: 1 1 -1
  // becomes " 1 1" and " 1". A wrong clause count is a warning and the conversion still succeeds.
  const TextCase cases[] = {
      {"ends after the problem line", "p cnf 3 2\n",
       {"QBF", "3", "q", "e 1 2 3", "c", "", "", "/c", "/q", "QBF"},
       "WARNING: Clauses found 0 differs from 2 in p-line\n"},
      {"problem line over two lines", "p cnf\n 2 1\n1 -2 0\n",
       {"QBF", "2", "q", "e 1 2", "c", "", "", "d", " 1", " 2", "/d", "/c", "/q", "QBF"},
       ""},
      {"two existential lines, two blocks", "p cnf 2 1\ne 2 0\ne 1 0\n1 2 0\n",
       {"QBF", "2", "q", "e 2", "e 1", "c", "", "", "d", " 1 2", "", "/d", "/c", "/q", "QBF"},
       ""},
      {"clause over two lines, sorted", "p cnf 3 1\n3 -1\n2 0\n",
       {"QBF", "3", "q", "e 1 2 3", "c", "", "", "d", " 2 3", " 1", "/d", "/c", "/q", "QBF"},
       ""},
      {"empty clause", "p cnf 1 1\n0\n",
       {"QBF", "1", "q", "e 1", "c", "", "", "d", "", "", "/d", "/c", "/q", "QBF"}, ""},
      {"repeated and complementary literals", "p cnf 1 1\n1 1 -1 0\n",
       {"QBF", "1", "q", "e 1", "c", "", "", "d", " 1 1", " 1", "/d", "/c", "/q", "QBF"}, ""},
      {"free variable first", "p cnf 2 1\na 1 0\n1 2 0\n",
       {"QBF", "2", "q", "e 2", "a 1", "c", "", "", "d", " 1 2", "", "/d", "/c", "/q", "QBF"},
       ""},
      {"quantifier lines sorted, unused variable not listed", "p cnf 4 1\ne 3 1 0\na 2 0\n-2 1 0\n",
       {"QBF", "4", "q", "e 1 3", "a 2", "c", "", "", "d", " 1", " 2", "/d", "/c", "/q", "QBF"},
       ""},
      {"carriage returns and comment lines", "c a\r\nc b\r\np cnf 2 1\r\ne 1 2 0\r\n2 -1 0\r\n",
       {"QBF", "2", "q", "e 1 2", "c", "", "", "d", " 2", " 1", "/d", "/c", "/q", "QBF"}, ""},
      {"text after a list's 0 is ignored", "p cnf 2 1\ne 1 2 0 a b\n1 0 x\n",
       {"QBF", "2", "q", "e 1 2", "c", "", "", "d", " 1", "", "/d", "/c", "/q", "QBF"}, ""},
      {"variable on two quantifier lines", "p cnf 2 1\ne 1 2 0\na 2 0\n1 2 0\n",
       {"QBF", "2", "q", "e 1 2", "a 2", "c", "", "", "d", " 1 2", "", "/d", "/c", "/q", "QBF"},
       ""},
      {"more clauses than announced", "p cnf 1 1\n1 0\n-1 0\n",
       {"QBF", "1", "q", "e 1", "c", "", "", "d", " 1", "", "/d", "d", "", " 1", "/d", "/c",
        "/q", "QBF"},
       "WARNING: Clauses found 2 differs from 1 in p-line\n"},
  };
  for (const TextCase& tc : cases) {
    Conversion c = convert(tc.input, 5);
    ASSERT_TRUE(c.ok) << tc.name << ": " << c.err;
    EXPECT_EQ(c.text, lines(tc.output)) << tc.name;
    EXPECT_EQ(c.err, tc.err) << tc.name;
  }
}

TEST(QdToBexo, LineCounter) {
  // Comment lines, the problem line and every line read for a list count;
  // blank lines between items do not; the failed read at the end does.
  Conversion c = convert("c 1\nc 2\np cnf 3 2\n\n\ne 1 2\n 3 0\n\n1 2\n", 5);
  EXPECT_EQ(c.err, "ERROR: Integer list not terminated by 0, line 7\n"
                   "ERROR:  parse_qdimacs failed\n");
}

// ---------------------------------------------------------------------------
// Restructuring, on records built by hand.

struct Records {
  int V;
  // A record holds its id, the number of its items, then the items. A negative id marks a
  // conjunction and a positive one a disjunction, and the id's magnitude is the record's index. An
  // item of magnitude up to V is a literal; a larger one refers to another record.
  SubFmlas f;
  // Occurrence lists by variable, in the same layout: the signed literal, a count, then the ids of
  // the clauses that contain it.
  Wheres pos, neg;
  Qblocks blocks;
  // Indexed by variable: positive for existential, negative for universal, 0 for a variable on no
  // quantifier line; the magnitude is the nesting level.
  Qdepths depths;
};

// Builds the records as the restructuring expects them. Indexes 0 to V are fillers, V + 1 is the
// top conjunction and the clauses follow in the order given: with V = 2 and four clauses, the top
// is -3 and the clauses are 4 to 7. The depths need V + 1 entries, since entry 0 belongs to no
// variable.
Records makeRecords(int V, const std::vector<int>& depths,
                    const std::vector<std::vector<int>>& clauses) {
  Records r;
  r.V = V;
  r.f.resize(V + 1);
  r.f.push_back(SubFmla{-(V + 1), 0});
  for (int v = 0; v <= V; ++v) {
    r.pos.push_back(Where{v, 0});
    r.neg.push_back(Where{-v, 0});
  }
  r.depths = depths;
  r.blocks.resize(1);
  // Each clause is copied, since sorting must not touch the caller's list. The sort fixes the
  // literal order that the expected records rely on: {1, -2} is stored as -2, 1.
  for (std::vector<int> cl : clauses) {
    std::sort(cl.begin(), cl.end());
    // The id is taken before the record is appended, so that it equals the index the record will
    // get.
    int k = static_cast<int>(r.f.size());
    SubFmla rec{k, static_cast<int>(cl.size())};
    for (int lit : cl) {
      rec.push_back(lit);
      Where& w = lit > 0 ? r.pos[lit] : r.neg[-lit];
      // The count in element 1 goes up with each item appended; the two must agree. A literal that
      // occurs twice in a clause lists that clause twice.
      w.push_back(k);
      ++w[1];
    }
    r.f.push_back(rec);
    r.f[V + 1].push_back(k);
    ++r.f[V + 1][1];
  }
  return r;
}

// Changes the records in place and returns the id of the resulting top record. A fresh converter
// is used each time, so no state passes from one call to the next.
int rework(Records& r) {
  QdToBexo qd;
  return qd.reworkAndOr(r.f, -(r.V + 1), r.V, r.pos, r.neg, r.blocks, r.depths);
}

TEST(Restructuring, WorkedExampleRecords) {
  // The clauses get ids 4 to 7. Variable 1 is positive in 4 and 5 and negative in 6 and 7, so
  // record -9 takes literal -1 with 4 and 5, and -10 takes literal 1 with 6 and 7. Each clause
  // loses its literal of variable 1, and the disjunction 8 replaces all four under the top.
  Records r = makeRecords(2, {0, 1, 1}, {{1, 2}, {1, -2}, {-1, 2}, {-1, -2}});
  EXPECT_EQ(rework(r), -3);
  ASSERT_EQ(r.f.size(), 11u);
  EXPECT_EQ(r.f[3], (SubFmla{-3, 1, 8}));
  EXPECT_EQ(r.f[4], (SubFmla{4, 1, 2}));
  EXPECT_EQ(r.f[5], (SubFmla{5, 1, -2}));
  EXPECT_EQ(r.f[6], (SubFmla{6, 1, 2}));
  EXPECT_EQ(r.f[7], (SubFmla{7, 1, -2}));
  EXPECT_EQ(r.f[8], (SubFmla{8, 2, -9, -10}));
  EXPECT_EQ(r.f[9], (SubFmla{-9, 3, -1, 4, 5}));
  EXPECT_EQ(r.f[10], (SubFmla{-10, 3, 1, 6, 7}));
  // The occurrence lists keep the clause set as read.
  EXPECT_EQ(r.pos[1], (Where{1, 2, 4, 5}));
  EXPECT_EQ(r.neg[2], (Where{-2, 2, 5, 7}));
}

TEST(Restructuring, UniversalVariableIsNeverFactored) {
  // The same clauses with variable 1 universal. Variable 2 is taken instead, which pairs clause 4
  // with 6 and clause 5 with 7.
  Records r = makeRecords(2, {0, -1, 2}, {{1, 2}, {1, -2}, {-1, 2}, {-1, -2}});
  rework(r);
  ASSERT_EQ(r.f.size(), 11u);
  EXPECT_EQ(r.f[9], (SubFmla{-9, 3, -2, 4, 6}));
  EXPECT_EQ(r.f[10], (SubFmla{-10, 3, 2, 5, 7}));
  EXPECT_EQ(r.f[3], (SubFmla{-3, 1, 8}));
}

struct UnchangedCase {
  const char* name;
  int V;
  std::vector<int> depths;
  std::vector<std::vector<int>> clauses;
};

TEST(Restructuring, LeavesRecordsAsRead) {
  // Apart from the first and last cases, each holds the four clauses that would otherwise be
  // factored, plus something that makes the formula false. Where {1, 3} meets {-1}, variable 3 is
  // universal and deeper than 1, so the clause reduces to the unit 1 and contradicts the other. In
  // the last case variables 1 and 3 occur three times each and variable 2 twice, too few for
  // factoring.
  const UnchangedCase cases[] = {
      {"no clauses", 2, {0, 1, 1}, {}},
      {"empty clause", 2, {0, 1, 1}, {{1, 2}, {1, -2}, {-1, 2}, {-1, -2}, {}}},
      {"clause of universal literals only",
       3,
       {0, 1, 1, -2},
       {{1, 2}, {1, -2}, {-1, 2}, {-1, -2}, {3, -3}}},
      {"complementary units", 2, {0, 1, 1}, {{1, 2}, {1, -2}, {-1, 2}, {-1, -2}, {1}, {-1}}},
      {"unit whose other literals universal reduction removes",
       3,
       {0, 1, 1, -2},
       {{1, 2}, {1, -2}, {-1, 2}, {-1, -2}, {1, 3}, {-1}}},
      {"at most three occurrences each", 3, {0, 1, 1, 1}, {{1, 2}, {-1, 3}, {-2, -3}, {1, -3}}},
  };
  for (const UnchangedCase& uc : cases) {
    Records r = makeRecords(uc.V, uc.depths, uc.clauses);
    // The copy is needed because rework() writes into the records it is given.
    SubFmlas before = r.f;
    rework(r);
    EXPECT_EQ(r.f, before) << uc.name;
  }
}

TEST(Restructuring, UnitOverAFreeVariableIsPropagated) {
  // Variable 3 is on no quantifier line (depth 0): its unit is implied and
  // satisfies clauses 5 and 6, so its counters drop to 0 and variable 1 is
  // factored. Clause 6, satisfied but still under the top, moves with it.
  Records r = makeRecords(3, {0, 1, 1, 0}, {{3}, {1, 3}, {1, 2}, {1, -2}, {-1, 2}, {-1, -2}});
  rework(r);
  ASSERT_EQ(r.f.size(), 14u);
  // The unit clause 5 stays directly under the top, and the new disjunction 11 takes the place of
  // clauses 6 to 10.
  EXPECT_EQ(r.f[4], (SubFmla{-4, 2, 5, 11}));
  EXPECT_EQ(r.f[11], (SubFmla{11, 2, -12, -13}));
  EXPECT_EQ(r.f[12], (SubFmla{-12, 4, -1, 6, 7, 8}));
  EXPECT_EQ(r.f[13], (SubFmla{-13, 3, 1, 9, 10}));
  EXPECT_EQ(r.f[6], (SubFmla{6, 1, 3}));
}

TEST(Restructuring, EqualProductsAndSumsPickTheFirst) {
  // Variables 2 and 3 tie; 2 is met first in the scan and factored first.
  Records r = makeRecords(3, {0, 1, 1, 1}, {{2, 3}, {-2, -3}, {2, -3}, {-2, 3}});
  rework(r);
  // A lower limit, enough to index record 11 below; the test does not fix how many records there
  // are in all.
  ASSERT_GE(r.f.size(), 12u);
  EXPECT_EQ(r.f[9], (SubFmla{9, 2, -10, -11}));
  EXPECT_EQ(r.f[10], (SubFmla{-10, 3, -2, 5, 7}));
  EXPECT_EQ(r.f[11], (SubFmla{-11, 3, 2, 6, 8}));
}

TEST(Restructuring, ClauseWithBothPolaritiesMovesOnce) {
  Records r = makeRecords(2, {0, 1, 1}, {{1, -1, 2}, {1, 2}, {-1, 2}, {-1, -2}});
  rework(r);
  ASSERT_EQ(r.f.size(), 11u);
  // Clause 4 contains both 1 and -1. It moves with the positive occurrences, loses the literal 1
  // and keeps -1, and must not appear in record -10 as well.
  EXPECT_EQ(r.f[9], (SubFmla{-9, 3, -1, 4, 5}));
  EXPECT_EQ(r.f[10], (SubFmla{-10, 3, 1, 6, 7}));
  EXPECT_EQ(r.f[4], (SubFmla{4, 2, -1, 2}));
}

TEST(Restructuring, FindDel) {
  // Three of the five items are 0. Deleting them returns 3, lowers the count from 5 to 2 and
  // leaves 4 and 5 in their order; a value that is not found returns 0 and changes nothing.
  SubFmla r{-3, 5, 0, 4, 0, 5, 0};
  EXPECT_EQ(findDel(r, 0), 3);
  EXPECT_EQ(r, (SubFmla{-3, 2, 4, 5}));
  EXPECT_EQ(findDel(r, 7), 0);
  EXPECT_EQ(r, (SubFmla{-3, 2, 4, 5}));
  SubFmla id{-3, 1, -3};  // only items are searched, never the id or the count
  EXPECT_EQ(findDel(id, -3), 1);
  EXPECT_EQ(id, (SubFmla{-3, 0}));
}

TEST(Restructuring, ContradictionWritesTheNaiveText) {
  // Each input holds the four clauses that format 3 would factor, plus a contradiction: an empty
  // clause, a clause with just a universal literal, or two opposite units. The text must then
  // equal that of format 5, so no half-finished restructuring may reach the output.
  const std::string cases[] = {
      "p cnf 2 6\ne 1 2 0\n1 2 0\n1 -2 0\n-1 2 0\n-1 -2 0\n0\n1 2 0\n",
      "p cnf 3 5\ne 1 2 0\na 3 0\n1 2 0\n1 -2 0\n-1 2 0\n-1 -2 0\n3 0\n",
      "p cnf 2 6\ne 1 2 0\n1 2 0\n1 -2 0\n-1 2 0\n-1 -2 0\n2 0\n-2 0\n",
  };
  for (const std::string& in : cases) {
    Conversion r = convert(in, 3), n = convert(in, 5);
    ASSERT_TRUE(r.ok && n.ok);
    EXPECT_EQ(r.text, n.text) << in;
  }
}

// ---------------------------------------------------------------------------
// Differential checks against depqbf: the brute-force truth of the written
// text (restructured and naive) must be depqbf's verdict on the input.

TEST(QdToBexoDifferential, BruteForceAgreesWithDepqbf) {
  if (!depqbfAvailable()) GTEST_SKIP() << "depqbf is not installed";
  // Half the files with every kind of odd clause, half with longer clauses
  // that leave the factoring more to do.
  const int kSeeds = 2000;
  QdimacsGenOptions odd, factorable;
  factorable.minClauseLen = 3;
  factorable.unitClause = 3;
  factorable.emptyClause = 0;
  int restructured = 0, trueOnes = 0;
  for (int seed = 1; seed <= kSeeds; ++seed) {
    // Odd seeds use the default options and even seeds the longer clauses. The seed fixes the
    // file, so a number from a failure message reproduces it.
    std::string q = generateQdimacs(seed, seed % 2 ? odd : factorable);
    int expected = depqbfVerdict(q);
    // The verdict is 10 for true, 20 for false and -1 for none, which would make the comparison
    // below meaningless.
    ASSERT_NE(expected, -1) << "depqbf gave no verdict on seed " << seed << "\n" << q;
    std::string texts[2];
    for (int format : {2, 4}) {
      Conversion c = convert(q, format);
      // Slot 0 holds the restructured text and slot 1 the naive one, so that the two can be
      // compared after the loop.
      texts[format == 2 ? 0 : 1] = c.text;
      ASSERT_TRUE(c.ok) << "seed " << seed << ": " << c.err;
      BexoEvalResult e = evalBexo(c.text);
      ASSERT_TRUE(e.ok) << "seed " << seed << " format " << format << ": " << e.error << "\n"
                        << c.text;
      EXPECT_EQ(e.value ? 10 : 20, expected)
          << "seed " << seed << " format " << format << "\n" << q << "\n" << c.text;
    }
    if (texts[0] != texts[1]) ++restructured;
    if (expected == 10) ++trueOnes;
  }
  // The files must give the factoring something to do, and both verdicts.
  EXPECT_GT(restructured, kSeeds / 5);
  EXPECT_GT(trueOnes, kSeeds / 5);
  // With 2000 seeds, more than 400 files must be restructured, and the true ones must number more
  // than 400 and fewer than 1600.
  EXPECT_LT(trueOnes, kSeeds - kSeeds / 5);
}

// Scales every number of a bexo text after its count line.
std::string scaleBexo(const std::string& text, long long factor, long long newCount) {
  std::istringstream in(text);
  std::string out, line;
  int n = 0;
  while (std::getline(in, line)) {
    ++n;
    // The second line is the variable count. It is replaced and not multiplied, since the caller
    // determines the new count.
    if (n == 2) {
      out += std::to_string(newCount) + "\n";
      continue;
    }
    std::string o;
    size_t i = 0;
    while (i < line.size()) {
      // A whole run of digits is read as one number and the rest is copied, so spacing and letters
      // survive: with factor 130000000, " 1 3" becomes " 130000000 390000000".
      if (isdigit(static_cast<unsigned char>(line[i])) && n > 2) {
        long long v = 0;
        while (i < line.size() && isdigit(static_cast<unsigned char>(line[i])))
          v = v * 10 + (line[i++] - '0');
        o += std::to_string(v * factor);
      } else {
        o += line[i++];
      }
    }
    out += o + "\n";
  }
  return out;
}

// A problem line far beyond the variables that a file mentions: the result is
// the text of the same formula over small numbers, renamed.
TEST(QdToBexoDifferential, HugeVariableNumbersConvertLikeSmallOnes) {
  // 15 times 130000000 is 1950000000, under the limit of 2147483647. A larger scale or more
  // variables could leave the int range, and the converter would reject the file.
  const long long kScale = 130000000;  // 15 declared variables stay below 2^31
  for (int seed = 1; seed <= 300; ++seed) {
    QdimacsGenOptions small;
    small.minVars = 6;
    small.freeVariable = 0;  // the prefix line of free variables is not scaled
    QdimacsGenOptions big = small;
    big.scale = kScale;
    std::string qs = generateQdimacs(seed, small), qb = generateQdimacs(seed, big);
    for (int format : {3, 5}) {
      Conversion cs = convert(qs, format), cb = convert(qb, format);
      ASSERT_TRUE(cs.ok && cb.ok) << cs.err << cb.err;
      // Skips the "QBF" line and reads the count from the small text, as the number of variables
      // is the generator's choice.
      std::istringstream second(cs.text.substr(cs.text.find('\n') + 1));
      long long count;
      second >> count;
      EXPECT_EQ(cb.text, scaleBexo(cs.text, kScale, count * kScale))
          << "seed " << seed << " format " << format << "\n" << qb;
    }
  }
}

// ---------------------------------------------------------------------------
// Size.

TEST(QdToBexoSize, HugeProblemLineWithAFewVariables) {
  // 2147483647 is the largest 32-bit int, so even V + 1 does not fit in one. Just two variables
  // are mentioned, and only they may appear in the quantifier line.
  Conversion c = convert("p cnf 2147483647 1\ne 2147483647 1 0\n2147483647 -1 0\n", 3);
  ASSERT_TRUE(c.ok) << c.err;
  EXPECT_EQ(c.text, lines({"QBF", "2147483647", "q", "e 1 2147483647", "c", "", "", "d",
                           " 2147483647", " 1", "/d", "/c", "/q", "QBF"}));
  // Without quantifier lines every variable would have to be listed.
  Conversion all = convert("p cnf 2147483647 1\n1 0\n", 5);
  EXPECT_FALSE(all.ok);
  EXPECT_EQ(all.err, "ERROR: Too many variables to list without quantifier lines: 2147483647\n"
                     "ERROR:  parse_qdimacs failed\n");
}

// One long clause with a universal literal outside, whose existential
// literals units make false one by one: each makes the clause be counted
// again, which must not cost its whole length each time.
TEST(QdToBexoSize, LongClauseFalsifiedLiteralByLiteral) {
  // Variable 1 is universal and outermost, variables 2 to 100001 are existential. The long clause
  // holds them all, and each of the 100000 units falsifies one more literal, until the universal
  // literal 1 alone is left.
  const int n = 100000;
  std::string q = "p cnf " + std::to_string(n + 1) + " " + std::to_string(n + 1) + "\na 1 0\ne";
  for (int v = 2; v <= n + 1; ++v) q += " " + std::to_string(v);
  q += " 0\n1";
  for (int v = 2; v <= n + 1; ++v) q += " " + std::to_string(v);
  q += " 0\n";
  for (int v = 2; v <= n + 1; ++v) q += "-" + std::to_string(v) + " 0\n";
  // Processor time, unloaded about 0.15 s (0.5 s sanitized). Counting the
  // whole clause again per literal is 10^10 steps, well past the bound.
  const double bound = 3;
  // The timer starts here, after the input is built, so the bound covers the conversion and not
  // the string work above.
  ProcessorTimeBound time(bound, "QdToBexoSize.LongClauseFalsifiedLiteralByLiteral");
  Conversion c = convert(q, 3);
  // Read before the assertions, so that their work does not count.
  const double secs = time.seconds();
  ASSERT_TRUE(c.ok) << c.err;
  EXPECT_LT(secs, bound);
}

TEST(QdToBexoSize, AMillionClausesConvertInLinearTime) {
  const int V = 300000, C = 1000000;
  std::string q = "p cnf " + std::to_string(V) + " " + std::to_string(C) + "\na";
  for (int v = 1; v <= 1000; ++v) q += " " + std::to_string(v);
  q += " 0\ne";
  for (int v = 1001; v <= V; ++v) q += " " + std::to_string(v);
  q += " 0\n";
  // A xorshift generator with a fixed start gives the same clauses on every run. The start must
  // not be 0, because the shifts and xors would then yield 0 for ever.
  uint64_t x = 88172645463325252ull;
  for (int c = 0; c < C; ++c) {
    for (int i = 0; i < 3; ++i) {
      x ^= x << 13;
      x ^= x >> 7;
      x ^= x << 17;
      // The remainder lies in 0 to V - 1, so adding 1 gives a valid variable and never the 0 that
      // would end the clause early.
      int v = static_cast<int>(x % V) + 1;
      q += (x >> 40) & 1 ? "-" : "";
      q += std::to_string(v) + " ";
    }
    q += "0\n";
  }
  for (int format : {3, 5}) {
    // Processor time per format, unloaded 1 to 2.5 s (6 s sanitized):
    // anything quadratic in the clauses takes hours; the bound ends it.
    const double bound = 30;
    // Made anew in each round, so that the two formats do not share one time budget.
    ProcessorTimeBound time(bound, "QdToBexoSize.AMillionClausesConvertInLinearTime");
    Conversion c = convert(q, format);
    const double secs = time.seconds();
    ASSERT_TRUE(c.ok) << c.err;
    EXPECT_LT(secs, bound) << "format " << format;
  }
}

}  // namespace

// ---------------------------------------------------------------------------
// The brute-force evaluator that the differential checks rely on.

namespace {

struct EvalCase {
  const char* name;
  const char* text;
  int expected;  // 1 true, 0 false, -1 rejected
};

TEST(BexoEval, NestedBlocksAndRejections) {
  // An empty conjunction is true and an empty disjunction false. The two equivalence cases differ
  // in quantifier order alone: for every 1 there is an equal 2, but no single 2 equals both values
  // of 1. Several accepted texts end at "/q", so the closing "QBF" may be absent.
  const EvalCase cases[] = {
      {"empty conjunction", "QBF\n1\nq\ne 1\nc\n\n\n/c\n/q\nQBF\n", 1},
      {"empty disjunction", "QBF\n1\nq\ne 1\nd\n\n\n/d\n/q\n", 0},
      {"forall-exists equivalence",
       "QBF\n2\nq\na 1\ne 2\nc\n\n\nd\n 1\n 2\n/d\nd\n 2\n 1\n/d\n/c\n/q\n", 1},
      {"exists-forall equivalence",
       "QBF\n2\nq\ne 2\na 1\nc\n\n\nd\n 1\n 2\n/d\nd\n 2\n 1\n/d\n/c\n/q\n", 0},
      {"quantifier inside a conjunction",
       "c comment\nQBF\n2\nq\ne 1\nc\n 1\n\nq\na 2\nd\n 2\n\n/d\n/q\n/c\n/q\n", 0},
      {"quantifier inside a disjunction",
       "QBF\n2\nq\ne 1\nd\n 1\n\nq\na 2\nd\n 2\n\n/d\n/q\n/d\n/q\n", 1},
      {"inner binding shadows the outer one",
       "QBF\n1\nq\na 1\nq\ne 1\nd\n 1\n\n/d\n/q\n/q\n", 1},
      {"lines as tokens, closings split",
       "QBF 3 q e 1 2 a\n3 d\n 1 3\n 2\n/\nd / q", 1},
      {"unbound literal", "QBF\n2\nq\ne 1\nd\n 2\n\n/d\n/q\n", -1},
      {"literal above the count", "QBF\n1\nq\ne 1\nd\n 2\n\n/d\n/q\n", -1},
      {"number on the letter line", "QBF\n1\nq\ne 1\nd 1\n\n\n/d\n/q\n", -1},
      {"wrong closing", "QBF\n1\nq\ne 1\nd\n\n\n/c\n/q\n", -1},
      {"text ends early", "QBF\n1\nq\ne 1\nd\n 1\n", -1},
      {"no QBF word", "qbf\n1\nq\ne 1\nc\n\n\n/c\n/q\n", -1},
  };
  for (const EvalCase& ec : cases) {
    BexoEvalResult r = evalBexo(ec.text);
    // For a rejected text only the refusal is checked; the value has no meaning there.
    if (ec.expected < 0) {
      EXPECT_FALSE(r.ok) << ec.name;
    } else {
      ASSERT_TRUE(r.ok) << ec.name << ": " << r.error;
      EXPECT_EQ(r.value, ec.expected == 1) << ec.name;
    }
  }
}

}  // namespace

// ---------------------------------------------------------------------------
// The whole library on converted files: the dispatcher, the converter, the
// bexo reader with its tree pre-solver and the search must reach depqbf's
// verdict, restructured (format 2) and naive (format 4) alike.

namespace {

TEST(QdimacsSolveDifferential, LibraryAgreesWithDepqbf) {
  if (!depqbfAvailable()) GTEST_SKIP() << "depqbf is not installed";
  const int kSeeds = 3000;
  // Test runs of other build trees may share the temporary directory.
  const std::string path =
      testing::TempDir() + "qdimacs_solve_" + std::to_string(getpid()) + ".qdimacs";
  QdimacsGenOptions odd, factorable, larger;
  factorable.minClauseLen = 3;
  factorable.unitClause = 3;
  factorable.emptyClause = 0;
  larger.minVars = 10;
  larger.maxVars = 24;
  larger.minClauseLen = 3;
  larger.unitClause = 4;
  larger.emptyClause = 2;
  // Indexed by seed % 3, so seed 1 takes the factorable options, seed 2 the larger ones and seed 3
  // the defaults, a thousand files of each.
  const QdimacsGenOptions* kinds[] = {&odd, &factorable, &larger};
  for (int seed = 1; seed <= kSeeds; ++seed) {
    // The offset gives seeds 100001 to 103000, apart from those of the brute-force test.
    std::string q = generateQdimacs(100000 + seed, *kinds[seed % 3]);
    int expected = depqbfVerdict(q);
    ASSERT_NE(expected, -1) << "depqbf gave no verdict on seed " << seed << "\n" << q;
    {
      // The inner block closes the file before readFile opens it; without it, part of the text
      // could still be in the stream's buffer. Each seed overwrites the same path.
      std::ofstream f(path, std::ios::binary);
      f << q;
    }
    for (int format : {2, 4}) {
      ReadOptions opt;
      opt.solve = true;
      ReadOutcome r = readFile(format, path.c_str(), opt);
      // Reading must succeed and the search must finish before the verdict is compared, since an
      // unsolved run has no answer to check.
      ASSERT_TRUE(r.ok && r.solved) << "seed " << seed << " format " << format << ": " << r.err
                                    << "\n" << q;
      // The text is converted again just for the message, which gtest builds only when the
      // comparison fails.
      EXPECT_EQ(r.verdict ? 10 : 20, expected)
          << "seed " << seed << " format " << format << "\n" << q << "\n"
          << convert(q, format).text;
    }
  }
  std::remove(path.c_str());
}

}  // namespace
