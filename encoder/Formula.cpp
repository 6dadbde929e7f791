#include "Formula.h"

#include <cassert>
#include <string>
#include <utility>
#include <vector>

namespace {

FormulaPtr make(Formula::Kind kind, Quantifier q, const Variable& v, FormulaPtr first,
                FormulaPtr second) {
  // Created non-const, so the destructor may take a dying child's children.
  return std::make_shared<Formula>(kind, q, v, std::move(first), std::move(second));
}

const Variable& noVariable() {
  static const Variable none{std::string()};
  return none;
}

}  // namespace

FormulaPtr Formula::Top() {
  static const FormulaPtr top = make(Kind::Top, Quantifier::Ex, noVariable(), nullptr, nullptr);
  return top;
}

FormulaPtr Formula::Bot() {
  static const FormulaPtr bot = make(Kind::Bot, Quantifier::Ex, noVariable(), nullptr, nullptr);
  return bot;
}

FormulaPtr Formula::Var(const Variable& v) {
  return make(Kind::Var, Quantifier::Ex, v, nullptr, nullptr);
}

FormulaPtr Formula::Not(FormulaPtr operand) {
  assert(operand);
  return make(Kind::Not, Quantifier::Ex, noVariable(), std::move(operand), nullptr);
}

FormulaPtr Formula::Or(FormulaPtr left, FormulaPtr right) {
  assert(left && right);
  return make(Kind::Or, Quantifier::Ex, noVariable(), std::move(left), std::move(right));
}

FormulaPtr Formula::And(FormulaPtr left, FormulaPtr right) {
  assert(left && right);
  return make(Kind::And, Quantifier::Ex, noVariable(), std::move(left), std::move(right));
}

FormulaPtr Formula::Qfy(Quantifier q, const Variable& v, FormulaPtr scope) {
  assert(scope);
  return make(Kind::Qfy, q, v, std::move(scope), nullptr);
}

Formula::~Formula() {
  if (!first_ && !second_) return;
  // The nodes still to be emptied are chained through their second
  // operands, so this takes no memory: it also runs while a refused
  // allocation unwinds.  A shared node only loses a reference.
  FormulaPtr waiting;
  auto enter = [&waiting](FormulaPtr node) {
    while (node && node.use_count() == 1) {
      // The last owner: every node was made non-const.
      Formula* last = const_cast<Formula*>(node.get());
      FormulaPtr right = std::move(last->second_);
      last->second_ = std::move(waiting);
      waiting = std::move(node);
      node = std::move(right);
    }
  };
  enter(std::move(first_));
  enter(std::move(second_));
  while (waiting) {
    Formula* next = const_cast<Formula*>(waiting.get());
    if (next->first_) {
      enter(std::move(next->first_));
      continue;
    }
    // Emptied: its own destructor has nothing left to do.
    FormulaPtr rest = std::move(next->second_);
    waiting = std::move(rest);
  }
}
