// runlimit: runs one command under a wall-clock limit and reports what it
// cost, without depending on /usr/bin/time being installed.
//
//   runlimit [-o OUT] [-e ERR] [-c SECONDS] [-w SECONDS] [-k TEXT] -- command [args...]
//
// The command runs in its own process group with standard input from
// /dev/null and its output streams in OUT and ERR (default /dev/null).  With
// -c it may use that much processor time (the kernel stops it then, so that
// runs side by side on a loaded machine get the same limit).  After -w
// SECONDS of wall time, or as soon as ERR holds a whole line containing TEXT
// (-k; needs -e), the whole group is killed.  One line goes to standard output:
//   exit=N signal=S cpu=SEC wall=SEC maxrss_kb=KB killed=0|1
// exit is -1 when the command died from a signal; cpu is user plus system
// time of the command.  runlimit itself exits 0 unless it could not start the
// command (status 2).

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <string>
#include <sys/resource.h>
#include <sys/time.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

double now() {
  timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return ts.tv_sec + ts.tv_nsec / 1e9;
}

void usage() {
  std::fprintf(stderr,
               "usage: runlimit [-o OUT] [-e ERR] [-c SECONDS] [-w SECONDS] [-k TEXT] -- command [args...]\n");
  std::exit(2);
}

int openOut(const char* path) {
  int fd = open(path, O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (fd < 0) {
    std::fprintf(stderr, "runlimit: cannot open %s: %s\n", path, std::strerror(errno));
    std::exit(2);
  }
  return fd;
}

// Whether the file holds a whole line that contains `text` (the line feed
// after it included, since a stream may write a line in pieces); reads only
// what was added since the last call.
bool fileHoldsLine(const char* path, const std::string& text, std::string& seen, off_t& offset) {
  int fd = open(path, O_RDONLY);
  if (fd < 0) return false;
  char buf[65536];
  ssize_t n;
  while ((n = pread(fd, buf, sizeof buf, offset)) > 0) {
    offset += n;
    seen.append(buf, static_cast<size_t>(n));
  }
  close(fd);
  size_t at = seen.find(text);
  if (at != std::string::npos && seen.find('\n', at + text.size()) != std::string::npos) return true;
  // Keep what a later match may still need: the current line.
  size_t lastLine = seen.rfind('\n');
  if (lastLine != std::string::npos) seen.erase(0, lastLine + 1);
  return false;
}

}  // namespace

int main(int argc, char** argv) {
  const char* out = "/dev/null";
  const char* err = "/dev/null";
  const char* killText = nullptr;
  double limit = 0;  // 0: no limit
  long cpuLimit = 0;  // 0: no limit
  int i = 1;
  for (; i < argc; ++i) {
    std::string a = argv[i];
    if (a == "--") { ++i; break; }
    if (i + 1 >= argc) usage();
    if (a == "-o") out = argv[++i];
    else if (a == "-e") err = argv[++i];
    else if (a == "-w") limit = std::atof(argv[++i]);
    else if (a == "-c") cpuLimit = std::atol(argv[++i]);
    else if (a == "-k") killText = argv[++i];
    else usage();
  }
  if (i >= argc) usage();
  if (killText && std::strcmp(err, "/dev/null") == 0) usage();

  sigset_t chld;
  sigemptyset(&chld);
  sigaddset(&chld, SIGCHLD);
  sigprocmask(SIG_BLOCK, &chld, nullptr);

  // Opened here, before the child starts, so that the watch on ERR never
  // reads what an earlier run left in it.
  int outFd = openOut(out);
  int errFd = openOut(err);
  double start = now();
  pid_t pid = fork();
  if (pid < 0) {
    std::perror("runlimit: fork");
    return 2;
  }
  if (pid == 0) {
    setpgid(0, 0);
    sigprocmask(SIG_UNBLOCK, &chld, nullptr);
    int in = open("/dev/null", O_RDONLY);
    if (in >= 0) dup2(in, 0);
    dup2(outFd, 1);
    dup2(errFd, 2);
    if (cpuLimit > 0) {
      // SIGXCPU at the limit, SIGKILL a second later for a program that
      // ignores it.
      rlimit rl{static_cast<rlim_t>(cpuLimit), static_cast<rlim_t>(cpuLimit + 1)};
      setrlimit(RLIMIT_CPU, &rl);
    }
    execvp(argv[i], argv + i);
    std::fprintf(stderr, "runlimit: cannot run %s: %s\n", argv[i], std::strerror(errno));
    _exit(127);
  }
  close(outFd);
  close(errFd);
  setpgid(pid, pid);  // also here, so the kill below never misses the group

  bool killed = false;
  int status = 0;
  rusage ru{};
  std::string seen;
  off_t offset = 0;
  for (;;) {
    pid_t r = wait4(pid, &status, WNOHANG, &ru);
    if (r == pid) break;
    if (r < 0 && errno != EINTR) {
      std::perror("runlimit: wait4");
      return 2;
    }
    double left = limit > 0 ? limit - (now() - start) : 3600;
    bool textSeen = killText && fileHoldsLine(err, killText, seen, offset);
    if (!killed && (left <= 0 || textSeen)) {
      kill(-pid, SIGKILL);
      killed = true;
      continue;
    }
    // Poll the error file often when watching it; otherwise sleep until the
    // child ends or the limit is due.
    double wait = killText ? 0.01 : left;
    if (wait > 1) wait = 1;
    if (wait < 0.001) wait = 0.001;
    timespec ts;
    ts.tv_sec = static_cast<time_t>(wait);
    ts.tv_nsec = static_cast<long>((wait - ts.tv_sec) * 1e9);
    sigtimedwait(&chld, nullptr, &ts);
  }
  double wall = now() - start;
  // Stragglers of the group (the command's own children) go with it.
  kill(-pid, SIGKILL);

  double cpu = ru.ru_utime.tv_sec + ru.ru_utime.tv_usec / 1e6 + ru.ru_stime.tv_sec +
               ru.ru_stime.tv_usec / 1e6;
  int exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  int sig = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
  std::printf("exit=%d signal=%d cpu=%.3f wall=%.3f maxrss_kb=%ld killed=%d\n", exitCode, sig, cpu,
              wall, ru.ru_maxrss, killed ? 1 : 0);
  return 0;
}
