/*
 * Runs a formula through reading, preprocessing, writing and search, and aborts the process when
 * verdicts contradict each other. The program's state sits in static fields of Common and
 * LearnedSet and in the node memory, so boundedRun sets it up first and clears it at the end; runs
 * must follow one another, not overlap. An InputClock held around a whole input limits its
 * processor time, apart from the time check inside a run, which ends the run by throwing. The
 * expect functions compare only True and False and let the other results pass.
 */
#include "FuzzSupport.h"

#include <signal.h>
#include <time.h>
#include <unistd.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <sstream>
#include <streambuf>
#include <unordered_set>

#include "BexoEval.h"
#include "Circuit.h"
#include "Common.h"
#include "LearningDB.h"
#include "NodeFactory.h"
#include "ProcessorTime.h"
#include "Solver.h"

namespace {
class NullBuffer : public std::streambuf {
 protected:
  // Returning eof would tell the stream that the write failed, so not_eof maps that one value to
  // another.
  int overflow(int c) override { return traits_type::not_eof(c); }
  std::streamsize xsputn(const char*, std::streamsize n) override { return n; }
};

void resetState(const RunSettings& s) {
  Common::value = 3;
  Common::preprocess = s.preprocess;
  Common::larify = s.larify;
  Common::phase = true;
  Common::phase_exist = s.phase_exist;
  Common::timeout = 0;
  // The time check measures from here, so reading counts towards the limit as well.
  Common::start_time = Common::processorTicks();
  Common::tmp = 0;
  Common::do_proof = false;
  Common::backtracks = 0;
  LearnedSet::freeId = 1;
  verbose = false;
  silent = true;
}

// Called as a signal handler, hence write and abort, which are async-signal-safe, rather than
// stdio or streams.
void inputTooSlow(int) {
  const char msg[] = "an input used more than its processor time (FuzzSupport.h kInputSeconds)\n";
  ssize_t ignored = write(2, msg, sizeof msg - 1);
  (void)ignored;
  std::abort();
}

// One timer on the processor clock of the fuzzing thread, set per input.
timer_t* inputTimer() {
  static timer_t timer;
  // Runs once, on the first call. If it fails, later calls give null too and the inputs run
  // without this limit.
  static bool made = makeThreadProcessorTimer(inputTooSlow, timer);
  return made ? &timer : nullptr;
}
}  // namespace

InputClock::InputClock() {
  itimerspec when{};
  when.it_value.tv_sec = kInputSeconds;
  if (timer_t* t = inputTimer()) timer_settime(*t, 0, &when, nullptr);
}

InputClock::~InputClock() {
  // An all-zero time disarms the timer, so nothing fires between inputs.
  itimerspec off{};
  if (timer_t* t = inputTimer()) timer_settime(*t, 0, &off, nullptr);
}

void silenceStreams() {
  static NullBuffer null;
  std::cout.rdbuf(&null);
  std::cerr.rdbuf(&null);
}

RunResult boundedRun(const RunSettings& settings, const std::function<bool(Circuit&)>& read) {
  resetState(settings);
  RunResult result = RunResult::ReadFailed;
  initNodeFactory();
  try {
    // Declared inside the try block so that it is destroyed before deleteAllNodes runs, also when
    // the time check throws.
    Circuit circuit;
    if (read(circuit)) {
      Common::checkTime();
      // 3 means undecided. Reading may already settle the formula, and then the search is skipped
      // and 1 stands for true.
      if (Common::value == 3) {
        circuit.preprocess();
        Common::checkTime();
        std::ostringstream iscas;
        circuit.printIscas(iscas);
        Solver solver(&circuit, false);
        result = solver.solve() ? RunResult::True : RunResult::False;
        solver.printStats();
      } else {
        result = Common::value == 1 ? RunResult::True : RunResult::False;
      }
    }
  } catch (int e) {
    if (e != -1) {
      std::fprintf(stderr, "unexpected exception object %d\n", e);
      std::abort();
    }
    result = RunResult::TimedOut;
  }
  deleteAllNodes();
  Common::value = 3;
  Common::bexo = 1;
  return result;
}

RunSettings settingsFor(const uint8_t* data, size_t size) {
  unsigned h = 0;
  // A single byte 6 (binary 110) gives preprocess true, larify true and phase_exist false. Empty
  // input leaves h at 0, which yields the defaults of RunSettings.
  for (size_t i = 0; i < size; ++i) h = h * 31 + data[i];
  RunSettings s;
  s.preprocess = (h & 1) == 0;
  s.larify = (h & 2) != 0;
  s.phase_exist = (h & 4) == 0;
  return s;
}

void expectSameVerdict(RunResult a, RunResult b, const char* what) {
  bool decided = (a == RunResult::True || a == RunResult::False) &&
                 (b == RunResult::True || b == RunResult::False);
  if (decided && a != b) {
    std::fprintf(stderr, "verdicts differ: %s (%s against %s)\n", what,
                 a == RunResult::True ? "true" : "false", b == RunResult::True ? "true" : "false");
    std::abort();
  }
}

namespace {
// After the header, an "a" or "e" can only open a quantifier line of a text
// that the evaluator accepts; collect the numbers that follow each.
bool singlyDeclared(const std::string& text) {
  size_t i = text.find("QBF");
  if (i == std::string::npos) return false;
  std::unordered_set<long> seen;
  for (i += 3; i < text.size(); ++i) {
    if (text[i] != 'a' && text[i] != 'e') continue;
    ++i;
    while (i < text.size()) {
      while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i]))) ++i;
      if (i == text.size() || !std::isdigit(static_cast<unsigned char>(text[i]))) break;
      long n = 0;
      while (i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])) && n < 1000000000)
        n = n * 10 + (text[i++] - '0');
      if (!seen.insert(n).second) return false;
    }
    // The number loop stopped on a character that may itself be an "a" or "e"; stepping back lets
    // the loop's ++i land on it again.
    --i;
  }
  return true;
}
}  // namespace

void expectTruthOf(const std::string& bexoText, RunResult r, const char* what) {
  if (r != RunResult::True && r != RunResult::False) return;
  if (!singlyDeclared(bexoText)) return;
  BexoEvalResult truth = evalBexo(bexoText, 2000000);
  // A text that the evaluator rejects, or that needs more than the step budget, leaves nothing to
  // compare with.
  if (!truth.ok) return;
  if (truth.value != (r == RunResult::True)) {
    std::fprintf(stderr, "wrong verdict: %s (solver %s, evaluator %s)\n", what,
                 r == RunResult::True ? "true" : "false", truth.value ? "true" : "false");
    std::abort();
  }
}
