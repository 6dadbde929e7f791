#include "Matrix.h"

MatrixPtr Matrix::wahr() {
  static const MatrixPtr value = std::make_shared<const Matrix>(Kind::Wahr);
  return value;
}

MatrixPtr Matrix::falsch() {
  static const MatrixPtr value = std::make_shared<const Matrix>(Kind::Falsch);
  return value;
}

Matrix::~Matrix() {
  if (!scope && children.empty()) return;
  // The nodes still to be emptied are chained through their scope pointers
  // (a scope is moved out before its node joins the chain), so this takes no
  // memory: it also runs while a refused allocation unwinds.  A shared node
  // only loses a reference.
  MatrixPtr waiting;
  auto enter = [&waiting](MatrixPtr node) {
    while (node && node.use_count() == 1) {
      // The last owner: nodes with children are always made non-const.
      Matrix& last = const_cast<Matrix&>(*node);
      MatrixPtr inner = std::move(last.scope);
      last.scope = std::move(waiting);
      waiting = std::move(node);
      node = std::move(inner);
    }
  };
  enter(std::move(scope));
  while (!children.empty()) enter(children.takeOne());
  while (waiting) {
    Matrix& next = const_cast<Matrix&>(*waiting);
    if (!next.children.empty()) {
      enter(next.children.takeOne());
      continue;
    }
    // Emptied: its own destructor has nothing left to do.
    MatrixPtr rest = std::move(next.scope);
    waiting = std::move(rest);
  }
}
