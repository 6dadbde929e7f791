#include "ProofFiles.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <vector>

namespace {

// Reads n bytes at offset `at`; false on an error or a file that shrank.
bool readAt(int fd, char* buf, size_t n, off_t at) {
  while (n > 0) {
    ssize_t got = pread(fd, buf, n, at);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) return false;
    buf += got;
    n -= static_cast<size_t>(got);
    at += got;
  }
  return true;
}

}  // namespace

bool cutToLastLineFeed(const std::string& path) {
  // Checked before opening: opening a FIFO or a device may block or act.
  struct stat st;
  if (stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
  int fd = open(path.c_str(), O_RDWR | O_CLOEXEC);
  if (fd < 0) return false;
  bool ok = fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
  // Only the record that was cut is read, from the end backwards: records
  // can be megabytes long, the trace hundreds of them.
  off_t end = ok ? st.st_size : 0, keep = 0;
  std::vector<char> buf(1 << 16);
  while (ok && end > 0) {
    off_t start = end > static_cast<off_t>(buf.size()) ? end - static_cast<off_t>(buf.size()) : 0;
    size_t n = static_cast<size_t>(end - start);
    ok = readAt(fd, buf.data(), n, start);
    if (!ok) break;
    const void* feed = memrchr(buf.data(), '\n', n);
    if (feed != nullptr) {
      keep = start + (static_cast<const char*>(feed) - buf.data()) + 1;
      break;
    }
    end = start;
  }
  if (ok && keep != st.st_size) ok = ftruncate(fd, keep) == 0;
  if (close(fd) != 0) ok = false;
  return ok;
}

bool leaveEmpty(const std::string& path) {
  std::ofstream out(path, std::ios::out | std::ios::trunc);
  if (!out.is_open()) return false;
  out.close();
  return !out.fail();
}
