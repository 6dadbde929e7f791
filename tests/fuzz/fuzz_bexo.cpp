// bexo files: the reader with its tree pre-solver, then preprocessing, the
// writer and a bounded search; the verdict must match the brute-force
// evaluator and must not depend on the preprocessing settings.
#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>

#include "FuzzSupport.h"
#include "Parser.h"

namespace {
RunResult readBexo(const std::string& text, const RunSettings& settings) {
  return boundedRun(settings, [&](Circuit& circuit) {
    std::istringstream in(text);
    return parse_bexo1(in, circuit);
  });
}
}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  silenceStreams();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  InputClock clock;
  std::string text(reinterpret_cast<const char*>(data), size);
  RunResult plain = readBexo(text, RunSettings());
  if (plain != RunResult::True && plain != RunResult::False) return 0;
  expectTruthOf(text, plain, "bexo");
  expectSameVerdict(plain, readBexo(text, settingsFor(data, size)), "bexo, other settings");
  return 0;
}
