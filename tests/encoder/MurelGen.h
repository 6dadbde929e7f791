// Random Murel formulas with their truth values, for the road tests.
#ifndef ENCODER_TESTS_MURELGEN_H
#define ENCODER_TESTS_MURELGEN_H

#include <cstdint>
#include <memory>
#include <random>
#include <string>
#include <vector>

// A formula as the generator means it, before any reading or rewriting.
struct GenNode {
  enum class Kind { Top, Bot, Var, Not, And, Or, Eqv, Ite, Exists, Forall };
  Kind kind;
  std::string name;                 // Var
  std::vector<std::string> bound;   // Exists, Forall: the listed names, outermost first
  std::vector<std::unique_ptr<GenNode>> kids;
};

struct GeneratedFormula {
  std::unique_ptr<GenNode> root;
  std::string text;  // one line of Murel, without line feed
  bool value;        // the truth value by brute force
};

// Formulas over every operator and spelling, constants, nested and
// shadowing quantifiers and empty quantifier lists.  Variables that no
// quantifier binds appear only as operands that a constant absorbs.  The
// same seed always gives the same formula.
GeneratedFormula generateMurel(uint64_t seed);

// The truth value of a closed formula (free variables only where a constant
// absorbs them), by trying every value of every quantified variable.
bool evaluate(const GenNode& node);

#endif
