// The encoder's driver and its bexo writer.
#ifndef ENCODER_MAIN_H
#define ENCODER_MAIN_H

#include <iosfwd>
#include <istream>
#include <optional>
#include <ostream>
#include <set>
#include <string>

#include "Matrix.h"

// One literal line: a blank and each number, then a line feed.  When the set
// holds an unbound number (always its first), writes nothing and yields it.
std::optional<int> writeLits(const std::set<int>& numbers, std::ostream& out);

// The prefix lines after the first line's letter, which the caller wrote;
// `current` is the flag of that line.
void writePrefix(const TwoEndedList<Matrix::Binding>& prefix, bool current, std::ostream& out);

// The block of m.  Stops at the first unbound literal and yields its number;
// everything before that literal's line stays written.  Uses an explicit
// stack, so any nesting depth works.
std::optional<int> writeMatrix(const Matrix& m, std::ostream& out);

// One run of the encoder: the first line of `in` as a Murel formula to the
// bexo text on `out`; messages on `err`.  Yields the exit status.
int runEncoder(std::istream& in, std::ostream& out, std::ostream& err);

#endif
