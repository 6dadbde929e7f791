/*
 * Maps a variable to its number, bound before unbound, and files literals by sign.
 */
#include "LitUtil.h"

int getVar(const Variable& v, NST& state) {
  const int* bound = state.lookup(v);
  return bound ? *bound : state.freeNumber(v);
}

void insLit(int number, bool positive, std::set<int>& positives, std::set<int>& negatives) {
  (positive ? positives : negatives).insert(number);
}
