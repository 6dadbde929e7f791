// The solver program: the command line, then one run from reading to verdict.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <memory>
#include <new>
#include <string>

#include "Circuit.h"
#include "CommandLine.h"
#include "Common.h"
#include "NodeFactory.h"
#include "Parser.h"
#include "ProofFiles.h"
#include "Solver.h"

namespace {

const int STATUS_TRUE = 10;
const int STATUS_FALSE = 20;
const int STATUS_TIME_OUT = 30;
const int STATUS_PRINTED = 0;
const int STATUS_INPUT_ERROR = 255;

// Seconds of processor time since `from`, in the stream's default form.
double secondsSince(int64_t from) {
  return static_cast<double>(Common::processorTicks() - from) / 1000000;
}

// The steps between creating the node memory and the report. Returns the exit
// status of a run that ends early, or -1 with the verdict in `verdict`.
// Lets the time-out object pass to the caller.
int readAndSolve(const RunState& state, Circuit& circuit, bool& verdict) {
  initNodeFactory();
  if (state.test) {
    error("the propagation testing mode is not available");
    return COMMAND_LINE_ERROR;
  }

  // The reader gets no name when none was given, and fails as for a file
  // that cannot be opened.
  std::string name = state.has_file_name ? state.file_name : std::string();
  bool printedOnly = false;
  if (!parse(state.has_file_name ? &name[0] : nullptr, circuit, &printedOnly))
    return STATUS_INPUT_ERROR;
  if (printedOnly) {
    std::cout.flush();
    return STATUS_PRINTED;
  }
  Common::checkTime();
  if (!silent) std::cerr << "parse time: " << secondsSince(Common::start_time) << '\n';

  int64_t step_start = Common::processorTicks();
  if (Common::value == 3) circuit.preprocess();
  Common::checkTime();
  if (!silent) std::cerr << "preprocess time: " << secondsSince(step_start) << '\n';

  if ((state.iscas || Common::do_proof) && Common::value == 3) {
    {
      std::ofstream out;
      if (state.has_output_name) out.open(state.output_name, std::ios::out | std::ios::trunc);
      if (!out.is_open()) {
        error(" can't open ISCAS file");
        return STATUS_INPUT_ERROR;
      }
      circuit.printIscas(out);
      out.close();
      if (out.fail()) {
        error(" can't write ISCAS file");
        return STATUS_INPUT_ERROR;
      }
    }
    if (state.iscas) return STATUS_PRINTED;
    Common::proof_file.open(state.proof_name, std::ios::out | std::ios::trunc);
    if (!Common::proof_file.is_open()) {
      error(" can't open proof file");
      return STATUS_INPUT_ERROR;
    }
  }

  std::unique_ptr<Solver> solver(new Solver(&circuit, verbose));
  step_start = Common::processorTicks();
  if (Common::value == 3) {
    verdict = solver->solve();
  } else {
    if (!silent) std::cerr << "Solved by preprocessing\n";
    verdict = Common::value == 1;
  }
  if (!silent) {
    std::cerr << "solve time: " << secondsSince(step_start) << '\n';
    std::cerr << (verdict ? "solution found" : "no solution found") << '\n';
    solver->printStats();
  }
  return -1;
}

// Ends a run whose report is written. A large circuit takes a fifth of such a
// run to take apart node by node, and the end of the process returns its
// memory at once: the plain build flushes the streams and ends here, past
// every destructor. A build with the leak check frees everything first and
// returns the status.
int endRun(int status) {
#ifdef QBF_FULL_TEARDOWN
  deleteAllNodes();
  return status;
#else
  std::cout.flush();
  std::cerr.flush();
  std::fflush(nullptr);
  std::_Exit(status);
#endif
}

int run(const RunState& state) {
  Circuit circuit;
  Common::start_time = Common::processorTicks();
  Common::timeout = static_cast<uint32_t>(state.time_limit);

  bool verdict = false;
  bool timed_out = false;
  try {
    int early = readAndSolve(state, circuit, verdict);
    // Early ends leave the node memory to the end of the process.
    if (early >= 0) return early;
  } catch (int) {
    if (!silent) std::cerr << "time out\n";
    timed_out = true;
  }

  if (Common::do_proof && Common::proof_file.is_open()) {
    Common::proof_file.close();
    // A time-out may come inside a record: the trace keeps its whole ones.
    if (Common::proof_file.fail() || (timed_out && !cutToLastLineFeed(state.proof_name))) {
      // A trace cut short must not pass for a complete one.
      error(" can't write proof file");
      return endRun(STATUS_INPUT_ERROR);
    }
  } else if (timed_out && Common::do_proof && !state.iscas) {
    // Timed out before the problem file was written: an empty one and an
    // empty trace, so that no earlier run's pair passes for this one's.
    const char* failed = !leaveEmpty(state.output_name) ? " can't open ISCAS file"
                         : !leaveEmpty(state.proof_name) ? " can't open proof file"
                                                         : nullptr;
    if (failed != nullptr) {
      error(failed);
      return endRun(STATUS_INPUT_ERROR);
    }
  }
  if (timed_out) return endRun(STATUS_TIME_OUT);
  return endRun(verdict ? STATUS_TRUE : STATUS_FALSE);
}

}  // namespace

int main(int argc, char** argv) {
  try {
    RunState state;
    if (!readCommandLine(argc, argv, state)) return COMMAND_LINE_ERROR;
    return run(state);
  } catch (const std::bad_alloc&) {
    // A heap that refuses is an outside condition, whichever step met it.
    // Nodes are never destructed, so a half-built circuit is simply left to
    // the end of the process; a proof trace cut short is closed as it stands
    // and the status says it is not complete.
    error("Out of memory");
    if (Common::proof_file.is_open()) Common::proof_file.close();
    return STATUS_INPUT_ERROR;
  }
}
