// The road test's bexo checker must reject what the encoder must never
// write, or the road test proves nothing.
#include <gtest/gtest.h>

#include <string>

#include "BexoCheck.h"

namespace {

struct CheckCase {
  const char* text;
  const char* problem;  // a part of the complaint; empty for a good text
  // Compared only when problem is empty; the rows that expect a complaint all carry false here,
  // which no check reads.
  bool value;
};

class BexoChecker : public ::testing::TestWithParam<CheckCase> {};

TEST_P(BexoChecker, JudgesText) {
  const CheckCase& c = GetParam();
  const BexoCheck r = checkBexo(c.text);
  // A good text must leave the complaint exactly empty, while a bad one need only contain the
  // fragment, so the wording around it may change. The full complaint is printed when the fragment
  // is not found.
  if (*c.problem == '\0') {
    EXPECT_EQ(r.problem, "");
    EXPECT_EQ(r.value, c.value);
  } else {
    EXPECT_NE(r.problem.find(c.problem), std::string::npos) << r.problem;
  }
}

// The first six rows are good texts, the rest each break a rule. In "e 2" over the lone literal 2,
// choosing 2 true makes the text true; with "a 2" the choice false refutes it. A c block with two
// empty lines is true and the like d block false. The number after QBF is the highest one allowed,
// so "e 2 3" under a count of 2 is out of range.
const CheckCase kChecks[] = {
    {"QBF\n2\nq\ne 2\nd\n2\n\n/d\n/q\nQBF", "", true},
    {"QBF\n2\nq\na 2\nd\n2\n\n/d\n/q\nQBF", "", false},
    {"QBF\n3\nq\na 2\ne 3\nd\n 2 3\n\n/d\n/q\nQBF", "", true},
    {"QBF\n3\nq\ne 2\na 3\nc\n 2\n 3\n/c\n/q\nQBF", "", false},
    {"QBF\n1\nc\n\n\n/c\nQBF", "", true},
    {"QBF\n1\nd\n\n\n/d\nQBF", "", false},
    {"QBF\n2\nq\ne 2\nd\n2\n\n/d\n/q\nQBF\n", "after the top block", false},
    {"QBF\n2\nq\ne 2\nd\n2\n\n/d\n/q\n", "closing QBF", false},
    {"QBF\n02\nq\ne 2\nd\n2\n\n/d\n/q\nQBF", "bad count", false},
    {"QBF\n2\nq\ne 2 3\nd\n2\n\n/d\n/q\nQBF", "out of range", false},
    {"QBF\n3\nq\ne 2\ne 3\nd\n 2 3\n\n/d\n/q\nQBF", "two prefix lines", false},
    {"QBF\n3\nq\ne 2\nq\ne 3\nd\n3\n\n/d\n/q\n/q\nQBF", "scope of a q block", false},
    {"QBF\n3\nq\ne 2 3\nd\n 3 2\n\n/d\n/q\nQBF", "not ascending", false},
    {"QBF\n3\nq\ne 2 3\nd\n2 3\n\n/d\n/q\nQBF", "without blank", false},
    {"QBF\n3\nq\ne 2\nd\n 2 3\n\n/d\n/q\nQBF", "outside the quantifiers", false},
    {"QBF\n3\nc\n\n\nq\ne 2\nd\n2\n\n/d\n/q\nd\n3\n\n/d\n/c\nQBF", "lone literal as a child", false},
    {"QBF\n3\nq\ne 2 3\nc\n 2\n\nc\n 3\n\n/c\n/c\n/q\nQBF", "c block inside a c block", false},
    {"QBF\n3\nq\ne 2 3\nc\n 2\n\nd\n\n\n/d\n/c\n/q\nQBF", "empty junction", false},
    {"QBF\n3\nq\ne 2\nd\n2\n\n/d\n/q\nq\ne 2\nd\n2\n\n/d\n/q\nQBF", "after the top block", false},
    {"QBF\n3\nc\n\n\nq\ne 2\nd\n2\n\n/d\n/q\nq\ne 2\nd\n2\n\n/d\n/q\n/c\nQBF", "quantified twice", false},
    {"QBF\n2\nq\ne 2\nd\n2\n\n/d\nQBF", "ends inside a block", false},
};

INSTANTIATE_TEST_SUITE_P(Table, BexoChecker, ::testing::ValuesIn(kChecks));

}  // namespace
