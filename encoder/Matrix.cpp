#include "Matrix.h"

MatrixPtr Matrix::wahr() {
  static const MatrixPtr value = std::make_shared<const Matrix>(Kind::Wahr);
  return value;
}

MatrixPtr Matrix::falsch() {
  static const MatrixPtr value = std::make_shared<const Matrix>(Kind::Falsch);
  return value;
}

namespace {

void takeChildren(Matrix& node, std::vector<MatrixPtr>& dying) {
  if (node.scope) dying.push_back(std::move(node.scope));
  for (size_t i = 0, n = node.children.size(); i < n; ++i) dying.push_back(node.children[i]);
  node.children.clear();
}

}  // namespace

Matrix::~Matrix() {
  if (!scope && children.empty()) return;
  std::vector<MatrixPtr> dying;
  takeChildren(*this, dying);
  while (!dying.empty()) {
    MatrixPtr node = std::move(dying.back());
    dying.pop_back();
    // The last owner empties the node first, so its destructor does not
    // recurse.  Nodes with children are always made non-const.
    if (node.use_count() == 1) takeChildren(const_cast<Matrix&>(*node), dying);
  }
}
