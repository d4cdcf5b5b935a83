// The mailbox cutter reads a POSIX file from any place with pread.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "mail/mailbox.h"
#include "mail/mailbox_platform.h"

std::size_t readFileAt(int fd, std::int64_t from, char* into, std::size_t n, bool& failed) {
  std::size_t got = 0;
  while (got < n) {
    ssize_t r = ::pread(fd, into + got, n - got, static_cast<off_t>(from + got));
    if (r < 0 && errno == EINTR) continue;
    if (r < 0) failed = true;
    if (r <= 0) break;
    got += static_cast<std::size_t>(r);
  }
  return got;
}

std::int64_t fileSizeOf(int fd) {
  struct stat st;
  return ::fstat(fd, &st) == 0 ? static_cast<std::int64_t>(st.st_size) : -1;
}

int openAgain(int fd) {
  // A descriptor passed on by fork shares its place with the parent's;
  // opening the file through it gives one of its own.
  std::string path = "/proc/self/fd/" + std::to_string(fd);
  return ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
}

bool opensAgain(int fd) {
  int again = openAgain(fd);
  if (again >= 0) ::close(again);
  return again >= 0;
}
