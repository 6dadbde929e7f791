// QDIMACS files through both conversions that are solved (format 4, as read,
// and 2, restructured), each read on by the bexo reader, preprocessed, written
// and searched with a bound; the two must agree with each other and with the
// brute-force evaluator of the naive text.
#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>

#include "Common.h"
#include "FuzzSupport.h"
#include "Parser.h"
#include "QdToBexo.h"

namespace {
RunResult readQdimacs(const std::string& text, int format, const RunSettings& settings,
                      std::string& bexoText) {
  return boundedRun(settings, [&](Circuit& circuit) {
    Common::bexo = format;
    std::istringstream in(text);
    QdToBexo converter;
    if (!converter.init(in)) return false;
    bexoText = converter.bexoText.str();
    return parse_bexo1(converter.bexoText, circuit);
  });
}
// The converter lists every variable the problem line declares, so a short
// input can claim a count whose honest, linear cost (seconds under the
// sanitizers) reads as a hang. Huge counts are covered by the robustness rows;
// here they are left out.
bool declaresHugeCount(const std::string& text) {
  size_t p = text.find("p cnf");
  if (p == std::string::npos) return false;
  p += 5;
  while (p < text.size() && (text[p] == ' ' || text[p] == '\t')) ++p;
  size_t digits = 0;
  long long count = 0;
  while (p < text.size() && text[p] >= '0' && text[p] <= '9' && digits < 12) {
    count = count * 10 + (text[p++] - '0');
    ++digits;
  }
  return count > 20000;
}
}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  silenceStreams();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  InputClock clock;
  std::string text(reinterpret_cast<const char*>(data), size);
  if (declaresHugeCount(text)) return 0;
  RunSettings settings = settingsFor(data, size);
  std::string naiveText, reworkedText;
  RunResult naive = readQdimacs(text, 4, settings, naiveText);
  expectTruthOf(naiveText, naive, "QDIMACS, format 4");
  RunResult reworked = readQdimacs(text, 2, settings, reworkedText);
  expectSameVerdict(naive, reworked, "QDIMACS, formats 4 and 2");
  return 0;
}
