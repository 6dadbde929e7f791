// Shared harness of the solver's fuzz targets: quiet streams, the process-wide
// state reset per input, and the bounded run of one read, preprocessing and
// search.
#ifndef QBF_FUZZ_SUPPORT_H
#define QBF_FUZZ_SUPPORT_H

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

class Circuit;

// What one bounded run came to.
enum class RunResult { ReadFailed, True, False, TimedOut };

// Settings that a run varies; everything else is reset to the program's
// defaults before each input.
struct RunSettings {
  bool preprocess = true;
  bool larify = false;
  bool phase_exist = true;
};

// Throws standard output and the error stream away, so that the readers'
// messages do not flood the fuzzer's log. Sanitizer reports go to fd 2
// directly and stay visible.
void silenceStreams();

// Made first for every input and living while it runs: the input may use
// kInputSeconds of processor time, past which the process aborts (a finding,
// the input kept as a crash). libFuzzer's own -timeout counts elapsed time,
// which a busy machine stretches; run.sh sets it to minutes, a backstop only.
constexpr int kInputSeconds = 10;
class InputClock {
 public:
  InputClock();
  ~InputClock();
  InputClock(const InputClock&) = delete;
  InputClock& operator=(const InputClock&) = delete;
};

// Resets the settings and counters, creates the node memory, runs `read` on a
// fresh Circuit and, when it leaves the formula undecided, preprocesses it,
// writes it in ISCAS form and searches it. The time check throws after one
// second of processor time (Common::timeout 0); the time-out ends the run.
// Node memory is released before it returns.
RunResult boundedRun(const RunSettings& settings, const std::function<bool(Circuit&)>& read);

// Settings picked from the input's bytes, so that a run is reproducible from
// its input alone while the corpus covers every combination.
RunSettings settingsFor(const uint8_t* data, size_t size);

// Two verdicts of one formula must agree; a time-out or read failure on
// either side proves nothing. Aborts (a finding) when they differ.
void expectSameVerdict(RunResult a, RunResult b, const char* what);

// Checks a verdict of the bexo text against the brute-force evaluator of the
// test support, where that evaluator reads the text within a small step budget
// and every variable stands on one quantifier line only (the solver keeps one
// input per variable, the evaluator the innermost binding). Aborts when they
// differ.
void expectTruthOf(const std::string& bexoText, RunResult r, const char* what);

#endif
