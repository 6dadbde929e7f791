// Literals of the translation: a variable under a polarity to a numbered
// literal, and a literal into a pair of number sets.
#ifndef ENCODER_LITUTIL_H
#define ENCODER_LITUTIL_H

#include <climits>
#include <cstddef>
#include <memory>
#include <set>

#include "LitMon.h"
#include "Matrix.h"
#include "Variable.h"

// Numbers of variables that no quantifier binds: INT_MIN upwards in the
// order first met.  They sort before every bound number (2 and up), so a
// literal line that holds one starts with it.
inline int unboundNumber(size_t index) { return INT_MIN + static_cast<int>(index); }
inline bool isUnboundNumber(int number) { return number < 0; }
inline size_t unboundIndex(int number) {
  return static_cast<size_t>(static_cast<long long>(number) - INT_MIN);
}

// The literal of v under the polarity: the number of its innermost binding,
// or its unbound number.  Leaves the binding state as it is.
std::shared_ptr<Matrix> getVar(const Variable& v, bool polarity, NST& state);

// Inserts the literal into the positive or the negative set.
void insLit(int number, bool positive, std::set<int>& positives, std::set<int>& negatives);

#endif
