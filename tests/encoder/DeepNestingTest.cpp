// A million levels of every kind of nesting: each either works or ends in an
// orderly failure; none may exhaust the stack.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <memory>
#include <sstream>
#include <string>

#include "AllocationHooks.h"
#include "EncoderRun.h"
#include "Main.h"
#include "MatrixOp.h"
#include "MurelParser.h"

namespace {

constexpr size_t kDepth = 1000000;

std::string repeat(const std::string& s, size_t n) {
  std::string out;
  out.reserve(s.size() * n);
  for (size_t i = 0; i < n; ++i) out += s;
  return out;
}

// compare stops at the end of s, so a string shorter than head simply compares unequal and needs
// no size check.
bool startsWith(const std::string& s, const std::string& head) {
  return s.compare(0, head.size(), head) == 0;
}

// The size test must come first: with a tail longer than s the unsigned subtraction would wrap,
// and compare would throw for a start beyond the end.
bool endsWith(const std::string& s, const std::string& tail) {
  return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

// The output must be empty, so a refused formula leaves no half-written text behind. The line feed
// in the searched text pins the message to the start of a line after the position. Only 200
// characters of the error are printed on a mismatch.
void expectTooDeep(const EncoderRun& r) {
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "");
  EXPECT_NE(r.err.find("\nformula nested too deeply"), std::string::npos) << r.err.substr(0, 200);
}

TEST(DeepNesting, ParenthesesFailInOrder) {
  expectTooDeep(encode("exists[x](" + repeat("(", kDepth) + "x" + repeat(")", kDepth) + ")"));
}

TEST(DeepNesting, QuantifierBlocksFailInOrder) {
  expectTooDeep(encode(repeat("exists[x](", kDepth) + "x" + repeat(")", kDepth)));
}

// With two levels the text is x?x?x:x:x: each conditional sits in the then part of the one before,
// so every level stays open until its colon arrives.
TEST(DeepNesting, ThenPartsFailInOrder) {
  expectTooDeep(encode("exists[x](" + repeat("x?", kDepth) + "x" + repeat(":x", kDepth) + ")"));
}

// A depth that must still read, so that the refusals above cannot be met by rejecting all nesting.
// The negated x goes to the second line of the d block, which leaves the first one empty.
TEST(DeepNesting, ModerateParenthesesRead) {
  const EncoderRun r = encode("exists[x](" + repeat("(", 1000) + "!x" + repeat(")", 1000) + ")");
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "QBF\n2\nq\ne 2\nd\n\n2\n/d\n/q\nQBF");
}

// A million negations are an even count and cancel, so 2 stands on the line of positive literals;
// 999,999 are odd and move it to the line of negative ones.
TEST(DeepNesting, NegationsWork) {
  const EncoderRun even = encode("exists[x](" + repeat("!", kDepth) + "x)");
  EXPECT_EQ(even.status, 0) << even.err;
  EXPECT_EQ(even.out, "QBF\n2\nq\ne 2\nd\n2\n\n/d\n/q\nQBF");
  const EncoderRun odd = encode("exists[x](" + repeat("~", kDepth - 1) + "x)");
  EXPECT_EQ(odd.out, "QBF\n2\nq\ne 2\nd\n\n2\n/d\n/q\nQBF");
}

// The million repeated operands fall together in the junction's set of literals, so only 2 and 3
// remain. Both spellings of each operator must give the same block, d for the first two and c for
// the others.
TEST(DeepNesting, OperatorChainsWork) {
  for (const char* op : {"|", "+", "&", "*"}) {
    SCOPED_TRACE(op);
    const EncoderRun r = encode("exists[x y](x" + repeat(std::string(op) + "y", kDepth) + ")");
    EXPECT_EQ(r.status, 0) << r.err;
    const bool und = *op == '&' || *op == '*';
    EXPECT_EQ(r.out, std::string("QBF\n3\nq\ne 2 3\n") + (und ? "c" : "d") + "\n 2 3\n\n/" +
                         (und ? "c" : "d") + "\n/q\nQBF");
  }
}

// Each listed x binds anew and takes its own number, from 2 to 1,000,001. The x in the scope
// belongs to the innermost binding, the last one listed, hence the literal 1,000,001.
TEST(DeepNesting, LongQuantifierListWorks) {
  const EncoderRun r = encode("forall[" + repeat("x ", kDepth) + "](x)");
  ASSERT_EQ(r.status, 0) << r.err;
  const std::string last = std::to_string(kDepth + 1);
  EXPECT_TRUE(startsWith(r.out, "QBF\n" + last + "\nq\na 2 3 4 "));
  EXPECT_TRUE(endsWith(r.out, " " + last + "\nd\n" + last + "\n\n/d\n/q\nQBF"));
}

// The 250,000 quantifiers are children side by side and cannot merge, so they take the numbers 2
// to 250,001. The outer d block has no literals of its own, which gives the two empty lines after
// it.
TEST(DeepNesting, LongDisjunctionOfQuantifiersWorks) {
  const size_t n = kDepth / 4;
  const EncoderRun r = encode(repeat("exists[x](x)|", n - 1) + "exists[x](x)");
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_TRUE(startsWith(r.out, "QBF\n" + std::to_string(n + 1) +
                                    "\nd\n\n\nq\ne 2\nd\n2\n\n/d\n/q\nq\ne 3\n"));
  EXPECT_TRUE(endsWith(r.out, "q\ne " + std::to_string(n + 1) + "\nd\n" + std::to_string(n + 1) +
                                  "\n\n/d\n/q\n/d\nQBF"));
}

// A matrix a million blocks deep, built without the reader: translation,
// writer and release all work without recursion.
TEST(DeepNesting, DeepMatrixTranslatesAndWrites) {
  const Variable x = strToVar("x");
  FormulaPtr f = Formula::Var(x);
  const size_t n = kDepth / 2;
  // Built from the inside out: the last round makes the outermost level, where n - 1 - i is 0 and
  // the quantifier is Ex. Thus the text begins with e 2 and then a 3.
  for (size_t i = 0; i < n; ++i) {
    f = Formula::Qfy((n - 1 - i) % 2 ? Quantifier::Fa : Quantifier::Ex, x,
                     Formula::Or(Formula::Var(x), Formula::And(Formula::Not(Formula::Var(x)), f)));
  }
  // The n levels use the numbers 2 to n + 1, so the next unused one is n + 2, here 500,002.
  Translation t = toMatrix(f);
  EXPECT_EQ(t.nextIndex, static_cast<int>(n) + 2);
  std::ostringstream out;
  EXPECT_FALSE(writeMatrix(*t.matrix, out).has_value());
  const std::string text = out.str();
  // Per level: q, its prefix line, d with its two literal lines, c with its
  // two, and the three closings.
  EXPECT_TRUE(startsWith(text, "q\ne 2\nd\n 2\n\nc\n\n 2\nq\na 3\nd\n 3\n\nc\n\n 3\nq\ne 4\n"));
  const std::string k = std::to_string(n + 1);
  // The innermost And joins x with its own negation, so its c block lists the number k on both
  // lines and has no child.
  EXPECT_TRUE(endsWith(text, "d\n " + k + "\n\nc\n " + k + "\n " + k + "\n" +
                                 repeat("/c\n/d\n/q\n", n)));
  EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), static_cast<long>(n * 11));
}

// The driver releases formula and matrix while a refused allocation unwinds,
// so the release takes no memory: deep chains, wide lists and shared parts.
TEST(DeepNesting, ReleasesTakeNoMemory) {
  const Variable x = strToVar("x");
  const size_t n = kDepth / 4;
  FormulaPtr deep = Formula::Var(x);
  FormulaPtr shared = Formula::Var(x);
  for (size_t i = 0; i < n; ++i) {
    deep = Formula::Qfy(i % 2 ? Quantifier::Fa : Quantifier::Ex, x,
                        Formula::Or(Formula::Var(x), Formula::And(Formula::Not(Formula::Var(x)), deep)));
    // Each round refers to the previous formula twice. The nodes grow by two per round, but the
    // paths through them double, so a release that followed every path would not end.
    shared = Formula::And(shared, Formula::Not(shared));
  }
  MatrixPtr translated = toMatrix(deep).matrix;
  auto lit = std::make_shared<Matrix>(Matrix::Kind::Lit);
  lit->number = 2;
  lit->positive = true;
  MatrixPtr built = lit;
  auto wide = std::make_shared<Matrix>(Matrix::Kind::Oder);
  for (size_t i = 0; i < n; ++i) {
    auto q = std::make_shared<Matrix>(Matrix::Kind::Quant);
    q->prefix.pushBack({2, true});
    q->scope = built;
    auto c = std::make_shared<Matrix>(Matrix::Kind::Und);
    c->positives.insert(2);
    c->children.pushFront(q);
    // built is now held by q as its scope and by c as a child, so the chain is shared at every
    // level as well as deep.
    c->children.pushBack(built);
    built = c;
    wide->children.pushBack(lit);
    wide->children.pushFront(lit);
  }
  // Gives up the local handle before counting starts; the wide list and the chain still hold the
  // literal, so its last release falls among the measured ones.
  lit.reset();
  AllocationCount count;
  deep.reset();
  shared.reset();
  translated.reset();
  built.reset();
  wide.reset();
  EXPECT_EQ(count.count(), 0u);
}

}  // namespace
