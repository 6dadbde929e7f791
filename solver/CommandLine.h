// The solver's command line: solver [options] filename [timeout].
#ifndef QBF_COMMAND_LINE_H
#define QBF_COMMAND_LINE_H

#include <cstdint>
#include <iostream>
#include <string>

// What the command line hands to the run, beside the settings of Common.
struct RunState {
  bool has_file_name = false;
  std::string file_name;
  // Seconds; -1 (all bits set once taken unsigned) means no limit.
  int32_t time_limit = -1;
  bool positional_timeout = false;
  bool iscas = false;  // "-iscas"
  bool test = false;   // "-test"
  // Shared by "-iscas" and "-proof" (the problem file); the later one counts.
  bool has_output_name = false;
  std::string output_name;
  std::string proof_name;  // "-proof"

  // The name to hand to the reader; null when none was given.
  const char* fileName() const { return has_file_name ? file_name.c_str() : nullptr; }
};

// Exit status of every command-line error.
const int COMMAND_LINE_ERROR = 1;

// Reads the arguments argv[1..argc-1] into state and into silent, verbose and
// the Common settings. On an error writes the usage text on out, or its
// message on err, and returns false: the run then ends with COMMAND_LINE_ERROR
// before anything is read or created.
bool readCommandLine(int argc, const char* const* argv, RunState& state,
                     std::ostream& out = std::cout, std::ostream& err = std::cerr);

void printUsage(std::ostream& out = std::cout);

// Optional leading white space, an optional sign, the longest run of digits;
// the rest is ignored, no digits read as 0, and values beyond the 32-bit range
// are held at its nearest end.
int32_t readDecimal(const char* text);

#endif
