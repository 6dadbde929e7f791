// One run of the encoder's driver over an in-memory input.
#ifndef ENCODER_TESTS_ENCODERRUN_H
#define ENCODER_TESTS_ENCODERRUN_H

#include <sstream>
#include <string>

#include "Main.h"

struct EncoderRun {
  int status;
  std::string out;
  std::string err;
};

inline EncoderRun encode(const std::string& input) {
  std::istringstream in(input);
  std::ostringstream out, err;
  const int status = runEncoder(in, out, err);
  return {status, out.str(), err.str()};
}

#endif
