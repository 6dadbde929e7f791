// ISCAS gate lists: the reader, then preprocessing, the writer and a bounded
// search; the verdict must not depend on the preprocessing settings.
#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>

#include "FuzzSupport.h"
#include "Parser.h"

namespace {
RunResult readIscas(const std::string& text, const RunSettings& settings) {
  return boundedRun(settings, [&](Circuit& circuit) {
    std::istringstream in(text);
    Parser parser(in);
    return parse(parser, circuit);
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
  RunResult plain = readIscas(text, RunSettings());
  if (plain == RunResult::True || plain == RunResult::False)
    expectSameVerdict(plain, readIscas(text, settingsFor(data, size)), "ISCAS, other settings");
  return 0;
}
