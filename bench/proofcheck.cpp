// proofcheck: replays one proof trace of the solver against its problem file.
//
//   proofcheck PROBLEM PROOF STATUS
//
// STATUS is the solver's exit status (10, 20 or 30).  Exits 0 and prints the
// record count when the trace holds, 1 with the first fault on standard error
// when it does not, 2 on a wrong argument count or a file it cannot read.

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "../tests/support/ProofChecker.h"

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: proofcheck PROBLEM PROOF STATUS\n");
    return 2;
  }
  auto slurp = [](const char* path, std::string& out) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    std::ostringstream s;
    s << in.rdbuf();
    out = s.str();
    return true;
  };
  std::string problem, proof;
  if (!slurp(argv[1], problem) || !slurp(argv[2], proof)) {
    std::fprintf(stderr, "proofcheck: cannot read %s or %s\n", argv[1], argv[2]);
    return 2;
  }
  ProofChecker checker;
  if (!checker.loadProblem(problem) || !checker.check(proof, std::atoi(argv[3]))) {
    std::fprintf(stderr, "%s\n", checker.error().c_str());
    return 1;
  }
  std::printf("%d records, %d learned sets\n", checker.records(), checker.learnedSets());
  return 0;
}
