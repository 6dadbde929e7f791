/*
 * Defines the settings shared across the solver and the processor-time limit, which counts from
 * start_time, a reading of processorTicks.
 */
#include "Common.h"

#include <cassert>
#include <cstdlib>
#include <ctime>
#include <iostream>
#include <new>

namespace Common {
int value = 3;
int bexo = 1;
bool preprocess = true;
bool larify = false;
bool phase = true;
bool phase_exist = true;
uint32_t timeout = 0;
int64_t start_time = 0;
int tmp = 0;
std::ofstream proof_file;
bool do_proof = false;
int backtracks = 0;
uint64_t work_done = 0;

int64_t processorTicks() {
  timespec ts;
  // Counts processor time of the whole process, so time spent blocked or asleep does not use up
  // the limit.
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
  return static_cast<int64_t>(ts.tv_sec) * 1000000 + ts.tv_nsec / 1000;
}

void checkTime() {
  int64_t seconds = (processorTicks() - start_time) / 1000000;
  // Strictly greater: a limit of 10 throws once 11 whole seconds have passed. With all bits set no
  // 32-bit count is larger, so it never throws.
  if (static_cast<uint32_t>(seconds) > timeout) throw -1;
}
}  // namespace Common

bool verbose = false;
bool silent = false;

void error(const char* msg) {
  std::cerr << "ERROR: " << msg << '\n';
  std::cerr.flush();
}

std::string toSt(int n) { return std::to_string(n); }

std::string getNewName() { return "tmp" + toSt(Common::tmp++); }

int opposite(int value) {
  // The undecided value 3 is not accepted here.
  assert(value == 1 || value == 0);
  return value == 0 ? 1 : 0;
}

void* mallocC(size_t n) {
  void* p = std::malloc(n);
  // A heap that refuses is an outside condition, reported like operator new.
  if (p == nullptr) throw std::bad_alloc();
  return p;
}
