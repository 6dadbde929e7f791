#include "LitUtil.h"

std::shared_ptr<Matrix> getVar(const Variable& v, bool polarity, NST& state) {
  auto lit = std::make_shared<Matrix>(Matrix::Kind::Lit);
  const int* bound = state.lookup(v);
  lit->number = bound ? *bound : state.freeNumber(v);
  lit->positive = polarity;
  return lit;
}

void insLit(int number, bool positive, std::set<int>& positives, std::set<int>& negatives) {
  (positive ? positives : negatives).insert(number);
}
