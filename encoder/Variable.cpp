/*
 * Orders variable names byte by byte and wraps plain text as a name.
 */
#include "Variable.h"

#include <algorithm>
#include <cstddef>

int Variable::compare(const Variable& other) const {
  const std::string& a = name_;
  const std::string& b = other.name_;
  const size_t common = std::min(a.size(), b.size());
  for (size_t i = 0; i < common; ++i) {
    // Where char is signed, comparing without the casts would sort byte 0x80 before "a".
    const unsigned char x = static_cast<unsigned char>(a[i]);
    const unsigned char y = static_cast<unsigned char>(b[i]);
    if (x != y) return x < y ? -1 : 1;
  }
  if (a.size() == b.size()) return 0;
  return a.size() < b.size() ? -1 : 1;
}

Variable strToVar(const std::string& name) { return Variable(name); }
