// Checks a text against the bexo subset that the encoder writes, and finds
// the truth value of the formula it holds by brute force.
#ifndef ENCODER_TESTS_BEXOCHECK_H
#define ENCODER_TESTS_BEXOCHECK_H

#include <string>

struct BexoCheck {
  std::string problem;  // empty when the text is well formed
  bool value = false;
  int count = 0;        // the variable count line
};

// The layout: "QBF", the count, one block, "QBF" without line feed; "q"
// blocks with alternating "e"/"a" runs and a scope that is no "q" block;
// "c"/"d" blocks with two literal lines of ascending numbers after blanks
// and children of the other junction or "q"; a lone literal only as a scope
// or the whole formula; an empty junction only as the whole formula.  The
// limits: every number between 2 and the count, no variable quantified
// twice, every literal inside a quantifier of its variable.
BexoCheck checkBexo(const std::string& text);

#endif
