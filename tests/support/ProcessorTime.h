// Processor time and processors for the tests' bounds. The machine may be
// small or busy: a bound counts the processor time that the work itself took,
// never elapsed time, and the number of programs run at once follows the
// processors that this process may use.
#ifndef QBF_PROCESSOR_TIME_H
#define QBF_PROCESSOR_TIME_H

#include <sched.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/types.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>

// Processor time of the calling thread, in seconds.
inline double threadProcessorSeconds() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

// Processor time (user and system) of a finished child, from its rusage.
inline double processorSeconds(const rusage& usage) {
  return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
         static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// The processors this process may run on (its affinity, what nproc prints).
inline int usableProcessors() {
  cpu_set_t set;
  CPU_ZERO(&set);
  if (sched_getaffinity(0, sizeof set, &set) != 0) return 1;
  return std::max(1, CPU_COUNT(&set));
}

// How many programs to run at once: one per usable processor, at most `cap`.
inline int programsAtOnce(int cap = 8) { return std::min(usableProcessors(), cap); }

// Limits the processor time of the started process `pid` (0: this one) to
// `seconds`: past them the kernel sends SIGXCPU, and SIGKILL a second later,
// however busy the machine is. Called right after the start, before the
// child has used any time worth counting (posix_spawn has no way to set it
// before the exec), or in a forked child before its exec.
inline bool limitProcessorTime(pid_t pid, int seconds) {
  rlimit r{static_cast<rlim_t>(seconds), static_cast<rlim_t>(seconds) + 1};
  return prlimit(pid, RLIMIT_CPU, &r, nullptr) == 0;
}

// Makes `timer` a timer on the calling thread's processor clock that raises
// SIGXCPU, handled by `onExpiry`; false when none can be made. Arm it with
// timer_settime.
inline bool makeThreadProcessorTimer(void (*onExpiry)(int), timer_t& timer) {
  struct sigaction sa {};
  sa.sa_handler = onExpiry;
  sigaction(SIGXCPU, &sa, nullptr);
  sigevent ev{};
  ev.sigev_notify = SIGEV_SIGNAL;
  ev.sigev_signo = SIGXCPU;
  return timer_create(CLOCK_THREAD_CPUTIME_ID, &ev, &timer) == 0;
}

// The elapsed-time backstop for a child held to `cpuSeconds` of processor
// time: only one that blocks without using the processor meets it, so it is
// minutes, far beyond what any load makes of the processor-time limit.
inline int elapsedBackstopSeconds(int cpuSeconds) { return 300 + 20 * cpuSeconds; }

// While it lives, the calling thread may use `seconds` of processor time;
// past them the process ends with `what` and status 1, a failed test, instead
// of running on for hours (a quadratic pass on a million nodes). seconds()
// is the processor time used since it started.
class ProcessorTimeBound {
 public:
  ProcessorTimeBound(double seconds, const char* what) : start_(threadProcessorSeconds()) {
    message() = what;
    armed_ = makeThreadProcessorTimer(&ProcessorTimeBound::expired, timer_);
    if (!armed_) return;
    itimerspec when{};
    const double at = start_ + seconds;
    when.it_value.tv_sec = static_cast<time_t>(at);
    when.it_value.tv_nsec = static_cast<long>((at - static_cast<double>(when.it_value.tv_sec)) * 1e9);
    timer_settime(timer_, TIMER_ABSTIME, &when, nullptr);
  }
  ~ProcessorTimeBound() {
    if (armed_) timer_delete(timer_);
  }
  ProcessorTimeBound(const ProcessorTimeBound&) = delete;
  ProcessorTimeBound& operator=(const ProcessorTimeBound&) = delete;
  double seconds() const { return threadProcessorSeconds() - start_; }

 private:
  static const char*& message() {
    static const char* m = "";
    return m;
  }
  static void expired(int) {
    const char prefix[] = "\nprocessor-time bound exceeded: ";
    ssize_t ignored = write(2, prefix, sizeof prefix - 1);
    ignored = write(2, message(), std::strlen(message()));
    ignored = write(2, "\n", 1);
    (void)ignored;
    _exit(1);
  }
  double start_;
  timer_t timer_{};
  bool armed_ = false;
};

#endif
