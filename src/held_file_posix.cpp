// A held file as POSIX has it: locked with flock.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "dostext.h"
#include "held_file_platform.h"

namespace {

void fromStat(const struct stat& st, FileStamp& stamp) {
  stamp.volume = static_cast<unsigned long long>(st.st_dev);
  stamp.index = static_cast<unsigned long long>(st.st_ino);
  stamp.size = static_cast<unsigned long long>(st.st_size);
  stamp.seconds = static_cast<long long>(st.st_mtim.tv_sec);
  stamp.nanoseconds = static_cast<long long>(st.st_mtim.tv_nsec);
  stamp.regular = S_ISREG(st.st_mode);
}

int descriptor(FileHandle file) { return static_cast<int>(file); }

}  // namespace

bool stampOf(FileHandle file, FileStamp& stamp) {
  struct stat st;
  if (::fstat(descriptor(file), &st) != 0) return false;
  fromStat(st, stamp);
  return true;
}

// Follows symbolic links as open does, so this stamp can be compared with that of the opened file.
bool stampOfPath(const std::string& path, FileStamp& stamp) {
  struct stat st;
  if (::stat(path.c_str(), &st) != 0) return false;
  fromStat(st, stamp);
  return true;
}

// Not blocking, so that a pipe's name does not wait here for a writer; it
// is no file to be held anyway.
FileHandle openToHold(const std::string& path) {
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  // The flag was only for the open; a failed open passes on -1, which is kNoFile.
  if (fd >= 0) ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  return fd;
}

void closeFile(FileHandle file) { ::close(descriptor(file)); }

// So hold gives up at the first failed open.
bool openedLater(int) { return false; }
void waitMilliseconds(int milliseconds) { ::usleep(milliseconds * 1000); }

Locked lockFile(FileHandle file, bool wait) {
  for (;;) {
    // With wait the call itself sleeps until the lock is free. The lock ends when closeFile closes
    // the descriptor.
    if (::flock(descriptor(file), LOCK_EX | (wait ? 0 : LOCK_NB)) == 0) return Locked::kYes;
    // A signal handler cut the wait short, which says nothing about the lock.
    if (errno == EINTR) continue;
    if (errno == EWOULDBLOCK) return Locked::kBusy;
    return Locked::kUnsupported;
  }
}

bool readFrom(FileHandle file, std::vector<char>& block, std::string* bytes,
              const std::string* same) {
  std::size_t at = 0;
  for (;;) {
    // Reads at an explicit offset, so hold and a later unchanged both start at 0 without seeking.
    ssize_t got = ::pread(descriptor(file), block.data(), block.size(), static_cast<off_t>(at));
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return false;
    std::size_t n = static_cast<std::size_t>(got);
    if (n == 0) return !same || at == same->size();
    if (bytes) bytes->append(block.data(), n);
    // at never exceeds same->size(), so the subtraction cannot wrap. With 5 bytes expected and 6
    // read, 5 - 0 < 6 reports a difference before compare runs.
    if (same && (same->size() - at < n || same->compare(at, n, block.data(), n) != 0)) return false;
    at += n;
  }
}

// POSIX lets a rename take the name of an open file, so the held one need not be moved aside
// first.
bool replaceHeldFile(const std::string& path, std::string_view bytes) {
  return replaceFile(path, {bytes});
}
