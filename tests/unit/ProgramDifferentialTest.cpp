// The built solver program against independent oracles: random circuits
// written as ISCAS text against the brute-force evaluator, circuits that
// share gates heavily against it and the proof checker, the circuit that
// "-iscas" writes read back (also from bexo and QDIMACS input, with its
// "-proof" trace checked), random QDIMACS against depqbf, and options that
// must not change a verdict. Processes run several at a time.
//
// QBF_RANDOM_SEEDS sets the number of seeds for a longer run.
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <initializer_list>
#include <map>
#include <random>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "BexoGen.h"
#include "BruteForce.h"
#include "ProcessorTime.h"
#include "ProofChecker.h"
#include "QdimacsGen.h"
#include "RandomCircuit.h"
#include "ScratchDir.h"
#include "SharingCircuit.h"
#include "TestPaths.h"
#include "TestScale.h"

extern char** environ;

namespace {

// One process: program and arguments; after the run its exit status (or
// 1000 + the signal that ended it), its error stream, the processor time
// it took, and whether the elapsed-time backstop killed it.
struct Process {
  Process() = default;
  explicit Process(std::vector<std::string> a) : argv(std::move(a)) {}
  std::vector<std::string> argv;
  int status = -1;
  std::string err;
  double cpuSeconds = 0;
  bool stalled = false;
};

const int kSignalled = 1000;

void writeWhole(const std::string& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << text;
}

// Runs every process (found on PATH unless named with a path), one per
// usable processor at a time (at most 8), with standard input and output on
// /dev/null and the error stream in a file of `dir`. A process may use
// `killAfter` seconds of processor time (a minute unless told): the kernel
// ends it past them (SIGXCPU, then SIGKILL), however busy the machine. Only
// one that blocks without using the processor meets the elapsed-time
// backstop of several minutes, which kills it and marks it stalled.
// posix_spawn, not fork: copying the page tables of a sanitized test process
// would cost more than the runs themselves.
void runAll(std::vector<Process>& procs, const ScratchDir& dir, int killAfter = 60) {
  struct Running {
    size_t index;
    std::chrono::steady_clock::time_point deadline;
  };
  std::map<pid_t, Running> running;
  const int atOnce = programsAtOnce();
  size_t next = 0;
  auto errPath = [&](size_t i) { return dir.file("err" + std::to_string(i)); };
  while (next < procs.size() || !running.empty()) {
    while (next < procs.size() && static_cast<int>(running.size()) < atOnce) {
      std::vector<char*> argv;
      for (std::string& a : procs[next].argv) argv.push_back(&a[0]);
      argv.push_back(nullptr);
      std::string err = errPath(next);
      posix_spawn_file_actions_t actions;
      posix_spawn_file_actions_init(&actions);
      posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
      posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
      posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      pid_t pid = 0;
      int rc = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
      posix_spawn_file_actions_destroy(&actions);
      if (rc != 0) {
        procs[next].status = -1;
        procs[next].err = std::string("cannot start: ") + std::strerror(rc);
        ++next;
        continue;
      }
      limitProcessorTime(pid, killAfter);
      running[pid] = {next++, std::chrono::steady_clock::now() +
                                  std::chrono::seconds(elapsedBackstopSeconds(killAfter))};
    }
    int status = 0;
    rusage usage{};
    pid_t pid = wait4(-1, &status, WNOHANG, &usage);
    if (pid < 0) break;
    if (pid == 0) {
      auto now = std::chrono::steady_clock::now();
      for (auto& r : running)
        if (now > r.second.deadline && !procs[r.second.index].stalled) {
          procs[r.second.index].stalled = true;
          kill(r.first, SIGKILL);
        }
      std::this_thread::sleep_for(std::chrono::microseconds(200));
      continue;
    }
    auto it = running.find(pid);
    if (it == running.end()) continue;
    Process& p = procs[it->second.index];
    p.status = WIFEXITED(status) ? WEXITSTATUS(status)
                                 : WIFSIGNALED(status) ? kSignalled + WTERMSIG(status) : -1;
    p.err = readWholeFile(errPath(it->second.index));
    p.cpuSeconds = processorSeconds(usage);
    std::remove(errPath(it->second.index).c_str());
    running.erase(it);
  }
}

// While it lives, no file may grow beyond `bytes`, in this process and in
// those it starts: a write beyond ends them by SIGXFSZ.
class FileSizeLimit {
 public:
  explicit FileSizeLimit(rlim_t bytes) {
    getrlimit(RLIMIT_FSIZE, &saved_);
    rlimit lower = saved_;
    lower.rlim_cur = std::min(bytes, saved_.rlim_max);
    setrlimit(RLIMIT_FSIZE, &lower);
  }
  ~FileSizeLimit() { setrlimit(RLIMIT_FSIZE, &saved_); }

 private:
  rlimit saved_;
};

std::vector<std::string> solverArgs(std::initializer_list<std::string> args) {
  std::vector<std::string> v{SOLVER_PROGRAM};
  v.insert(v.end(), args);
  return v;
}

std::string commandLine(const Process& p) {
  std::string s;
  for (const std::string& a : p.argv) s += (s.empty() ? "" : " ") + a;
  return s;
}

std::string verdictName(int status) {
  switch (status) {
    case 10: return "true (10)";
    case 20: return "false (20)";
    default:
      if (status > kSignalled) return "signal " + std::to_string(status - kSignalled);
      return "status " + std::to_string(status);
  }
}

// Collects disagreements and reports the first few in full.
class Disagreements {
 public:
  void add(const std::string& what) {
    if (++count_ <= 6) ADD_FAILURE() << what;
  }
  int count() const { return count_; }

 private:
  int count_ = 0;
};

// ---------------------------------------------------------------- ISCAS text

class TextRng {
 public:
  explicit TextRng(uint32_t seed) : gen_(seed * 747796405u + 2891336453u) {}
  int below(int n) { return static_cast<int>(gen_() % static_cast<uint32_t>(n)); }
  bool chance(int percent) { return below(100) < percent; }

 private:
  std::mt19937 gen_;
};

// A spelling of `word` in mixed case: the reader folds letters to upper case.
std::string anyCase(const std::string& word, TextRng& rng) {
  int style = rng.below(4);
  std::string s = word;
  for (char& c : s) {
    bool upper = style == 0 ? true : style == 1 ? false : rng.chance(50);
    if (c >= 'a' && c <= 'z' && upper) c = static_cast<char>(c - 'a' + 'A');
    if (c >= 'A' && c <= 'Z' && !upper) c = static_cast<char>(c - 'A' + 'a');
  }
  return s;
}

// Text between two tokens: nothing, white space or a comment. Every token
// pair of the format has a one-character token on one side, so nothing at
// all always separates.
std::string gap(TextRng& rng, bool oneLine) {
  static const char* const kGaps[] = {"", "", " ", "  ", "\t", "\n", "\r\n", " \n ", "\f", "\v"};
  static const char* const kComments[] = {"# ( , ) = exists\n", "#\n", "#output(x)\n"};
  if (!oneLine && rng.chance(4)) return kComments[rng.below(3)];
  int n = oneLine ? 5 : 10;
  return kGaps[rng.below(n)];
}

std::string list(const std::vector<std::string>& names, TextRng& rng, bool oneLine) {
  std::string s = "(" + gap(rng, oneLine);
  for (size_t i = 0; i < names.size(); ++i) {
    if (i > 0) s += gap(rng, oneLine) + "," + gap(rng, oneLine);
    s += anyCase(names[i], rng);
  }
  return s + gap(rng, oneLine) + ")";
}

// The circuit as ISCAS text: names and keywords in mixed case, gate
// definitions and outputs at random places among the quantifier statements,
// blocks split into several statements of their kind (an empty one is a
// statement without names), a redundant INPUT statement now and then, any
// layout, comments.
std::string iscasText(const QbfDescription& d, uint32_t seed) {
  TextRng rng(seed);
  bool oneLine = rng.chance(15);
  std::vector<std::string> quantifiers;  // in prefix order
  for (const QbfDescription::Block& b : d.prefix) {
    const char* kw = b.kind == QbfDescription::kExists ? "exists" : "forall";
    if (b.vars.empty()) quantifiers.push_back(anyCase(kw, rng) + gap(rng, oneLine) + list({}, rng, oneLine));
    size_t start = 0;
    while (start < b.vars.size()) {
      size_t len = rng.chance(70) ? b.vars.size() - start : 1 + rng.below(static_cast<int>(b.vars.size() - start));
      std::vector<std::string> part(b.vars.begin() + start, b.vars.begin() + start + len);
      quantifiers.push_back(anyCase(kw, rng) + gap(rng, oneLine) + list(part, rng, oneLine));
      start += len;
    }
  }
  std::vector<std::string> others;
  for (const QbfDescription::Gate& g : d.gates) {
    const char* type = g.kind == QbfDescription::kAnd ? "and" : g.kind == QbfDescription::kOr ? "or" : "not";
    others.push_back(anyCase(g.name, rng) + gap(rng, oneLine) + "=" + gap(rng, oneLine) + anyCase(type, rng) +
                     gap(rng, oneLine) + list(g.children, rng, oneLine));
  }
  size_t start = 0;
  while (start < d.outputs.size()) {
    size_t len = rng.chance(50) ? d.outputs.size() - start : 1;
    std::vector<std::string> part(d.outputs.begin() + start, d.outputs.begin() + start + len);
    others.push_back(anyCase("output", rng) + gap(rng, oneLine) + list(part, rng, oneLine));
    start += len;
  }
  if (rng.chance(25)) {
    std::vector<std::string> some;
    for (const QbfDescription::Block& b : d.prefix)
      for (const std::string& v : b.vars)
        if (rng.chance(50)) some.push_back(v);
    if (!some.empty()) others.push_back(anyCase("input", rng) + gap(rng, oneLine) + list(some, rng, oneLine));
  }
  std::shuffle(others.begin(), others.end(), std::mt19937(seed));

  // Merge: the quantifier statements keep their order, the others go
  // anywhere. Others between two statements of one block do not split it.
  std::vector<std::string> statements;
  size_t qi = 0, oi = 0;
  while (qi < quantifiers.size() || oi < others.size()) {
    bool takeQ = oi == others.size() || (qi < quantifiers.size() && rng.chance(40));
    statements.push_back(takeQ ? quantifiers[qi++] : others[oi++]);
  }
  // Statements after all others that leave the formula as it is: a second
  // definition of a gate and an INPUT statement naming a gate (the first
  // statement of a name makes its node), and an innermost block of a
  // variable that the formula does not use.
  if (rng.chance(15)) {
    const QbfDescription::Gate& g = d.gates[rng.below(static_cast<int>(d.gates.size()))];
    const QbfDescription::Gate& other = d.gates[rng.below(static_cast<int>(d.gates.size()))];
    statements.push_back(anyCase(g.name, rng) + "=" + (other.kind == QbfDescription::kNot ? "not" : "or") +
                         list(other.children, rng, oneLine));
  }
  if (rng.chance(10)) statements.push_back("input" + list({d.gates[0].name}, rng, oneLine));
  if (rng.chance(10)) {
    bool lastExists = d.prefix.back().kind == QbfDescription::kExists;
    statements.push_back(std::string(lastExists ? "forall" : "exists") + list({"unused"}, rng, oneLine));
  }

  std::string text = rng.chance(20) ? "# random circuit " + std::to_string(seed) + "\n" : "";
  for (const std::string& s : statements) {
    text += s;
    text += oneLine ? gap(rng, true) : (rng.chance(80) ? "\n" : gap(rng, false));
  }
  if (rng.chance(10)) text += "# last line without a line feed";
  return text;
}

int expectedStatus(const QbfDescription& d) { return bruteForceEvaluate(d) ? 10 : 20; }

// ---------------------------------------------------------------- tests

TEST(ProgramDifferential, IscasCircuitsAgreeWithBruteForceUnderEveryOption) {
  ScratchDir dir("progdiff");
  ASSERT_TRUE(dir.ok());
  const int seeds = randomSeedCount(300);

  // Per seed: plain, "-nprep", "-larify", both, and "-iscas" (with and
  // without preprocessing) whose text is then solved again.
  const std::vector<std::vector<std::string>> variants = {
      {}, {"-nprep"}, {"-larify"}, {"-nprep", "-larify"}, {"-phase", "univ", "-larify"}};
  std::vector<Process> procs;
  std::vector<int> expected;
  std::vector<std::string> inputs;
  for (int seed = 0; seed < seeds; ++seed) {
    QbfDescription d = randomCircuit(static_cast<uint32_t>(seed));
    expected.push_back(expectedStatus(d));
    std::string in = dir.file("c" + std::to_string(seed) + ".iscas");
    inputs.push_back(in);
    writeWhole(in, iscasText(d, static_cast<uint32_t>(seed)));
    for (const std::vector<std::string>& v : variants) {
      Process p;
      p.argv = solverArgs({"-silent", "-bexo", "0"});
      p.argv.insert(p.argv.end(), v.begin(), v.end());
      p.argv.push_back(in);
      procs.push_back(p);
    }
    procs.push_back(Process(solverArgs({"-silent", "-bexo", "0", "-iscas", in + ".out", in})));
    procs.push_back(Process(solverArgs({"-silent", "-nprep", "-bexo", "0", "-iscas", in + ".nprep", in})));
  }
  runAll(procs, dir);

  Disagreements bad;
  const size_t perSeed = variants.size() + 2;
  std::vector<Process> again;
  std::vector<int> againSeed;
  for (int seed = 0; seed < seeds; ++seed) {
    const std::string& in = inputs[seed];
    for (size_t k = 0; k < perSeed; ++k) {
      const Process& p = procs[seed * perSeed + k];
      bool writes = k >= variants.size();
      int want = writes ? 0 : expected[seed];
      if (p.status != want || !p.err.empty())
        bad.add(commandLine(p) + "\ngave " + verdictName(p.status) + ", expected " + verdictName(want) +
                "\nerror stream: " + p.err + "\ninput:\n" + readWholeFile(in));
    }
    for (const char* suffix : {".out", ".nprep"}) {
      again.push_back(Process(solverArgs({"-silent", "-bexo", "0", in + suffix})));
      againSeed.push_back(seed);
    }
  }
  runAll(again, dir);
  for (size_t i = 0; i < again.size(); ++i) {
    const Process& p = again[i];
    int seed = againSeed[i];
    if (p.status != expected[seed] || !p.err.empty())
      bad.add("the written ISCAS text read back: " + commandLine(p) + "\ngave " + verdictName(p.status) +
              ", expected " + verdictName(expected[seed]) + "\nerror stream: " + p.err + "\nwritten text:\n" +
              readWholeFile(p.argv.back()) + "\ninput:\n" + readWholeFile(inputs[seed]));
  }
  if (bad.count() > 0) {
    dir.keep();
    ADD_FAILURE() << bad.count() << " disagreements; files kept in " << dir.path();
  }
}

// The runs of circuits that share gates heavily. Circuits this small take
// milliseconds: a run that stops on a signal (an assertion's SIGABRT) or is
// still running when its processor-time limit ends it (the limit of "-t"
// ignored) disagrees as much as a wrong verdict, and so does a trace beyond
// kTraceBytes (the search running away, filling the disk meanwhile). A
// circuit of thousands of gates may time out, but not late. A small one may
// too, rarely: the analysis spells out a gate shared by many reasons again
// inside each of them, which on a few of these circuits (seed 9421 under
// "-nprep") grows without end; "-t" has to end it in time, and the test
// counts such runs.
const rlim_t kTraceBytes = 256 << 20;
const size_t kLargeCircuit = 1000;  // gates

struct SharingExpectation {
  int verdict;      // 10 or 20
  int timeLimit;    // the value of "-t"
  int killAfter;    // seconds of processor time before the run is ended
  bool large;       // a circuit of thousands of gates
};

// What went wrong in the run `p`, or nothing. With the files of "-proof",
// the checker replays the trace of a verdict or a time-out, which is then
// removed (traces may be large). A run may use the second past its limit
// that "-t" grants and two more, for the polls between preprocessing passes.
std::string sharingFault(const Process& p, const SharingExpectation& e, const std::string& problem = "",
                         const std::string& trace = "") {
  std::string fault;
  if (p.stalled) {
    fault = "stalled: killed by the elapsed-time backstop";
  } else if (p.status == kSignalled + SIGXCPU || p.status == kSignalled + SIGKILL) {
    fault = "still running after " + std::to_string(e.killAfter) + " s of processor time";
  } else if (p.status == kSignalled + SIGXFSZ) {
    fault = "a trace beyond " + std::to_string(kTraceBytes >> 20) + " MB";
  } else if (CHECK_TIME_BOUNDS && p.cpuSeconds > e.timeLimit + 3) {
    char took[64];
    std::snprintf(took, sizeof took, " after %.1f s of processor time", p.cpuSeconds);
    fault = verdictName(p.status) + took;
  } else if ((p.status != e.verdict && p.status != 30) || !p.err.empty()) {
    fault = "gave " + verdictName(p.status) + ", expected " + verdictName(e.verdict);
    if (!p.err.empty()) fault += ", error stream: " + p.err.substr(0, p.err.find('\n'));
  } else if (!trace.empty()) {
    std::string error;
    if (!checkProofFiles(problem, trace, p.status, &error)) return "the proof checker rejects the trace: " + error;
  }
  if (!trace.empty()) std::remove(trace.c_str());
  return fault;
}

// Circuits that share gates heavily (SharingCircuit.h) under the default
// settings, "-nprep" and "-larify", against brute force; every seed also
// runs with "-proof" (every other one under the default settings, the rest
// under "-nprep" or "-larify" in turn), and the checker replays the trace.
// The sanitized build, which checks no time bounds, leaves out the circuits
// of thousands of gates. The failure message ends with every seed that
// disagreed.
TEST(ProgramDifferential, SharingCircuitsAgreeWithBruteForce) {
  ScratchDir dir("progdiff");
  ASSERT_TRUE(dir.ok());
#ifdef QBF_SANITIZED_BUILD
  const int seeds = randomSeedCount(500);
#else
  const int seeds = randomSeedCount(1000);
#endif
  const int kTimeLimit = 2, kKillAfter = 10;
  const std::vector<std::vector<std::string>> variants = {{}, {"-nprep"}, {"-larify"}};
  std::vector<Process> procs;
  std::vector<int> procSeed;
  std::vector<SharingExpectation> expected;
  std::vector<std::string> inputs, procOptions;
  int truths = 0, large = 0;
  for (int seed = 0; seed < seeds; ++seed) {
    QbfDescription d = sharingCircuit(static_cast<uint32_t>(seed));
    std::string in = dir.file("s" + std::to_string(seed) + ".iscas");
    inputs.push_back(in);
    const bool isLarge = d.gates.size() > kLargeCircuit;
    large += isLarge;
    expected.push_back({0, kTimeLimit, kKillAfter, isLarge});
    if (isLarge && !CHECK_TIME_BOUNDS) continue;
    expected.back().verdict = expectedStatus(d);
    truths += expected.back().verdict == 10;
    writeWhole(in, iscasText(d, static_cast<uint32_t>(seed)));
    for (size_t k = 0; k <= variants.size(); ++k) {
      bool proof = k == variants.size();
      const std::vector<std::string>& v = variants[proof ? (seed % 2 ? 1 + seed / 2 % 2 : 0) : k];
      Process p(solverArgs({"-silent", "-bexo", "0", "-t", std::to_string(kTimeLimit)}));
      p.argv.insert(p.argv.end(), v.begin(), v.end());
      if (proof) p.argv.insert(p.argv.end(), {"-proof", in + ".problem", in + ".proof"});
      p.argv.push_back(in);
      procs.push_back(p);
      procSeed.push_back(seed);
      std::string options = v.empty() ? "default" : v[0];
      procOptions.push_back(proof ? options + " -proof" : options);
    }
  }
  {
    FileSizeLimit limit(kTraceBytes);
    runAll(procs, dir, kKillAfter);
  }

  Disagreements bad;
  std::map<int, std::string> failed;  // seed: what its runs did
  int smallTimeOuts = 0;
  for (size_t i = 0; i < procs.size(); ++i) {
    const Process& p = procs[i];
    const int seed = procSeed[i];
    const bool proof = p.argv[p.argv.size() - 4] == "-proof";
    std::string fault = proof ? sharingFault(p, expected[seed], inputs[seed] + ".problem", inputs[seed] + ".proof")
                              : sharingFault(p, expected[seed]);
    if (fault.empty()) {
      smallTimeOuts += p.status == 30 && !expected[seed].large;
      continue;
    }
    bad.add(commandLine(p) + "\n" + fault + "\ninput:\n" + readWholeFile(inputs[seed]));
    std::string& line = failed[seed];
    line += (line.empty() ? "" : "; ") + procOptions[i] + ": " + fault;
  }
  if (bad.count() > 0) {
    dir.keep();
    std::string seedList;
    for (const auto& f : failed) seedList += "\n  seed " + std::to_string(f.first) + ": " + f.second;
    ADD_FAILURE() << bad.count() << " disagreements; files kept in " << dir.path() << "\nseeds that disagree:"
                  << seedList;
  }
  // Both verdicts occur, and so do the circuits of thousands of gates.
  EXPECT_GT(truths, seeds / 5);
  EXPECT_LT(truths, seeds - seeds / 5);
  EXPECT_GE(large, seeds / 500);
  EXPECT_LE(smallTimeOuts, 1 + seeds / 1000) << "small circuits that timed out";
}

// The sharing fixtures of tests/data/regress/ (circuits of those shapes that
// once stopped on an assertion, ran on past "-t" or had their sound trace
// refused by the checker) with "-proof" under the default settings, "-nprep"
// and "-larify": the verdict, and a trace that the checker accepts.
TEST(ProgramDifferential, SharingFixturesWriteTracesTheCheckerAccepts) {
  ScratchDir dir("progdiff");
  ASSERT_TRUE(dir.ok());
  const int kTimeLimit = 5, kKillAfter = 20;
  const std::vector<std::pair<std::string, int>> fixtures = {
      {"sharing_assert_default", 10}, {"sharing_assert_larify", 10},   {"sharing_assert_nprep", 10},
      {"sharing_runaway_nprep", 10},  {"sharing_runaway_nprep_2", 10}, {"sharing_proof_rejected", 20}};
  const std::vector<std::string> variants = {"", "-nprep", "-larify"};
  std::vector<Process> procs;
  std::vector<SharingExpectation> expected;
  for (const auto& f : fixtures)
    for (const std::string& v : variants) {
      std::string stem = dir.file(f.first + v);
      Process p(solverArgs({"-silent", "-bexo", "0", "-t", std::to_string(kTimeLimit), "-proof", stem + ".problem",
                            stem + ".proof"}));
      if (!v.empty()) p.argv.push_back(v);
      p.argv.push_back(testDataDir() + "/regress/" + f.first + ".iscas");
      procs.push_back(p);
      expected.push_back({f.second, kTimeLimit, kKillAfter, false});
    }
  {
    FileSizeLimit limit(kTraceBytes);
    runAll(procs, dir, kKillAfter);
  }
  Disagreements bad;
  for (size_t i = 0; i < procs.size(); ++i) {
    const Process& p = procs[i];
    std::string fault = sharingFault(p, expected[i], p.argv[7], p.argv[8]);
    if (!fault.empty()) bad.add(commandLine(p) + "\n" + fault + "\nproblem:\n" + readWholeFile(p.argv[7]));
  }
  if (bad.count() > 0) {
    dir.keep();
    ADD_FAILURE() << bad.count() << " disagreements; files kept in " << dir.path();
  }
}

TEST(ProgramDifferential, QdimacsAgreesWithDepqbfUnderEveryOption) {
  if (!depqbfAvailable()) GTEST_SKIP() << "depqbf is not installed";
  ScratchDir dir("progdiff");
  ASSERT_TRUE(dir.ok());
  const int seeds = randomSeedCount(300);

  QdimacsGenOptions small;
  QdimacsGenOptions larger;
  larger.minVars = 12;
  larger.maxVars = 40;
  larger.minClauseLen = 2;
  larger.maxClauseLen = 4;
  larger.emptyClause = 1;

  const std::vector<std::vector<std::string>> variants = {
      {"-bexo", "2"},           {"-bexo", "4"},           {"-bexo", "2", "-nprep"},
      {"-bexo", "4", "-nprep"}, {"-bexo", "2", "-larify"}, {"-bexo", "4", "-nprep", "-larify"}};
  std::vector<Process> procs;
  std::vector<std::string> inputs;
  for (int seed = 0; seed < seeds; ++seed) {
    std::string in = dir.file("q" + std::to_string(seed) + ".qdimacs");
    inputs.push_back(in);
    writeWhole(in, generateQdimacs(static_cast<uint64_t>(seed) + 90000, seed % 3 == 2 ? larger : small));
    procs.push_back(Process({"depqbf", in}));
    for (const std::vector<std::string>& v : variants) {
      Process p;
      p.argv = solverArgs({"-silent"});
      p.argv.insert(p.argv.end(), v.begin(), v.end());
      p.argv.push_back(in);
      procs.push_back(p);
    }
  }
  runAll(procs, dir);

  Disagreements bad;
  const size_t perSeed = variants.size() + 1;
  for (int seed = 0; seed < seeds; ++seed) {
    const Process& oracle = procs[seed * perSeed];
    ASSERT_TRUE(oracle.status == 10 || oracle.status == 20)
        << "depqbf gave no verdict (" << oracle.status << ") on\n" << readWholeFile(inputs[seed]);
    for (size_t k = 1; k < perSeed; ++k) {
      const Process& p = procs[seed * perSeed + k];
      if (p.status != oracle.status || !p.err.empty())
        bad.add(commandLine(p) + "\ngave " + verdictName(p.status) + ", depqbf " + verdictName(oracle.status) +
                "\nerror stream: " + p.err + "\ninput:\n" + readWholeFile(inputs[seed]));
    }
  }
  if (bad.count() > 0) {
    dir.keep();
    ADD_FAILURE() << bad.count() << " disagreements; files kept in " << dir.path();
  }
}

// The circuits that the bexo reader builds, from bexo files (with empty
// quantifier lines among them) and from QDIMACS: the top gate is named
// "output", and "-iscas" and the problem file of "-proof" must read back.
// Per input: solved directly, "-iscas" with and without preprocessing (each
// text solved again with "-bexo 0"), and "-proof" (the trace replayed by the
// checker). A formula that the tree pre-solver decides writes no file.
TEST(ProgramDifferential, TextWrittenFromBexoAndQdimacsReadsBack) {
  ScratchDir dir("progdiff");
  ASSERT_TRUE(dir.ok());
  const int seeds = randomSeedCount(150);

  struct Input {
    std::string path;
    std::vector<std::string> format;  // the options that select it
    int truth;                        // 10 or 20 when known beforehand, else 0
  };
  std::vector<Input> inputs;
  for (int seed = 1; seed <= seeds; ++seed) {
    bool truth = false;
    std::string text = randomBexoFile(static_cast<unsigned>(seed) + 50000, &truth);
    inputs.push_back({dir.file("b" + std::to_string(seed) + ".bexo"), {}, truth ? 10 : 20});
    writeWhole(inputs.back().path, text);
  }
  QdimacsGenOptions larger;
  larger.minVars = 8;
  larger.maxVars = 30;
  for (int seed = 1; seed <= seeds; ++seed) {
    std::string format = seed % 2 ? "2" : "4";
    inputs.push_back({dir.file("q" + std::to_string(seed) + ".qdimacs"), {"-bexo", format}, 0});
    writeWhole(inputs.back().path,
               generateQdimacs(static_cast<uint64_t>(seed) + 70000, seed % 3 ? QdimacsGenOptions() : larger));
  }

  // direct, -iscas, -nprep -iscas, -proof (odd inputs without preprocessing)
  const size_t perInput = 4;
  std::vector<Process> procs;
  for (size_t i = 0; i < inputs.size(); ++i) {
    const Input& in = inputs[i];
    std::vector<std::vector<std::string>> runs = {
        {},
        {"-iscas", in.path + ".iscas"},
        {"-nprep", "-iscas", in.path + ".nprep.iscas"},
        {"-proof", in.path + ".problem", in.path + ".proof"}};
    if (i % 2) runs[3].insert(runs[3].begin(), "-nprep");
    for (const std::vector<std::string>& r : runs) {
      Process p(solverArgs({"-silent"}));
      p.argv.insert(p.argv.end(), in.format.begin(), in.format.end());
      p.argv.insert(p.argv.end(), r.begin(), r.end());
      p.argv.push_back(in.path);
      procs.push_back(p);
    }
  }
  runAll(procs, dir);

  Disagreements bad;
  auto exists = [](const std::string& path) { return std::ifstream(path).good(); };
  std::vector<Process> again;
  std::vector<size_t> againInput;
  int withEmptyBlock = 0, outputGate = 0, proofs = 0;
  for (size_t i = 0; i < inputs.size(); ++i) {
    const Input& in = inputs[i];
    const Process& direct = procs[i * perInput];
    const int verdict = direct.status;
    if ((verdict != 10 && verdict != 20) || !direct.err.empty() || (in.truth != 0 && verdict != in.truth)) {
      bad.add(commandLine(direct) + "\ngave " + verdictName(direct.status) +
              (in.truth ? ", expected " + verdictName(in.truth) : std::string()) + "\nerror stream: " + direct.err +
              "\ninput:\n" + readWholeFile(in.path));
      continue;
    }
    for (size_t k = 1; k < perInput; ++k) {
      const Process& p = procs[i * perInput + k];
      const std::string& file = k == 3 ? p.argv[p.argv.size() - 3] : p.argv[p.argv.size() - 2];
      // The tree pre-solver decides before any file is written.
      bool decided = p.status == verdict && !exists(file);
      bool wrote = k == 3 ? p.status == verdict && exists(file) : p.status == 0 && exists(file);
      if ((!decided && !wrote) || !p.err.empty()) {
        bad.add(commandLine(p) + "\ngave " + verdictName(p.status) + (exists(file) ? "" : ", no file ") + file +
                "\ndirectly " + verdictName(verdict) + "\nerror stream: " + p.err + "\ninput:\n" +
                readWholeFile(in.path));
        continue;
      }
      if (!wrote) continue;
      const std::string text = readWholeFile(file);
      if (text.find("(  )") != std::string::npos) ++withEmptyBlock;
      if (text.find("\noutput = ") != std::string::npos) ++outputGate;
      if (k == 3) {
        ++proofs;
        std::string error;
        if (!checkProofFiles(file, p.argv[p.argv.size() - 2], verdict, &error))
          bad.add(commandLine(p) + ": the proof checker rejects the trace: " + error + "\nproblem:\n" + text +
                  "\ninput:\n" + readWholeFile(in.path));
      }
      again.push_back(Process(solverArgs({"-silent", "-bexo", "0", file})));
      againInput.push_back(i);
    }
  }
  runAll(again, dir);
  for (size_t j = 0; j < again.size(); ++j) {
    const Process& p = again[j];
    const Input& in = inputs[againInput[j]];
    const int verdict = procs[againInput[j] * perInput].status;
    if (p.status != verdict || !p.err.empty())
      bad.add("the written ISCAS text read back: " + commandLine(p) + "\ngave " + verdictName(p.status) +
              ", directly " + verdictName(verdict) + "\nerror stream: " + p.err + "\nwritten text:\n" +
              readWholeFile(p.argv.back()) + "\ninput:\n" + readWholeFile(in.path));
  }
  if (bad.count() > 0) {
    dir.keep();
    ADD_FAILURE() << bad.count() << " disagreements; files kept in " << dir.path();
  }
  // The roads that matter are taken: texts with the top gate "output" and
  // with empty blocks, and traces.
  EXPECT_GT(outputGate, seeds);
  EXPECT_GT(withEmptyBlock, seeds / 10);
  EXPECT_GT(proofs, seeds / 2);
}

}  // namespace
