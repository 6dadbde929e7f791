// A propositional variable of the encoder, known only by its name.
#ifndef ENCODER_VARIABLE_H
#define ENCODER_VARIABLE_H

#include <string>
#include <utility>

// Names are byte strings; equality and order look at the bytes alone, taken
// unsigned, a proper prefix sorting first.  This order keys every map of
// variables in the encoder.
class Variable {
 public:
  explicit Variable(std::string name) : name_(std::move(name)) {}

  const std::string& name() const { return name_; }

  // Three-way comparison: negative, zero or positive.
  int compare(const Variable& other) const;

  bool operator==(const Variable& other) const { return name_ == other.name_; }
  bool operator!=(const Variable& other) const { return !(*this == other); }
  bool operator<(const Variable& other) const { return compare(other) < 0; }

 private:
  std::string name_;
};

// Wraps a text as a variable name, unchanged.
Variable strToVar(const std::string& name);

#endif
