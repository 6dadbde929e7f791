/*
 * Feeds Murel text to parseFormulaFromMurel and pins either the formula it builds or the error it
 * reports. Accepted inputs are compared through show, whose nested names make precedence and
 * grouping visible. Rejected inputs are compared with the whole message, so the position, the
 * unexpected token and the order of the expected ones all count. The single tests at the end check
 * what the two tables do not: the source name, nodes shared by address and input with a NUL byte.
 */
#include <gtest/gtest.h>

#include <string>

#include "MurelParser.h"
#include "Show.h"

namespace {

struct ReadCase {
  const char* input;
  const char* formula;
};

class MurelReads : public ::testing::TestWithParam<ReadCase> {};

TEST_P(MurelReads, BuildsFormula) {
  const ReadCase& c = GetParam();
  MurelResult r = parseFormulaFromMurel("", c.input);
  // Stops the test here on a failed read, since show would otherwise be given a formula that was
  // never built.
  ASSERT_TRUE(r.ok()) << r.error;
  EXPECT_EQ(show(r.formula), c.formula);
}

// The formula text that an equivalence reads as. The arguments are string literals which the
// compiler joins with their neighbours, so calls can be nested: EQV("p", "q") is
// And(Or(Not(p),q),Or(p,Not(q))).
#define EQV(x, z) "And(Or(Not(" x ")," z "),Or(" x ",Not(" z ")))"
// The clause with the else part comes first: ITE("p", "q", "r") is And(Or(p,r),Or(Not(p),q)).
#define ITE(c, t, e) "And(Or(" c "," e "),Or(Not(" c ")," t "))"

// The rows fix how operators group. Negation binds tightest, then =, then the and operators, then
// the or operators, and the conditional loosest, so a = b & c is the And of an equivalence and c.
// Repeated binary operators group to the right. A conditional after a colon takes the whole one
// before it as its condition: a ? b : c ? d : e reads as (a ? b : c) ? d : e. Keywords count only
// as whole words in lower case, and an empty quantifier list vanishes.
const ReadCase kReads[] = {
    {"p", "p"},
    {"  p  ", "p"},
    {"(((p)))", "p"},
    {"0", "Bot"},
    {"false", "Bot"},
    {"1", "Top"},
    {"true", "Top"},
    {"true1", "true1"},
    {"trueish", "trueish"},
    {"exists2", "exists2"},
    {"TRUE", "TRUE"},
    {"False", "False"},
    {"Exists", "Exists"},
    {"!!p", "Not(Not(p))"},
    {"~!p", "Not(Not(p))"},
    {"p = q", EQV("p", "q")},
    {"p=q", EQV("p", "q")},
    {"p=!q", EQV("p", "Not(q)")},
    {"p ? q : r", ITE("p", "q", "r")},
    {"p?q:r", ITE("p", "q", "r")},
    {"exists[x y](x & y)", "Qfy(Ex,x,Qfy(Ex,y,And(x,y)))"},
    {"exists [ x  y ] ( x & y )", "Qfy(Ex,x,Qfy(Ex,y,And(x,y)))"},
    {"exists[](p)", "p"},
    {"forall[x x](x)", "Qfy(Fa,x,Qfy(Fa,x,x))"},
    {"exists[xy](x)", "Qfy(Ex,xy,x)"},
    {"exists[x](x) & y", "And(Qfy(Ex,x,x),y)"},
    {"!forall[x](x)", "Not(Qfy(Fa,x,x))"},
    {"a<b> | p/q | x_1 | #1 | $v | %z | @a", "Or(a<b>,Or(p/q,Or(x_1,Or(#1,Or($v,Or(%z,@a))))))"},
    {"a | b | c", "Or(a,Or(b,c))"},
    {"a + b * c", "Or(a,And(b,c))"},
    {"a & b & c", "And(a,And(b,c))"},
    {"a | b & c", "Or(a,And(b,c))"},
    {"a = b & c", "And(" EQV("a", "b") ",c)"},
    {"a & b = c", "And(a," EQV("b", "c") ")"},
    {"a = b = c", EQV("a", EQV("b", "c"))},
    {"!a = b", EQV("Not(a)", "b")},
    {"a ? b : c ? d : e", ITE(ITE("a", "b", "c"), "d", "e")},
    {"a ? b ? c : d : e", ITE("a", ITE("b", "c", "d"), "e")},
    {"a ? b : (c ? d : e)", ITE("a", "b", ITE("c", "d", "e"))},
    {"x\xa0&\xa0y", "And(x,y)"},
    {"\t\v\f\rx\r", "x"},
    {"x\n&\ny", "And(x,y)"},
    {"exists[x](x)|y", "Or(Qfy(Ex,x,x),y)"},
};

INSTANTIATE_TEST_SUITE_P(Table, MurelReads, ::testing::ValuesIn(kReads));

struct ErrorCase {
  const char* input;
  const char* error;
};

class MurelRejects : public ::testing::TestWithParam<ErrorCase> {};

TEST_P(MurelRejects, WithErrorText) {
  const ErrorCase& c = GetParam();
  MurelResult r = parseFormulaFromMurel("", c.input);
  EXPECT_FALSE(r.ok());
  EXPECT_EQ(r.error, c.error);
}

// The tokens that may begin an operand, in the order the message lists them. Rows where one entry
// turns into an end of that token have to spell out the list themselves.
#define ATOMS "\"!\", \"~\", \"(\", \"0\", \"false\", \"true\", \"1\", \"exists\", \"forall\" or identifier"
// The tokens that may follow a complete operand; each row adds what else could come there, such as
// a closing parenthesis or the end of input.
#define TAILS "\"=\", \"&\", \"*\", \"|\", \"+\", \"?\""

// Positions follow from the input. In "\tx y" the tab leads from column 1 to 9, so x is at 9, the
// blank at 10 and y at 11. For "10" the message names the 0 but gives column 1, where the token
// began. Bytes outside ASCII appear as decimal numbers, so \x85 is shown as \133. "p &" also
// expects the end of the operator, because an = could still follow directly; with a blank after it
// that entry is gone.
const ErrorCase kErrors[] = {
    {"", "(line 1, column 1):\nunexpected end of input\nexpecting " ATOMS},
    {"   ", "(line 1, column 4):\nunexpected end of input\nexpecting " ATOMS},
    {"a b", "(line 1, column 3):\nunexpected \"b\"\nexpecting " TAILS " or end of input"},
    {"exists x", "(line 1, column 8):\nunexpected \"x\"\nexpecting \"[\""},
    {"(a", "(line 1, column 3):\nunexpected end of input\nexpecting " TAILS " or \")\""},
    {"subst", "(line 1, column 1):\nunexpected reserved word \"subst\"\nexpecting " ATOMS},
    {"p & subst", "(line 1, column 5):\nunexpected reserved word \"subst\"\nexpecting " ATOMS},
    {"forall[subst](p)",
     "(line 1, column 8):\nunexpected reserved word \"subst\"\nexpecting identifier or \"]\""},
    {"exists[true](p)",
     "(line 1, column 8):\nunexpected reserved word \"true\"\nexpecting identifier or \"]\""},
    // A keyword glued to a name letter is no keyword, and no name either.
    {"0x",
     "(line 1, column 1):\nunexpected \"x\"\nexpecting \"!\", \"~\", \"(\", end of \"0\", "
     "\"false\", \"true\", \"1\", \"exists\", \"forall\" or identifier"},
    {"10",
     "(line 1, column 1):\nunexpected \"0\"\nexpecting \"!\", \"~\", \"(\", \"0\", \"false\", "
     "\"true\", end of \"1\", \"exists\", \"forall\" or identifier"},
    // An operator followed by "=" never reads.
    {"!=p",
     "(line 1, column 1):\nunexpected \"=\"\nexpecting end of \"!\", \"~\", \"(\", \"0\", "
     "\"false\", \"true\", \"1\", \"exists\", \"forall\" or identifier"},
    {"p ==q",
     "(line 1, column 3):\nunexpected \"=\"\nexpecting end of \"=\", \"&\", \"*\", \"|\", \"+\", "
     "\"?\" or end of input"},
    {"p ? q :=r",
     "(line 1, column 7):\nunexpected \"=\"\nexpecting " TAILS " or end of \":\""},
    {"p &=q",
     "(line 1, column 3):\nunexpected \"=\" or \"&\"\nexpecting \"=\", end of \"&\", \"*\", "
     "\"|\", \"+\", \"?\" or end of input"},
    {"exists[x] x", "(line 1, column 11):\nunexpected \"x\"\nexpecting \"(\""},
    {"exists[x](x", "(line 1, column 12):\nunexpected end of input\nexpecting " TAILS " or \")\""},
    {"exists[x,y](x)", "(line 1, column 9):\nunexpected \",\"\nexpecting identifier or \"]\""},
    // Tabs move to the next column of the form 8k+1.
    {"\tx y", "(line 1, column 11):\nunexpected \"y\"\nexpecting " TAILS " or end of input"},
    {"x\t y", "(line 1, column 10):\nunexpected \"y\"\nexpecting " TAILS " or end of input"},
    {"x\n y", "(line 2, column 2):\nunexpected \"y\"\nexpecting " TAILS " or end of input"},
    // Bytes beyond ASCII other than 160 are no white space.
    {"x \x85", "(line 1, column 3):\nunexpected \"\\133\"\nexpecting " TAILS " or end of input"},
    {"\xc8", "(line 1, column 1):\nunexpected \"\\200\"\nexpecting " ATOMS},
    {"x \"", "(line 1, column 3):\nunexpected \"\\\"\"\nexpecting " TAILS " or end of input"},
    {"x \\", "(line 1, column 3):\nunexpected \"\\\\\"\nexpecting " TAILS " or end of input"},
    {"p &", "(line 1, column 4):\nunexpected end of input\nexpecting end of \"&\", " ATOMS},
    {"p & ", "(line 1, column 5):\nunexpected end of input\nexpecting " ATOMS},
    {"p ? q", "(line 1, column 6):\nunexpected end of input\nexpecting " TAILS " or \":\""},
    {"()", "(line 1, column 2):\nunexpected \")\"\nexpecting " ATOMS},
    {"true x",
     "(line 1, column 6):\nunexpected \"x\"\nexpecting " TAILS " or end of input"},
    {"p)", "(line 1, column 2):\nunexpected \")\"\nexpecting " TAILS " or end of input"},
};

INSTANTIATE_TEST_SUITE_P(Table, MurelRejects, ::testing::ValuesIn(kErrors));

// A source name is put in quotes before the position, with a blank between; the tables pass an
// empty name, and their messages begin with the parenthesis.
TEST(MurelReader, NamesTheSourceBeforeThePosition) {
  MurelResult r = parseFormulaFromMurel("in.mur", "a b");
  EXPECT_EQ(r.error,
            "\"in.mur\" (line 1, column 3):\nunexpected \"b\"\nexpecting " TAILS " or end of input");
}

// Addresses are compared because show prints a shared operand twice and cannot tell it from a
// copy. Sharing keeps nested equivalences small: in a = b = c the inner equivalence is used twice
// in the outer one but is a single node.
TEST(MurelReader, EquivalenceAndConditionalShareTheirOperands) {
  MurelResult eq = parseFormulaFromMurel("", "p = q");
  ASSERT_TRUE(eq.ok());
  const FormulaPtr& f = eq.formula;
  // And(Or(Not(p), q), Or(p, Not(q)))
  EXPECT_EQ(f->left()->left()->operand().get(), f->right()->left().get());
  EXPECT_EQ(f->left()->right().get(), f->right()->right()->operand().get());

  MurelResult ite = parseFormulaFromMurel("", "p ? q : r");
  ASSERT_TRUE(ite.ok());
  const FormulaPtr& g = ite.formula;
  // And(Or(p, r), Or(Not(p), q))
  EXPECT_EQ(g->left()->left().get(), g->right()->left()->operand().get());
}

// Conjunctions group to the right, so left() comes from true and right()->left() from 1; both
// spellings must give the very node that Formula::Top() returns.
TEST(MurelReader, ConstantsAreSharedInstances) {
  MurelResult r = parseFormulaFromMurel("", "true & 1 & false & 0");
  ASSERT_TRUE(r.ok());
  EXPECT_EQ(r.formula->left().get(), Formula::Top().get());
  EXPECT_EQ(r.formula->right()->left().get(), Formula::Top().get());
}

TEST(MurelReader, KeepsNulBytesAsCharacters) {
  // The length 3 is given because a string made from the bare literal would end at the NUL, and
  // the remaining "x " would read without an error.
  MurelResult r = parseFormulaFromMurel("", std::string("x \0", 3));
  EXPECT_EQ(r.error, "(line 1, column 3):\nunexpected \"\\0\"\nexpecting " TAILS " or end of input");
}

}  // namespace
