// The solver program: the command line, then one run.
#include "CommandLine.h"
#include "Common.h"
#include "NodeFactory.h"

namespace {

// The run of one solve after a valid command line.
int run(const RunState& state) {
  Common::start_time = Common::processorTicks();
  Common::timeout = static_cast<uint32_t>(state.time_limit);
  initNodeFactory();
  if (state.test) {
    error("the propagation testing mode is not available");
    return 1;
  }
  // Reading, preprocessing, solving and the report come here.
  error("solving is not available yet");
  return 255;
}

}  // namespace

int main(int argc, char** argv) {
  RunState state;
  if (!readCommandLine(argc, argv, state)) return COMMAND_LINE_ERROR;
  return run(state);
}
