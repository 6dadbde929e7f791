// Process-wide settings of the solver and the small helpers that every part
// of it calls.
#ifndef QBF_COMMON_H
#define QBF_COMMON_H

#include <cstddef>
#include <cstdint>
#include <exception>
#include <fstream>
#include <new>
#include <string>
#include <utility>

namespace Common {
// 0 false, 1 true, 3 undecided; only the bexo reader's tree pre-solver
// decides a formula before the search.
extern int value;
// Input format selector 0..5 (0 ISCAS, 1 bexo, 2..5 QDIMACS conversions).
extern int bexo;
extern bool preprocess;
extern bool larify;
extern bool phase;
extern bool phase_exist;
// Whole seconds of processor time; all bits set means no limit.
extern uint32_t timeout;
// Processor-clock reading in ticks (1000000 per second) at the start of the
// run. Kept in 64 bits so that a long run never wraps.
extern int64_t start_time;
extern int tmp;
extern std::ofstream proof_file;
extern bool do_proof;
extern int backtracks;

// Ticks of processor time used by the process so far, 1000000 per second.
int64_t processorTicks();

// Throws the int -1 once more whole seconds than `timeout` have passed since
// `start_time`.
void checkTime();

// Work done so far by the loops that poll the time limit by what they do
// rather than by the clock.
extern uint64_t work_done;
// Counts units of work (a node, a name, a number or a clause handled, each
// bounded in cost) and runs the time check once per 4096 units: reading the
// processor clock costs about as much as a few dozen units, so polling stays
// cheap and the limit is still met within a small fraction of a second.
inline void countWork(uint64_t units) {
  const uint64_t before = work_done;
  work_done += units;
  if ((before ^ work_done) >> 12) checkTime();
}

// Whether an exception is unwinding past memory that may be left to the end
// of the process: the readers let only a time-out or a refused allocation
// pass, and the run ends right after either. Taking a large structure apart
// costs as much as building it did. The leak-checked builds free everything.
inline bool leaveToProcessEnd() {
#ifdef QBF_FULL_TEARDOWN
  return false;
#else
  return std::uncaught_exceptions() > 0;
#endif
}

// Declared right after a large container of containers: while an exception
// unwinds past it, the container's contents are handed over to a record that
// the end of the process takes back, so the container's own destruction is
// quick. Without an exception, or where no record can be had, the container
// is freed as usual.
template <class T>
class LeaveOnUnwind {
 public:
  explicit LeaveOnUnwind(T& held) : held_(held) {}
  LeaveOnUnwind(const LeaveOnUnwind&) = delete;
  LeaveOnUnwind& operator=(const LeaveOnUnwind&) = delete;
  ~LeaveOnUnwind() {
    if (leaveToProcessEnd()) (void)new (std::nothrow) T(std::move(held_));
  }

 private:
  T& held_;
};

// Frees a container of containers from its back, one element per unit of
// work, so that freeing a large one polls the time limit as making it did.
// A time-out leaves the elements not yet freed in place.
template <class T>
void releaseCounted(T& held) {
  while (!held.empty()) {
    countWork(1);
    held.pop_back();
  }
  T().swap(held);
}
}  // namespace Common

extern bool verbose;
extern bool silent;

// Writes "ERROR: " msg and a line feed on the error stream; never ends the run.
void error(const char* msg);
std::string toSt(int n);
// "tmp" followed by the counter, which then counts up.
std::string getNewName();
int opposite(int value);
// Heap memory; throws std::bad_alloc when the heap refuses.
void* mallocC(size_t n);

#endif
