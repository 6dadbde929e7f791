/*
 * Runs a reader callback on a fresh Circuit with its output captured, then, when asked, writes or
 * solves what it built. Both entry points pass a callback to run, which sets the Common globals
 * beforehand and resets value, bexo and silent afterwards. Runs cannot overlap, because that state
 * and the captured streams are process-wide.
 */
#include "ReaderRun.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <sstream>

#include "Circuit.h"
#include "Common.h"
#include "NodeFactory.h"
#include "Parser.h"
#include "Solver.h"

namespace {
template <class Read>
ReadOutcome run(const ReadOptions& opt, Read read) {
  ReadOutcome r;
  Common::timeout = UINT32_MAX;
  Common::start_time = Common::processorTicks();
  Common::value = 3;
  Common::tmp = 0;
  silent = true;
  initNodeFactory();
  {
    Circuit circuit;
    testing::internal::CaptureStderr();
    testing::internal::CaptureStdout();
    r.ok = read(circuit, r);
    r.out = testing::internal::GetCapturedStdout();
    r.err = testing::internal::GetCapturedStderr();
    r.value = Common::value;
    if (r.ok && !r.printedOnly) {
      // A value of 0 or 1 means reading alone settled the formula, so neither the ISCAS text nor a
      // search is produced, even when requested.
      if (Common::value == 0 || Common::value == 1) {
        r.solved = true;
        r.verdict = Common::value == 1;
      } else {
        if (opt.writeIscas) {
          std::ostringstream text;
          circuit.printIscas(text);
          r.iscas = text.str();
        }
        if (opt.solve) {
          circuit.preprocess();
          Solver solver(&circuit, false);
          r.verdict = solver.solve();
          r.solved = true;
        }
      }
    }
  }
  // Comes after the scope above, so the circuit and solver are destroyed while their nodes still
  // exist.
  deleteAllNodes();
  Common::value = 3;
  Common::bexo = 1;
  silent = false;
  return r;
}
}  // namespace

ReadOutcome readText(int format, const std::string& text, const ReadOptions& opt) {
  return run(opt, [&](Circuit& circuit, ReadOutcome&) {
    std::istringstream in(text);
    if (format == 0) {
      Parser parser(in);
      return parse(parser, circuit);
    }
    return parse_bexo1(in, circuit);
  });
}

ReadOutcome readFile(int format, const char* fileName, const ReadOptions& opt) {
  return run(opt, [&](Circuit& circuit, ReadOutcome& r) {
    Common::bexo = format;
    return parse(const_cast<char*>(fileName), circuit, &r.printedOnly);
  });
}
