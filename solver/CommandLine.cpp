/*
 * Turns the argument array into a RunState and the process-wide settings in one pass from left to
 * right. An option that takes a value consumes it by advancing the loop index, so the pass never
 * sees that value as an argument of its own. An error ends the pass at once, and settings made by
 * earlier arguments stay as they are. Numbers go through readDecimal, which has no error result,
 * so range checks are left to its caller.
 */
#include "CommandLine.h"

#include <cctype>
#include <cstring>

#include "Common.h"

// For "-12x" the sign is noted, the digits build 12, the x ends the loop and the result is -12.
int32_t readDecimal(const char* text) {
  const char* p = text;
  while (std::isspace(static_cast<unsigned char>(*p))) ++p;
  bool negative = false;
  if (*p == '+' || *p == '-') negative = *p++ == '-';
  // Accumulate towards the sign so that INT32_MIN itself is representable.
  int64_t value = 0;
  // The limit is 2147483648 after a minus sign and 2147483647 otherwise.
  const int64_t limit = negative ? -static_cast<int64_t>(INT32_MIN) : INT32_MAX;
  for (; *p >= '0' && *p <= '9'; ++p) {
    value = value * 10 + (*p - '0');
    // Holding the value here also keeps the next multiplication by ten far inside 64 bits, however
    // many digits follow.
    if (value > limit) value = limit;  // later digits cannot bring it back
  }
  return static_cast<int32_t>(negative ? -value : value);
}

void printUsage(std::ostream& out) {
  out << "Usage: solver [-v] [-silent] [-bexo fmt] [-nprep] [-iscas outfile] [-t limit] [-larify]\n"
         "         [-phase [exist/univ]] [-proof <problem_file> <proof_file>]\n"
         "         filename [timeout]\n"
         "   Options:\n"
         "      -v        verbose\n"
         "      -silent   suppresses statistics output\n"
         "      -bexo     fmt defines input format: 0=iscas; 1=bexo;\n"
         "                2=qdimacs; 3=qdimacs, print bexo instead of solving\n"
         "                4=qdimacs_naive; 5=qdimacs_naive, prt bexo instead of solving\n"
         "      -iscas    write optimized ISCAS representation to \n"
         "                outfile instead of solving\n"
         "      -t        stop when time limit reached\n"
         "      -test     Propagation testing mode\n"
         "      -larify   Enables splitting of gates by quantifier number\n"
         "      -phase    Remember phases\n"
         "      -nprep    Skip the preprocessing step\n"
         "      timeout   An integer stating the timeout - an alternative\n"
         "                way to state the time limit\n"
         "      -proof    Outputs the preprocessed circuit into <problem_file>\n"
         "                and the proof trace into <proof_file>\n";
  out.flush();
}

namespace {
bool usageError(std::ostream& out) {
  printUsage(out);
  return false;
}
}  // namespace

bool readCommandLine(int argc, const char* const* argv, RunState& state, std::ostream& out,
                     std::ostream& err) {
  silent = false;
  if (argc < 2) return usageError(out);
  verbose = false;
  Common::larify = false;
  Common::bexo = 1;
  state = RunState();

  for (int i = 1; i < argc; ++i) {
    const char* arg = argv[i];
    bool has_next = i + 1 < argc;
    if (arg[0] == '-') {
      // Looks at the second character alone, so any argument that begins with "-v" switches this
      // on.
      if (arg[1] == 'v') {
        verbose = true;
      } else if (std::strcmp(arg, "-bexo") == 0) {
        if (!has_next) return usageError(out);
        int32_t fmt = readDecimal(argv[++i]);
        // Text without digits reads as 0 and therefore passes as format 0.
        if (fmt < 0 || fmt > 5) return usageError(out);
        Common::bexo = fmt;
      } else if (std::strcmp(arg, "-nprep") == 0) {
        Common::preprocess = false;
      } else if (std::strcmp(arg, "-iscas") == 0) {
        state.iscas = true;
        // Standing last, it leaves no output name, and the run then cannot
        // open its file.
        state.has_output_name = has_next;
        // The next argument is taken as the name whatever it looks like, even when it starts with
        // a dash.
        state.output_name = has_next ? argv[++i] : "";
      } else if (std::strcmp(arg, "-test") == 0) {
        // Must be tested before the branch below, which accepts any argument beginning with "-t"
        // and would swallow the following argument as a time limit.
        state.test = true;
      } else if (arg[1] == 't') {
        if (!has_next) return usageError(out);
        state.time_limit = readDecimal(argv[++i]);
      } else if (std::strcmp(arg, "-larify") == 0) {
        Common::larify = true;
      } else if (std::strcmp(arg, "-silent") == 0) {
        silent = true;
      } else if (std::strcmp(arg, "-phase") == 0) {
        Common::phase = true;
        // The word after "-phase" is optional: anything other than these two is left for the next
        // turn of the loop, and phase_exist keeps its value.
        if (has_next && std::strcmp(argv[i + 1], "exist") == 0) {
          Common::phase_exist = true;
          ++i;
        } else if (has_next && std::strcmp(argv[i + 1], "univ") == 0) {
          Common::phase_exist = false;
          ++i;
        }
      } else if (std::strcmp(arg, "-proof") == 0) {
        Common::do_proof = true;
        // Two more arguments are needed: with "-proof" at index 1, argc must be at least 4.
        if (i + 2 >= argc) return usageError(out);
        state.has_output_name = true;
        state.output_name = argv[++i];
        state.proof_name = argv[++i];
      } else {
        err << "Unknown parameter " << arg << '\n';
        err.flush();
        return false;
      }
    } else if (!state.has_file_name) {
      state.has_file_name = true;
      state.file_name = arg;
    } else {
      // The first argument without a dash is the file name and the second the timeout; a third
      // ends here.
      if (state.positional_timeout) return usageError(out);
      int32_t limit = readDecimal(arg);
      // Also rejects text without digits, which reads as 0.
      if (limit < 1) {
        err << "Invalid timeout: " << arg << '\n';
        err.flush();
        return false;
      }
      state.time_limit = limit;
      state.positional_timeout = true;
    }
  }
  return true;
}
