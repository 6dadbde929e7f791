#include "Formula.h"

#include <cassert>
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
  std::vector<FormulaPtr> dying;
  if (first_) dying.push_back(std::move(first_));
  if (second_) dying.push_back(std::move(second_));
  while (!dying.empty()) {
    FormulaPtr node = std::move(dying.back());
    dying.pop_back();
    if (node.use_count() == 1) {
      // The last owner: empty the node before it dies so its own destructor
      // has nothing to recurse into.  Every node was made non-const.
      Formula* last = const_cast<Formula*>(node.get());
      if (last->first_) dying.push_back(std::move(last->first_));
      if (last->second_) dying.push_back(std::move(last->second_));
    }
  }
}
