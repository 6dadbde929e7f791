// The encoder's run on one line (reader, translation, writer); a complete
// output must be a bexo text that the solver's reader accepts and decides as
// the brute-force evaluator does.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>

#include "FuzzSupport.h"
#include "Main.h"
#include "MurelParser.h"
#include "Parser.h"

namespace {
// Each equivalence and conditional may double the unfolding that the
// translation works on; beyond this many the input is only read, so that
// the expected exponential growth is not reported as a hang.
const long MAX_DOUBLINGS = 14;
}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  silenceStreams();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  InputClock clock;
  std::string input(reinterpret_cast<const char*>(data), size);
  std::string line = input.substr(0, input.find('\n'));
  if (std::count(line.begin(), line.end(), '=') + std::count(line.begin(), line.end(), '?') >
      MAX_DOUBLINGS) {
    parseFormulaFromMurel("", line);
    return 0;
  }
  std::istringstream in(input);
  std::ostringstream out, err;
  int status = runEncoder(in, out, err);
  if (status != 0 && status != 1) __builtin_trap();
  if (status == 1 && err.str().empty()) __builtin_trap();  // a failure without a message
  if (status != 0) return 0;
  std::string text = out.str();
  // A constant matrix is written as a line that the reader does not take.
  size_t third = text.find('\n', text.find('\n') + 1) + 1;
  if (text.compare(third, 2, "0\n") == 0 || text.compare(third, 2, "1\n") == 0) return 0;
  std::string bexoText = text;
  RunResult r = boundedRun(RunSettings(), [&](Circuit& circuit) {
    std::istringstream bexo(bexoText);
    return parse_bexo1(bexo, circuit);
  });
  if (r == RunResult::ReadFailed) __builtin_trap();  // the solver must read what the encoder writes
  expectTruthOf(bexoText, r, "encoder output");
  return 0;
}
