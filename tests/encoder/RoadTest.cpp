// The whole road of random formulas: Murel text, encoder, bexo text, and
// the verdict, checked against brute force.  ENCODER_ROAD_SEEDS sets how
// many seeds run (default 3000).
#include <gtest/gtest.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>

#include "BexoCheck.h"
#include "EncoderRun.h"
#include "MurelGen.h"

extern char** environ;

namespace {

uint64_t seedCount() {
  const char* s = std::getenv("ENCODER_ROAD_SEEDS");
  return s ? std::strtoull(s, nullptr, 10) : 3000;
}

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
  EXPECT_LT(trueCount, static_cast<int>(seeds - seeds / 5));
}

// The solver's exit status on a bexo file, its output discarded.
int runSolver(const std::string& file) {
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
  int status = 0;
  if (waitpid(pid, &status, 0) != pid) return -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

TEST(EncoderRoad, SolverDecidesLikeBruteForce) {
  char dir[] = "/tmp/encoder_road_XXXXXX";
  ASSERT_NE(mkdtemp(dir), nullptr);
  const std::string file = std::string(dir) + "/formula.bexo";
  const uint64_t seeds = seedCount();
  int failures = 0;
  for (uint64_t seed = 0; seed < seeds && failures < 5; ++seed) {
    const GeneratedFormula g = generateMurel(seed);
    const EncoderRun r = encode(g.text + "\n");
    ASSERT_EQ(r.status, 0) << describe(seed, g, r.err);
    {
      std::ofstream out(file, std::ios::binary | std::ios::trunc);
      out << r.out;
    }
    const int status = runSolver(file);
    EXPECT_EQ(status, g.value ? 10 : 20) << describe(seed, g, r.out);
    failures += status != (g.value ? 10 : 20);
  }
  std::remove(file.c_str());
  rmdir(dir);
}

}  // namespace
