/*
 * Runs one search on a described circuit under given settings and collects verdict, statistics and
 * counters. The settings live in globals, so they are set before the circuit is built and put back
 * to fixed values at the end; runs must not overlap. When building fails, the search is skipped
 * and the result fields it would fill stay untouched.
 */
#include "SearchRun.h"

#include <gtest/gtest.h>

#include <cstdint>

#include "Circuit.h"
#include "Common.h"
#include "LearningDB.h"
#include "NodeFactory.h"
#include "RandomCircuit.h"
#include "Solver.h"

SearchOutcome solveDescription(const QbfDescription& d, const SearchSettings& s) {
  SearchOutcome out;
  Common::preprocess = s.preprocess;
  Common::larify = s.larify;
  Common::phase = true;
  Common::phase_exist = s.phase_exist;
  Common::timeout = UINT32_MAX;
  Common::backtracks = 0;
  LearnedSet::freeId = 1;
  silent = true;
  verbose = s.verbose;
  Common::do_proof = !s.proof_path.empty();
  if (Common::do_proof) Common::proof_file.open(s.proof_path.c_str());

  initNodeFactory();
  {
    Circuit circuit;
    out.finalized = buildCircuit(d, circuit, s.build_seed);
    if (out.finalized) {
      circuit.preprocess();
      Solver solver(&circuit, s.verbose);
      out.verdict = solver.solve();
      testing::internal::CaptureStderr();
      solver.printStats();
      out.stats = testing::internal::GetCapturedStderr();
      // Copied inside this scope, because solver is gone once it closes.
      out.decision_nodes = solver.decision_nodes;
      out.max_depth = solver.max_depth;
      out.learned[0] = solver.db.numLearned[0];
      out.learned[1] = solver.db.numLearned[1];
    }
  }
  // Nodes have to outlive the circuit and solver that use them.
  deleteAllNodes();
  out.backtracks = Common::backtracks;
  out.free_id = LearnedSet::freeId;
  if (Common::do_proof) Common::proof_file.close();
  Common::do_proof = false;
  Common::preprocess = true;
  Common::larify = false;
  Common::phase_exist = true;
  verbose = false;
  silent = false;
  return out;
}
