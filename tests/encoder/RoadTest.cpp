// The whole road of random formulas: Murel text, encoder, bexo text, and
// the verdict, checked against brute force.  ENCODER_ROAD_SEEDS sets how
// many seeds run (default 3000).
#include <gtest/gtest.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "BexoCheck.h"
#include "EncoderRun.h"
#include "MurelGen.h"
#include "ProcessorTime.h"

// POSIX leaves it to the program to declare this variable; startSolver passes it on so that the
// solver inherits the environment.
extern char** environ;

namespace {

// Text that does not start with a number reads as 0, so no seed runs and the count check at the
// end of the first test fails.
uint64_t seedCount() {
  const char* s = std::getenv("ENCODER_ROAD_SEEDS");
  return s ? std::strtoull(s, nullptr, 10) : 3000;
}

// Including the seed lets a failing formula be generated again. Callers pass the encoder's error
// text as the last argument when there is no output to show.
std::string describe(uint64_t seed, const GeneratedFormula& g, const std::string& bexo) {
  return "seed " + std::to_string(seed) + ", formula " + g.text + " (brute force: " +
         (g.value ? "true" : "false") + ")\n" + bexo;
}

TEST(EncoderRoad, BexoTextHoldsTheFormulasValue) {
  const uint64_t seeds = seedCount();
  int trueCount = 0;
  for (uint64_t seed = 0; seed < seeds; ++seed) {
    const GeneratedFormula g = generateMurel(seed);
    const EncoderRun r = encode(g.text + "\n");
    ASSERT_EQ(r.status, 0) << describe(seed, g, r.err);
    ASSERT_EQ(r.err, "");
    const BexoCheck c = checkBexo(r.out);
    ASSERT_EQ(c.problem, "") << describe(seed, g, r.out);
    ASSERT_EQ(c.value, g.value) << describe(seed, g, r.out);
    trueCount += g.value;
  }
  // Both verdicts occur often enough to mean something.
  EXPECT_GT(trueCount, static_cast<int>(seeds / 5));
  // With 3000 seeds, between 601 and 2399 formulas must be true.
  EXPECT_LT(trueCount, static_cast<int>(seeds - seeds / 5));
}

// Starts the solver on a bexo file with its output discarded; -1 when it
// cannot be started.
pid_t startSolver(const std::string& file) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  std::string program = SOLVER_PROGRAM, timeLimit = "20";
  char* argv[] = {program.data(), const_cast<char*>(file.c_str()), timeLimit.data(), nullptr};
  pid_t pid;
  const int spawned = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv, environ);
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) return -1;
  // A few seconds past its own limit; one that ignores it ends on SIGXCPU.
  limitProcessorTime(pid, 25);
  return pid;
}

int exitStatus(pid_t pid) {
  int status = 0;
  // A negative pid must not reach waitpid, where -1 means any child and would collect the status
  // of another solver.
  if (pid < 0 || waitpid(pid, &status, 0) != pid) return -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

TEST(EncoderRoad, SolverDecidesLikeBruteForce) {
  char dir[] = "/tmp/encoder_road_XXXXXX";
  ASSERT_NE(mkdtemp(dir), nullptr);
  // Several solvers run at once, one file each, one per usable processor.
  const size_t kParallel = static_cast<size_t>(programsAtOnce());
  std::vector<std::string> files;
  for (size_t i = 0; i < kParallel; ++i) files.push_back(std::string(dir) + "/f" + std::to_string(i) + ".bexo");
  const uint64_t seeds = seedCount();
  int failures = 0;
  for (uint64_t first = 0; first < seeds && failures < 5; first += kParallel) {
    std::vector<GeneratedFormula> batch;
    std::vector<std::string> texts;
    std::vector<pid_t> pids;
    for (uint64_t seed = first; seed < std::min<uint64_t>(seeds, first + kParallel); ++seed) {
      batch.push_back(generateMurel(seed));
      const EncoderRun r = encode(batch.back().text + "\n");
      ASSERT_EQ(r.status, 0) << describe(seed, batch.back(), r.err);
      const std::string& file = files[texts.size()];
      {
        std::ofstream out(file, std::ios::binary | std::ios::trunc);
        out << r.out;
      }
      texts.push_back(r.out);
      pids.push_back(startSolver(file));
    }
    for (size_t i = 0; i < pids.size(); ++i) {
      const int status = exitStatus(pids[i]);
      const int expected = batch[i].value ? 10 : 20;
      EXPECT_EQ(status, expected) << describe(first + i, batch[i], texts[i]);
      failures += status != expected;
    }
  }
  for (const std::string& file : files) std::remove(file.c_str());
  rmdir(dir);
}

}  // namespace
