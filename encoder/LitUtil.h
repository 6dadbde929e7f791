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

// The number of v's literal: that of its innermost binding, or its unbound
// number.  The polarity is the literal's own flag.  Leaves the binding state
// as it is.
int getVar(const Variable& v, NST& state);

// Inserts the literal into the positive or the negative set.
void insLit(int number, bool positive, std::set<int>& positives, std::set<int>& negatives);

#endif
