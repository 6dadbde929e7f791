/*
 * Builds formulas by hand, translates them with toMatrix and compares the printed matrix together
 * with the next unused number. The table covers the folding of constants, the numbering of
 * quantifiers, negation pushed down to the literals and the flattening of junctions. The tests
 * after it look at the names kept for free variables and call mkUnd and mkOder directly.
 */
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "LitUtil.h"
#include "MatrixOp.h"
#include "Show.h"

namespace {

using F = Formula;

// These helpers bind by name alone: v("x") belongs to the nearest ex or fa around it with the same
// name, although the nodes are built separately.
FormulaPtr v(const char* name) { return F::Var(strToVar(name)); }
FormulaPtr ex(const char* name, FormulaPtr s) { return F::Qfy(Quantifier::Ex, strToVar(name), s); }
FormulaPtr fa(const char* name, FormulaPtr s) { return F::Qfy(Quantifier::Fa, strToVar(name), s); }

struct TranslationCase {
  // Becomes the end of the test's name, so it must be unique in the table and made of letters and
  // digits.
  const char* name;
  // A function rather than a finished formula, so the formula is built when its test runs and not
  // while the table is initialised.
  std::function<FormulaPtr()> formula;
  std::string matrix;
  // Numbers start at 2, so 2 here means that no number was taken or that all were given back.
  int nextIndex;
};

class Translates : public ::testing::TestWithParam<TranslationCase> {};

TEST_P(Translates, ToMatrixAndNextIndex) {
  const TranslationCase& c = GetParam();
  const Translation t = toMatrix(c.formula());
  EXPECT_EQ(show(t.matrix), c.matrix);
  EXPECT_EQ(t.nextIndex, c.nextIndex);
}

// The unbound literal of the first free variable met.
const std::string kFree = std::to_string(unboundNumber(0));

// Numbers are handed out on the way down, and a quantifier whose scope folds to a constant gives
// back its own and those taken inside it. In RollbackGivesBackInnerNumbers x takes 2 and y takes
// 3, the scope becomes Falsch, and the next number is 2 again. In AbsorbedQuantifierKeepsItsNumber
// y also takes 3, but no quantifier around it folds, so 3 stays used and the next is 4.
const TranslationCase kTranslations[] = {
    {"Top", [] { return F::Top(); }, "Wahr", 2},
    {"NotTop", [] { return F::Not(F::Top()); }, "Falsch", 2},
    {"AndTopBot", [] { return F::And(F::Top(), F::Bot()); }, "Falsch", 2},
    {"OrBotTop", [] { return F::Or(F::Bot(), F::Top()); }, "Wahr", 2},
    {"NotBot", [] { return F::Not(F::Bot()); }, "Wahr", 2},
    {"QuantifiedTopGivesBackItsNumber", [] { return ex("x", F::Top()); }, "Wahr", 2},
    {"ExistsX", [] { return ex("x", v("x")); }, "Quant[2e](Lit(2,+))", 3},
    {"NegatedExistsTurnsUniversal", [] { return F::Not(ex("x", v("x"))); },
     "Quant[2u](Lit(2,-))", 3},
    {"NegatedForallTurnsExistential", [] { return F::Not(fa("x", v("x"))); },
     "Quant[2e](Lit(2,-))", 3},
    {"NestedQuantifiersMerge", [] { return fa("x", ex("y", F::Or(v("x"), v("y")))); },
     "Quant[2u 3e](Oder{+2 3;-}[])", 4},
    {"LiteralAndItsNegationStayApart", [] { return ex("x", F::And(v("x"), F::Not(v("x")))); },
     "Quant[2e](Und{+2;-2}[])", 3},
    {"LiteralWithItself", [] { return ex("x", F::And(v("x"), v("x"))); },
     "Quant[2e](Und{+2;-}[])", 3},
    {"InnerBindingShadows", [] { return ex("x", ex("x", v("x"))); },
     "Quant[2e 3e](Lit(3,+))", 4},
    {"ShadowingEndsWithTheScope",
     [] { return ex("x", F::And(ex("x", v("x")), v("x"))); },
     "Quant[2e](Und{+2;-}[Quant[3e](Lit(3,+))])", 4},
    {"QuantifierBelowConjunctionDoesNotMerge",
     [] { return ex("x", F::And(v("x"), ex("y", v("y")))); },
     "Quant[2e](Und{+2;-}[Quant[3e](Lit(3,+))])", 4},
    {"TwoQuantifiedOperands", [] { return F::And(ex("x", v("x")), ex("y", v("y"))); },
     "Und{+;-}[Quant[2e](Lit(2,+)),Quant[3e](Lit(3,+))]", 4},
    {"FoldedQuantifierNumberIsReused",
     [] { return F::And(ex("x", v("x")), ex("y", F::Top())); }, "Quant[2e](Lit(2,+))", 3},
    {"AbsorbedQuantifierKeepsItsNumber",
     [] { return F::Or(ex("x", v("x")), F::And(ex("y", v("y")), F::Bot())); },
     "Quant[2e](Lit(2,+))", 4},
    {"RollbackGivesBackInnerNumbers",
     [] { return ex("x", F::And(ex("y", v("y")), F::Bot())); }, "Falsch", 2},
    {"SharedOperandIsTranslatedPerUse",
     [] {
       // The first Or folds to Wahr, but translating its q has already used number 2. The second
       // use is translated afresh and gets 3.
       FormulaPtr q = ex("a", v("a"));
       return F::And(F::Or(F::Not(q), F::Top()), F::Or(q, F::Not(F::Top())));
     },
     "Quant[3e](Lit(3,+))", 4},
    {"Unbound", [] { return v("y"); }, "Lit(" + kFree + ",+)", 2},
    {"UnboundAbsorbed", [] { return F::And(F::Bot(), v("y")); }, "Falsch", 2},
    {"QuantifierOverUnbound", [] { return ex("x", v("y")); }, "Quant[2e](Lit(" + kFree + ",+))", 3},
    // Flattening: literals go into sets, like junctions merge, other
    // operands become children in operand order.
    {"ChainsFlatten",
     [] {
       // With a as 2 and b as 3, the repeated a disappears in the set, while b stays in both sets;
       // the contradiction is not folded.
       return ex("a", ex("b", F::And(v("a"), F::And(F::Not(v("b")), F::And(v("b"), v("a"))))));
     },
     "Quant[2e 3e](Und{+2 3;-3}[])", 4},
    {"JunctionsUniteInOrder",
     [] {
       // x takes 2, then p and q take 3 and 4 as the operands are met from left to right. Both
       // inner junctions dissolve into one, with the child from the left operand first.
       FormulaPtr left = F::And(ex("p", v("p")), v("x"));
       FormulaPtr right = F::And(ex("q", F::Not(v("q"))), F::Not(v("x")));
       return ex("x", F::And(left, right));
     },
     "Quant[2e](Und{+2;-2}[Quant[3e](Lit(3,+)),Quant[4e](Lit(4,-))])", 5},
    {"OtherBeforeJunction",
     [] { return ex("x", F::And(F::Or(v("x"), ex("p", v("p"))), F::And(v("x"), ex("q", v("q"))))); },
     "Quant[2e](Und{+2;-}[Oder{+2;-}[Quant[3e](Lit(3,+))],Quant[4e](Lit(4,+))])", 5},
    {"DeMorgan",
     [] { return ex("x", ex("y", F::Not(F::Or(v("x"), F::And(v("y"), F::Not(v("x"))))))); },
     "Quant[2e 3e](Und{+;-2}[Oder{+2;-3}[]])", 4},
    {"NegationFlipsWholePrefix",
     [] { return F::Not(ex("x", fa("y", ex("z", F::Or(v("x"), F::Or(v("y"), v("z"))))))); },
     "Quant[2u 3e 4u](Und{+;-2 3 4}[])", 5},
};

INSTANTIATE_TEST_SUITE_P(Table, Translates, ::testing::ValuesIn(kTranslations),
                         [](const auto& info) { return std::string(info.param.name); });

// y is met first and z second, and the second y reuses the number of the first. The expected text
// also fixes the order of the numbers: sets print ascending, so unbound numbers lie below 2 and
// rise with their index.
TEST(Translation, UnboundLiteralsCarryTheirNames) {
  Translation t = toMatrix(ex("x", F::Or(v("y"), F::Or(v("x"), F::Or(v("z"), v("y"))))));
  EXPECT_EQ(show(t.matrix),
            "Quant[2e](Oder{+" + std::to_string(unboundNumber(0)) + " " +
                std::to_string(unboundNumber(1)) + " 2;-}[])");
  // Must end the test on a wrong size, as the next lines index the list.
  ASSERT_EQ(t.freeVariables.size(), 2u);
  EXPECT_EQ(t.freeVariables[0].name(), "y");
  EXPECT_EQ(t.freeVariables[1].name(), "z");

  Translation lone = toMatrix(v("y"));
  EXPECT_EQ(lone.matrix->kind, Matrix::Kind::Lit);
  EXPECT_TRUE(isUnboundNumber(lone.matrix->number));
  EXPECT_EQ(unboundIndex(lone.matrix->number), 0u);
}

// The combiners on their own: constants by the order of their tests, a
// literal into the other operand's sets, others as children in order.
TEST(Translation, CombinersFoldAndFlatten) {
  auto lit = [](int n, bool positive) {
    auto m = std::make_shared<Matrix>(Matrix::Kind::Lit);
    m->number = n;
    m->positive = positive;
    return MatrixPtr(m);
  };
  const MatrixPtr w = Matrix::wahr(), f = Matrix::falsch();
  const MatrixPtr q = toMatrix(ex("x", v("x"))).matrix;
  // A neutral constant hands back the other operand, Wahr for mkUnd and Falsch for mkOder; the
  // opposite constant decides the result, on either side.
  EXPECT_EQ(show(mkUnd(w, q)), show(q));
  EXPECT_EQ(show(mkUnd(q, f)), "Falsch");
  EXPECT_EQ(show(mkOder(f, q)), show(q));
  EXPECT_EQ(show(mkOder(q, w)), "Wahr");
  EXPECT_EQ(show(mkUnd(lit(4, true), lit(2, false))), "Und{+4;-2}[]");
  EXPECT_EQ(show(mkOder(q, lit(5, true))), "Oder{+5;-}[Quant[2e](Lit(2,+))]");
  const MatrixPtr und = mkUnd(lit(3, true), q);
  // Only a junction of the same kind is merged. The Und stays whole as a child of the Oder, and q
  // follows it as the second operand.
  EXPECT_EQ(show(mkOder(und, q)), "Oder{+;-}[Und{+3;-}[Quant[2e](Lit(2,+))],Quant[2e](Lit(2,+))]");
  // The operands stay as they were.
  EXPECT_EQ(show(mkUnd(und, lit(7, false))), "Und{+3;-7}[Quant[2e](Lit(2,+))]");
  // If mkUnd had added the 7 in place, this would print Und{+3;-7}, and every other matrix that
  // refers to und would have changed with it.
  EXPECT_EQ(show(und), "Und{+3;-}[Quant[2e](Lit(2,+))]");
}

}  // namespace
