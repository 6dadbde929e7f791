// An honest oracle for quantified circuits: a plain description (prefix
// blocks of variable names, gates by name, kind and children, outputs) and an
// evaluator that tries every assignment in prefix order. It shares nothing
// with the solver's classes.
#ifndef QBF_TEST_BRUTE_FORCE_H
#define QBF_TEST_BRUTE_FORCE_H

#include <string>
#include <vector>

struct QbfDescription {
  static const int kExists = 16;
  static const int kForall = 17;
  static const int kAnd = 2;
  static const int kOr = 3;
  static const int kNot = 4;

  struct Block {
    int kind;  // kExists or kForall
    std::vector<std::string> vars;
  };
  struct Gate {
    std::string name;
    int kind;  // kAnd, kOr or kNot
    std::vector<std::string> children;
  };

  std::vector<Block> prefix;  // outermost first
  std::vector<Gate> gates;
  // The formula is the conjunction of the outputs.
  std::vector<std::string> outputs;

  // ISCAS-like text, for failure messages.
  std::string toString() const;
};

// Evaluates by brute force. Requirements: every variable is named by exactly
// one block, every name used is a variable or a gate defined once, no cycles,
// at most 24 variables. Violations throw std::invalid_argument.
bool bruteForceEvaluate(const QbfDescription& d);

#endif
