// Brute-force truth of a bexo text: reads the block format ("q" blocks with
// quantifier lines anywhere in the tree, "c" and "d" blocks with a positive
// and a negative literal line and child blocks) and evaluates the formula by
// trying both values of every quantified variable, innermost binding first
// for a variable bound twice. Independent of the solver's own reader.
#ifndef QBF_TEST_BEXO_EVAL_H
#define QBF_TEST_BEXO_EVAL_H

#include <cstdint>
#include <string>

struct BexoEvalResult {
  bool ok = false;     // the text was read and evaluated
  bool value = false;  // the formula's truth when ok
  std::string error;   // why not, when !ok
};

// Fails on malformed text, on a literal whose variable no enclosing
// quantifier binds, and when more than maxSteps evaluation steps are needed.
BexoEvalResult evalBexo(const std::string& text, uint64_t maxSteps = 200000000);

#endif
