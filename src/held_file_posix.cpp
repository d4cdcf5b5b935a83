// A held file as POSIX has it: locked with flock.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "held_file_platform.h"

namespace {

int descriptor(FileHandle file) { return static_cast<int>(file); }

}  // namespace

// Not blocking, so that a pipe's name does not wait here for a writer; it
// is no file to be held anyway.
FileHandle openToHold(const FileSpot& spot) {
  int fd = ::openat(static_cast<int>(spot.folder), spot.name.c_str(),
                    O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOFOLLOW);
  if (fd >= 0) ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  return fd;
}

void closeFile(FileHandle file) { ::close(descriptor(file)); }

bool openedLater(int) { return false; }
void waitMilliseconds(int milliseconds) { ::usleep(milliseconds * 1000); }

Locked lockFile(FileHandle file, bool wait) {
  for (;;) {
    if (::flock(descriptor(file), LOCK_EX | (wait ? 0 : LOCK_NB)) == 0) return Locked::kYes;
    if (errno == EINTR) continue;
    if (errno == EWOULDBLOCK) return Locked::kBusy;
    return Locked::kUnsupported;
  }
}

bool readFrom(FileHandle file, std::vector<char>& block, std::string* bytes,
              const std::string* same) {
  std::size_t at = 0;
  for (;;) {
    ssize_t got = ::pread(descriptor(file), block.data(), block.size(), static_cast<off_t>(at));
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return false;
    std::size_t n = static_cast<std::size_t>(got);
    if (n == 0) return !same || at == same->size();
    if (bytes) bytes->append(block.data(), n);
    if (same && (same->size() - at < n || same->compare(at, n, block.data(), n) != 0)) return false;
    at += n;
  }
}
