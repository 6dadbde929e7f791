// The syntax tree of a Murel formula: immutable nodes under shared ownership.
#ifndef ENCODER_FORMULA_H
#define ENCODER_FORMULA_H

#include <memory>
#include <utility>

#include "Variable.h"

enum class Quantifier { Ex, Fa };

class Formula;
using FormulaPtr = std::shared_ptr<const Formula>;

// A node may have several parents (the reader's rewrites of equivalence and
// if-then-else use an operand twice); every reference counts as an
// occurrence of its own.
class Formula {
 public:
  enum class Kind { Top, Bot, Var, Not, Or, And, Qfy };

  static FormulaPtr Top();
  static FormulaPtr Bot();
  static FormulaPtr Var(const Variable& v);
  static FormulaPtr Not(FormulaPtr operand);
  static FormulaPtr Or(FormulaPtr left, FormulaPtr right);
  static FormulaPtr And(FormulaPtr left, FormulaPtr right);
  static FormulaPtr Qfy(Quantifier q, const Variable& v, FormulaPtr scope);

  Kind kind() const { return kind_; }
  // Var and Qfy.
  const Variable& variable() const { return var_; }
  // Qfy.
  Quantifier quantifier() const { return quantifier_; }
  const FormulaPtr& scope() const { return first_; }
  // Not.
  const FormulaPtr& operand() const { return first_; }
  // Or and And.
  const FormulaPtr& left() const { return first_; }
  const FormulaPtr& right() const { return second_; }

  // Releases uniquely owned descendants without recursion, so a formula
  // nested a million levels deep goes away without exhausting the stack,
  // and without taking memory, so it also goes while memory runs out.
  ~Formula();

  Formula(Kind kind, Quantifier q, Variable v, FormulaPtr first, FormulaPtr second)
      : kind_(kind), quantifier_(q), var_(std::move(v)), first_(std::move(first)),
        second_(std::move(second)) {}
  Formula(const Formula&) = delete;
  Formula& operator=(const Formula&) = delete;

 private:
  Kind kind_;
  Quantifier quantifier_;
  Variable var_;
  FormulaPtr first_;
  FormulaPtr second_;
};

#endif
