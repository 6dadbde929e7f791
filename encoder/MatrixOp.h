// Translation of a Formula into a Matrix: negation normal form, constants
// folded, literals gathered into the number sets of flattened conjunctions
// and disjunctions, directly nested quantifiers merged into one prefix.
#ifndef ENCODER_MATRIXOP_H
#define ENCODER_MATRIXOP_H

#include <vector>

#include "Formula.h"
#include "Matrix.h"
#include "Variable.h"

struct Translation {
  MatrixPtr matrix;
  // The number the next quantifier would have received.
  int nextIndex = 2;
  // Names of unbound variables, indexed by unboundIndex of their numbers.
  std::vector<Variable> freeVariables;
};

// Walks the formula with an explicit stack, so any nesting depth works.
Translation toMatrix(const FormulaPtr& formula);

// The folding, flattening combiners of two translated operands.
MatrixPtr mkUnd(const MatrixPtr& a, const MatrixPtr& b);
MatrixPtr mkOder(const MatrixPtr& a, const MatrixPtr& b);

#endif
