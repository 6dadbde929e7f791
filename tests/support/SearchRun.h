// Runs the whole engine (build, finalize, preprocess, search) on a plain
// circuit description, with the settings a test asks for, and resets the
// process-wide state around it so that runs do not see each other.
#ifndef QBF_TEST_SEARCH_RUN_H
#define QBF_TEST_SEARCH_RUN_H

#include <cstdint>
#include <string>

#include "BruteForce.h"

struct SearchSettings {
  bool preprocess = true;  // false: "-nprep"
  bool larify = false;
  bool phase_exist = true;  // false: "-phase univ"
  bool verbose = false;
  std::string proof_path;  // non-empty: write the proof trace there
  uint32_t build_seed = 0;  // order in which the building operations run
};

struct SearchOutcome {
  bool finalized = false;
  bool verdict = false;
  int decision_nodes = 0;
  int backtracks = 0;
  int max_depth = 0;
  int learned[2] = {0, 0};  // cubes, no-goods
  int free_id = 0;          // LearnedSet::freeId after the run
  std::string stats;        // what printStats wrote
};

SearchOutcome solveDescription(const QbfDescription& d, const SearchSettings& s);

#endif
