// A held file as POSIX has it: locked with flock against other runs, and
// with fcntl and a dotlock against mail programs while it is saved.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <ctime>
#include <string>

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

namespace {

// A lock on the whole file, however long it grows.
bool setBytesLock(FileHandle file, short type, bool wait) {
  struct flock whole = {};
  whole.l_type = type;
  whole.l_whence = SEEK_SET;
  for (;;) {
    if (::fcntl(descriptor(file), wait ? F_SETLKW : F_SETLK, &whole) == 0) return true;
    if (errno != EINTR) return false;
  }
}

}  // namespace

Locked lockBytes(FileHandle file, bool wait) {
  if (setBytesLock(file, F_RDLCK, wait)) return Locked::kYes;
  return errno == EAGAIN || errno == EACCES ? Locked::kBusy : Locked::kUnsupported;
}

void unlockBytes(FileHandle file) { setBytesLock(file, F_UNLCK, false); }

// As liblockfile makes one: the creator's process number in it.
Locked makeDotLock(const FileSpot& spot, const std::string& name, int stale_seconds) {
  int folder = static_cast<int>(spot.folder);
  for (int attempt = 0; attempt < 2; ++attempt) {
    int fd =
        ::openat(folder, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (fd >= 0) {
      std::string pid = std::to_string(::getpid()) + "\n";
      [[maybe_unused]] ssize_t written = ::write(fd, pid.data(), pid.size());
      ::close(fd);
      return Locked::kYes;
    }
    if (errno != EEXIST) return Locked::kUnsupported;
    struct stat st;
    // Gone meanwhile: tried again at once.
    if (::fstatat(folder, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
    if (::time(nullptr) - st.st_mtime < stale_seconds) return Locked::kBusy;
    ::unlinkat(folder, name.c_str(), 0);
  }
  return Locked::kBusy;
}
