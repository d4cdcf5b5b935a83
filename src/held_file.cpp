#include "held_file.h"

#include <cerrno>
#include <cstring>
#include <vector>

#ifdef _WIN32
#include <windows.h>
#else
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#include "dostext.h"

namespace {

// How long a run waits before it tries a busy file again, where it cannot
// wait for the file itself, and how often it tries one that is briefly closed.
constexpr int kRetryMilliseconds = 20;
constexpr int kOpenAttempts = 50;
#ifdef _WIN32
constexpr int kMissingAttempts = 5;
#endif

// What tells one version of a file from another without reading it: which
// file it is, its size and the time it was last changed.
struct Stamp {
  unsigned long long volume = 0;
  unsigned long long index = 0;
  unsigned long long size = 0;
  long long seconds = 0;
  long long nanoseconds = 0;
  bool regular = false;

  bool sameFile(const Stamp& other) const { return volume == other.volume && index == other.index; }
  bool sameVersion(const Stamp& other) const {
    return sameFile(other) && size == other.size && seconds == other.seconds &&
           nanoseconds == other.nanoseconds;
  }
};

#ifdef _WIN32

using Handle = HANDLE;
const Handle kNoFile = INVALID_HANDLE_VALUE;

bool stampOf(Handle handle, Stamp& stamp) {
  BY_HANDLE_FILE_INFORMATION info;
  if (!GetFileInformationByHandle(handle, &info)) return false;
  stamp.volume = info.dwVolumeSerialNumber;
  stamp.index = (static_cast<unsigned long long>(info.nFileIndexHigh) << 32) | info.nFileIndexLow;
  stamp.size = (static_cast<unsigned long long>(info.nFileSizeHigh) << 32) | info.nFileSizeLow;
  // The time of the last change in the file system's own ticks of 100 ns.
  stamp.seconds = static_cast<long long>(
      (static_cast<unsigned long long>(info.ftLastWriteTime.dwHighDateTime) << 32) |
      info.ftLastWriteTime.dwLowDateTime);
  stamp.regular =
      !(info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) && GetFileType(handle) == FILE_TYPE_DISK;
  return true;
}

// Others may read, write, rename and replace the file while it is open: the
// lock, not the way it was opened, keeps other runs of Polldeck out.
Handle openFile(const std::string& path, DWORD access) {
  return CreateFileA(path.c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                     nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
}

bool stampOfPath(const std::string& path, Stamp& stamp) {
  Handle handle = openFile(path, 0);
  if (handle == kNoFile) return false;
  bool known = stampOf(handle, stamp);
  CloseHandle(handle);
  return known;
}

void closeFile(Handle handle) { CloseHandle(handle); }

// A file being renamed is briefly closed to others; while another run
// replaces it (see replace) its name is briefly free, so a file that is not
// there is looked for a few times.
bool openedLater(int attempts) {
  DWORD error = GetLastError();
  return error == ERROR_SHARING_VIOLATION || error == ERROR_ACCESS_DENIED ||
         (error == ERROR_FILE_NOT_FOUND && attempts < kMissingAttempts);
}

// A lock on Windows keeps every other handle from reading the bytes it
// covers, so it covers one byte far past the end of any real file. It is
// never waited for with the file open: Windows cannot rename a file over one
// that any program holds open, so a run waiting like that would keep the run
// it waits for from saving. The waiting run tries again now and then instead.
enum class Locked { kYes, kBusy, kUnsupported };
Locked lockFile(Handle handle, bool) {
  OVERLAPPED where = {};
  where.Offset = 0xFFFFFFFEu;
  where.OffsetHigh = 0x7FFFFFFFu;
  DWORD flags = LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY;
  if (LockFileEx(handle, flags, 0, 1, 0, &where)) return Locked::kYes;
  DWORD error = GetLastError();
  if (error == ERROR_LOCK_VIOLATION || error == ERROR_IO_PENDING) return Locked::kBusy;
  return Locked::kUnsupported;
}

void waitAMoment() { Sleep(kRetryMilliseconds); }

// Reads the file from its start into bytes, or compares it with them (and
// then only as far as they go, plus one byte to see that it ends there).
bool readFrom(Handle handle, std::vector<char>& block, std::string* bytes,
              const std::string* same) {
  LARGE_INTEGER start = {};
  if (!SetFilePointerEx(handle, start, nullptr, FILE_BEGIN)) return false;
  std::size_t at = 0;
  for (;;) {
    DWORD got = 0;
    if (!ReadFile(handle, block.data(), static_cast<DWORD>(block.size()), &got, nullptr))
      return false;
    if (got == 0) return !same || at == same->size();
    if (bytes) bytes->append(block.data(), got);
    if (same && (same->size() - at < got || same->compare(at, got, block.data(), got) != 0))
      return false;
    at += got;
  }
}

#else

using Handle = int;
const Handle kNoFile = -1;

void fromStat(const struct stat& st, Stamp& stamp) {
  stamp.volume = static_cast<unsigned long long>(st.st_dev);
  stamp.index = static_cast<unsigned long long>(st.st_ino);
  stamp.size = static_cast<unsigned long long>(st.st_size);
  stamp.seconds = static_cast<long long>(st.st_mtim.tv_sec);
  stamp.nanoseconds = static_cast<long long>(st.st_mtim.tv_nsec);
  stamp.regular = S_ISREG(st.st_mode);
}

bool stampOf(Handle fd, Stamp& stamp) {
  struct stat st;
  if (::fstat(fd, &st) != 0) return false;
  fromStat(st, stamp);
  return true;
}

bool stampOfPath(const std::string& path, Stamp& stamp) {
  struct stat st;
  if (::stat(path.c_str(), &st) != 0) return false;
  fromStat(st, stamp);
  return true;
}

// Not blocking, so that a pipe's name does not wait here for a writer; it
// is no file to be held anyway.
Handle openFile(const std::string& path) {
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd >= 0) ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  return fd;
}

void closeFile(Handle fd) { ::close(fd); }

bool openedLater(int) { return false; }
void waitAMoment() { ::usleep(kRetryMilliseconds * 1000); }

enum class Locked { kYes, kBusy, kUnsupported };
Locked lockFile(Handle fd, bool wait) {
  for (;;) {
    if (::flock(fd, LOCK_EX | (wait ? 0 : LOCK_NB)) == 0) return Locked::kYes;
    if (errno == EINTR) continue;
    if (errno == EWOULDBLOCK) return Locked::kBusy;
    return Locked::kUnsupported;
  }
}

bool readFrom(Handle fd, std::vector<char>& block, std::string* bytes, const std::string* same) {
  std::size_t at = 0;
  for (;;) {
    ssize_t got = ::pread(fd, block.data(), block.size(), static_cast<off_t>(at));
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return false;
    std::size_t n = static_cast<std::size_t>(got);
    if (n == 0) return !same || at == same->size();
    if (bytes) bytes->append(block.data(), n);
    if (same && (same->size() - at < n || same->compare(at, n, block.data(), n) != 0)) return false;
    at += n;
  }
}

#endif

constexpr std::size_t kBlock = std::size_t{1} << 16;

}  // namespace

HeldFile::Result HeldFile::hold(const std::string& name, bool wait) {
  release();
  for (int attempts = 0;;) {
#ifdef _WIN32
    Handle file = openFile(name, GENERIC_READ);
#else
    Handle file = openFile(name);
#endif
    if (file == kNoFile && openedLater(attempts) && ++attempts < kOpenAttempts) {
      waitAMoment();
      continue;
    }
    if (file == kNoFile) return kCannotOpen;
    Locked locked = lockFile(file, wait);
    if (locked == Locked::kBusy) {
      closeFile(file);
      if (!wait) return kBusy;
      waitAMoment();
      continue;
    }
    Stamp opened;
    Stamp named;
    if (!stampOf(file, opened) || !opened.regular) {
      closeFile(file);
      return kCannotOpen;
    }
    // The run that held it before may have replaced it by now: the lock is
    // then on a file that no name leads to any more.
    if (!stampOfPath(name, named) || !named.sameFile(opened)) {
      closeFile(file);
      continue;
    }
    std::vector<char> block(kBlock);
    bytes.clear();
    if (!readFrom(file, block, &bytes, nullptr) || !stampOf(file, opened)) {
      closeFile(file);
      bytes.clear();
      return kCannotOpen;
    }
#ifdef _WIN32
    handle = file;
    volume = static_cast<unsigned long>(opened.volume);
#else
    fd = file;
    device = opened.volume;
#endif
    index = opened.index;
    size = opened.size;
    changed_seconds = opened.seconds;
    changed_nanoseconds = opened.nanoseconds;
    path = name;
    is_open = true;
    return kHeld;
  }
}

bool HeldFile::unchanged() const {
  if (!is_open) return false;
#ifdef _WIN32
  Handle file = static_cast<Handle>(handle);
  Stamp read{volume, index, size, changed_seconds, changed_nanoseconds, true};
#else
  Handle file = fd;
  Stamp read{device, index, size, changed_seconds, changed_nanoseconds, true};
#endif
  Stamp now;
  Stamp named;
  if (!stampOf(file, now) || !now.sameVersion(read)) return false;
  if (!stampOfPath(path, named) || !named.sameVersion(read)) return false;
  std::vector<char> block(kBlock);
  return readFrom(file, block, nullptr, &bytes);
}

#ifdef _WIN32

// Windows cannot rename a file over one that is open, the held one
// included. So the held file is first renamed aside (a file open for others
// to delete may be renamed) and the new one then takes its free name; the
// old one goes once the lock ends. The lock is thus held until the new file
// has the name, and a run waiting for it can only find the new file there.
bool HeldFile::replace(std::string_view new_bytes) {
  std::string aside;
  AroundRename around;
  around.before = [&](const std::string& temp) {
    aside = temp + "old";
    return MoveFileExA(path.c_str(), aside.c_str(), MOVEFILE_WRITE_THROUGH) != 0;
  };
  around.after = [&](bool renamed) {
    if (renamed)
      DeleteFileA(aside.c_str());
    else
      MoveFileExA(aside.c_str(), path.c_str(), MOVEFILE_WRITE_THROUGH);
  };
  return replaceFile(path, {new_bytes}, around);
}

#else

bool HeldFile::replace(std::string_view new_bytes) { return replaceFile(path, {new_bytes}); }

#endif

void HeldFile::release() {
  if (!is_open) return;
#ifdef _WIN32
  closeFile(static_cast<Handle>(handle));
  handle = nullptr;
#else
  closeFile(fd);
  fd = -1;
#endif
  is_open = false;
}
