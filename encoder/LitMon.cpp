/*
 * Binds names to quantifier numbers with undo records, and numbers unbound names in order of first
 * use.
 */
#include "LitMon.h"

#include <cassert>
#include <climits>

#include "LitUtil.h"

const int* NST::lookup(const Variable& v) const {
  auto it = varIndex_.find(v);
  return it == varIndex_.end() ? nullptr : &it->second;
}

NST::Saved NST::bind(const Variable& v, int number) {
  auto [it, inserted] = varIndex_.try_emplace(v, number);
  Saved saved{it, !inserted, inserted ? 0 : it->second};
  it->second = number;
  return saved;
}

// Undo in reverse order of binding: an inner record may point at an entry that an outer one
// erases.
void NST::restore(const Saved& saved) {
  if (saved.hadEntry) {
    saved.entry->second = saved.previous;
  } else {
    varIndex_.erase(saved.entry);
  }
}

int NST::freeNumber(const Variable& v) {
  auto it = freeNumbers_.find(v);
  if (it != freeNumbers_.end()) return it->second;
  const int number = unboundNumber(free_.size());
  freeNumbers_.emplace(v, number);
  free_.push_back(v);
  return number;
}
