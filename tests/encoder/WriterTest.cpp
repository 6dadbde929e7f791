/*
 * Runs the encoder on whole inputs and compares exit status, output text and error text exactly.
 * One table holds inputs that succeed, the other inputs that fail, including what had been written
 * before the failure.
 */
#include <gtest/gtest.h>

#include <sstream>

#include "EncoderRun.h"
#include "Main.h"

namespace {

struct OutputCase {
  const char* input;
  const char* output;
};

class EncoderWrites : public ::testing::TestWithParam<OutputCase> {};

TEST_P(EncoderWrites, BexoText) {
  const OutputCase& c = GetParam();
  const EncoderRun r = encode(c.input);
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, c.output);
  EXPECT_EQ(r.err, "");
}

// After the heading comes the highest number handed out, or 1 if there is none. Blocks open with c
// for a conjunction or d for a disjunction, followed by a line of positive and a line of negative
// numbers, either of which may be blank. For exists[x y](x & !y) x is 2 and y is 3, so the c block
// holds " 2" and then " 3". A lone literal is written as a d block without the leading blank. The
// number of an absorbed quantifier still counts: exists [x] (x) & false has heading 2.
const OutputCase kOutputs[] = {
    {"exists [x] (x)\n", "QBF\n2\nq\ne 2\nd\n2\n\n/d\n/q\nQBF"},
    {"exists [x] (!x)\n", "QBF\n2\nq\ne 2\nd\n\n2\n/d\n/q\nQBF"},
    {"forall [x] (exists [y] (x | y))\n", "QBF\n3\nq\na 2\ne 3\nd\n 2 3\n\n/d\n/q\nQBF"},
    {"exists [x y] (x & !y)\n", "QBF\n3\nq\ne 2 3\nc\n 2\n 3\n/c\n/q\nQBF"},
    {"forall [x] (exists [y] (forall [z] (x | y | z)))\n",
     "QBF\n4\nq\na 2\ne 3\na 4\nd\n 2 3 4\n\n/d\n/q\nQBF"},
    {"(exists [x] (x)) & (exists [y] (!y))\n",
     "QBF\n3\nc\n\n\nq\ne 2\nd\n2\n\n/d\n/q\nq\ne 3\nd\n\n3\n/d\n/q\n/c\nQBF"},
    {"exists [x] (x) & exists [y] (true)\n", "QBF\n2\nq\ne 2\nd\n2\n\n/d\n/q\nQBF"},
    {"exists [x] (x) | (exists [y] (y) & false)\n", "QBF\n3\nq\ne 2\nd\n2\n\n/d\n/q\nQBF"},
    // Runs of like quantifiers share a line; numbers ascend on literal lines.
    {"exists[a b](forall[c](exists[d](!d | c & b | a)))",
     "QBF\n5\nq\ne 2 3\na 4\ne 5\nd\n 2\n 5\nc\n 3 4\n\n/c\n/d\n/q\nQBF"},
    {"exists[z y x](x | z | y)", "QBF\n4\nq\ne 2 3 4\nd\n 2 3 4\n\n/d\n/q\nQBF"},
    // Constants: the empty conjunction is true, the empty disjunction false.
    {"true\n", "QBF\n1\nc\n\n\n/c\nQBF"},
    {"false & y\n", "QBF\n1\nd\n\n\n/d\nQBF"},
    {"exists [x] (x) & false\n", "QBF\n2\nd\n\n\n/d\nQBF"},
    {"!exists[x](0)", "QBF\n1\nc\n\n\n/c\nQBF"},
    // Only the first line is read; a carriage return before it is white space.
    {"exists [x] (x)\nthis is not read", "QBF\n2\nq\ne 2\nd\n2\n\n/d\n/q\nQBF"},
    {"exists [x] (x)\r\n", "QBF\n2\nq\ne 2\nd\n2\n\n/d\n/q\nQBF"},
    {"exists [x] (x)", "QBF\n2\nq\ne 2\nd\n2\n\n/d\n/q\nQBF"},
};

INSTANTIATE_TEST_SUITE_P(Table, EncoderWrites, ::testing::ValuesIn(kOutputs));

// output is what reaches standard output before the failure, so a row also fixes how far writing
// got.
struct FailureCase {
  const char* input;
  const char* output;
  const char* error;
};

class EncoderFails : public ::testing::TestWithParam<FailureCase> {};

TEST_P(EncoderFails, WithStatusOne) {
  const FailureCase& c = GetParam();
  const EncoderRun r = encode(c.input);
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, c.output);
  EXPECT_EQ(r.err, c.error);
}

// The error names the first unbound variable met, y in "x | y | z" but z in "x | z | y". For "!y"
// the blank line of positives is already out, because the failure comes at the line of negatives.
// An input that cannot be read leaves the output empty, as parsing ends before anything is
// written.
const FailureCase kFailures[] = {
    {"", "", "encoder: standard input is empty; expected one line holding a Murel formula\n"},
    {"\n",
     "",
     "(line 1, column 1):\nunexpected end of input\nexpecting \"!\", \"~\", \"(\", \"0\", "
     "\"false\", \"true\", \"1\", \"exists\", \"forall\" or identifier\n"},
    {"a b\n", "",
     "(line 1, column 3):\nunexpected \"b\"\nexpecting \"=\", \"&\", \"*\", \"|\", \"+\", \"?\" "
     "or end of input\n"},
    // An unbound variable fails where its literal line is due; what comes
    // before that line stays written.
    {"y\n", "QBF\n1\nd\n", "encoder: variable y is not bound by any quantifier\n"},
    {"!y\n", "QBF\n1\nd\n\n", "encoder: variable y is not bound by any quantifier\n"},
    {"exists[x](!y)", "QBF\n2\nq\ne 2\nd\n\n",
     "encoder: variable y is not bound by any quantifier\n"},
    {"exists[x](x & !y)", "QBF\n2\nq\ne 2\nc\n 2\n",
     "encoder: variable y is not bound by any quantifier\n"},
    {"exists[x](x | y | z)", "QBF\n2\nq\ne 2\nd\n",
     "encoder: variable y is not bound by any quantifier\n"},
    {"exists[x](x | z | y)", "QBF\n2\nq\ne 2\nd\n",
     "encoder: variable z is not bound by any quantifier\n"},
    {"exists[x](x & exists[q](q) & (x | !free))",
     "QBF\n3\nq\ne 2\nc\n 2\n\nq\ne 3\nd\n3\n\n/d\n/q\nd\n 2\n",
     "encoder: variable free is not bound by any quantifier\n"},
    {"exists[x](y)", "QBF\n2\nq\ne 2\nd\n", "encoder: variable y is not bound by any quantifier\n"},
};

INSTANTIATE_TEST_SUITE_P(Table, EncoderFails, ::testing::ValuesIn(kFailures));

}  // namespace
