// The translation state and its threading.
//
// The state holds `nextIndex`, the number the next quantifier receives, and
// `varIndex`, the number of the innermost quantifier of each name in whose
// scope the translation stands.  It is one value threaded through the
// translation: a quantifier binds its name, and on leaving its scope restores
// the earlier binding (and, when the scope folded to a constant, the earlier
// `nextIndex`), which is exactly the state before the quantifier.  Saving
// one binding instead of copying the map keeps a long chain of quantifiers
// linear.
#ifndef ENCODER_LITMON_H
#define ENCODER_LITMON_H

#include <map>
#include <utility>
#include <vector>

#include "Variable.h"

class NST {
 public:
  // What a binding replaced, for restoring it when its scope ends.
  struct Saved {
    std::map<Variable, int>::iterator entry;
    bool hadEntry;
    int previous;
  };

  int nextIndex() const { return nextIndex_; }
  void setNextIndex(int n) { nextIndex_ = n; }

  // The number of the innermost binding of v, or nullptr when none binds it.
  const int* lookup(const Variable& v) const;
  Saved bind(const Variable& v, int number);
  void restore(const Saved& saved);

  // Variables that no quantifier binds get a number of their own, below
  // every bound number, in the order they are met; the names stay here for
  // the writer's message.  Not part of the rolled-back state.
  int freeNumber(const Variable& v);
  const std::vector<Variable>& freeVariables() const { return free_; }

 private:
  int nextIndex_ = 2;
  std::map<Variable, int> varIndex_;
  std::map<Variable, int> freeNumbers_;
  std::vector<Variable> free_;
};

// Runs a computation (a callable taking the state by reference) on a state
// and yields its result and the final `nextIndex`.
template <class Computation>
auto unNST3(Computation&& computation, NST state) {
  auto result = computation(state);
  return std::make_pair(std::move(result), state.nextIndex());
}

#endif
