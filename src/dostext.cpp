#include "dostext.h"

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <random>
#include <vector>

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>
#include <windows.h>
#else
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

// The system is asked about a path exactly as fopen will take it: on Windows
// std::filesystem reads the bytes by other rules than the ANSI code page that
// fopen uses, and could judge another name than the one opened. A path that
// cannot be examined counts as existing, so nothing is written over it.
#ifdef _WIN32
bool isFolder(const std::string& path) {
  DWORD attributes = GetFileAttributesA(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

namespace {

bool exists(const std::string& path) {
  if (GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES) return true;
  DWORD error = GetLastError();
  return error != ERROR_FILE_NOT_FOUND && error != ERROR_PATH_NOT_FOUND;
}

}  // namespace
#else
bool isFolder(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

namespace {

bool exists(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 || (errno != ENOENT && errno != ENOTDIR);
}

}  // namespace
#endif

std::size_t toDosText(const char* stored, std::size_t n, char* text, bool& ends) {
  if (const void* z = std::memchr(stored, kCtrlZ, n)) {
    n = static_cast<std::size_t>(static_cast<const char*>(z) - stored);
    ends = true;
  }
  std::size_t kept = 0;
  std::size_t at = 0;
  while (at < n) {
    const void* cr = std::memchr(stored + at, kCarriageReturn, n - at);
    std::size_t end = cr ? static_cast<std::size_t>(static_cast<const char*>(cr) - stored) : n;
    if (text + kept != stored + at) std::memmove(text + kept, stored + at, end - at);
    kept += end - at;
    at = end + 1;
  }
  return kept;
}

bool readRawFile(const std::string& path, std::string& bytes) {
  bytes.clear();
  if (path.empty() || isFolder(path)) return false;
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (!file) return false;
  std::vector<char> block(1 << 16);
  while (std::size_t n = std::fread(block.data(), 1, block.size(), file))
    bytes.append(block.data(), n);
  bool failed = std::ferror(file) != 0;
  std::fclose(file);
  return !failed;
}

bool readDosFile(const std::string& path, std::string& text) {
  if (!readRawFile(path, text)) return false;
  bool ends = false;
  text.resize(toDosText(text.data(), text.size(), &text[0], ends));
  return true;
}

bool dosBytesBeginWith(std::string_view bytes, std::string_view start) {
  std::string text;
  bool ends = false;
  for (std::size_t at = 0; at < bytes.size() && text.size() < start.size() && !ends; at += 512) {
    std::string block(bytes.substr(at, 512));
    text.append(block.data(), toDosText(block.data(), block.size(), &block[0], ends));
  }
  return std::string_view(text).substr(0, start.size()) == start;
}

bool dosTextBeginsWith(const std::string& path, std::string_view start) {
  if (path.empty() || isFolder(path)) return false;
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (!file) return false;
  std::string text;
  bool ends = false;
  char block[512];
  while (text.size() < start.size() && !ends) {
    std::size_t n = std::fread(block, 1, sizeof block, file);
    if (n == 0) break;
    text.append(block, toDosText(block, n, block, ends));
  }
  std::fclose(file);
  return std::string_view(text).substr(0, start.size()) == start;
}

bool fileHasBytes(const std::string& path) {
#ifdef _WIN32
  struct _stat64 st;
  return !path.empty() && ::_stat64(path.c_str(), &st) == 0 && (st.st_mode & _S_IFREG) &&
         st.st_size > 0;
#else
  struct stat st;
  return !path.empty() && ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0;
#endif
}

DosOutput::~DosOutput() { close(); }

bool DosOutput::open(const std::string& path) {
  close();
  error = false;
  if (path.empty() || isFolder(path)) return false;
  file = std::fopen(path.c_str(), "wb");
  return file != nullptr;
}

std::string dosFileBytes(std::string_view text) {
  std::string bytes;
  bytes.reserve(text.size() + text.size() / 16);
  for (char c : text) {
    if (c == '\n') bytes += '\r';
    bytes += c;
  }
  return bytes;
}

bool DosOutput::openToRewrite(const std::string& path) {
#ifdef _WIN32
  return open(path);
#else
  close();
  error = false;
  if (path.empty() || isFolder(path)) return false;
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT, 0666);
  if (fd < 0) return false;
  struct stat st;
  // Only a regular file can be cut; anything else is written as it is.
  cut_at_close = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
  file = ::fdopen(fd, "wb");
  if (!file) ::close(fd);
  return file != nullptr;
#endif
}

void DosOutput::write(std::string_view text) {
  if (!file) return;
  while (!text.empty()) {
    std::size_t nl = text.find('\n');
    std::string_view piece = text.substr(0, nl);
    if (!piece.empty() && std::fwrite(piece.data(), 1, piece.size(), file) != piece.size())
      error = true;
    if (nl == std::string_view::npos) break;
    if (std::fwrite("\r\n", 1, 2, file) != 2) error = true;
    text.remove_prefix(nl + 1);
  }
}

void DosOutput::flush() {
  if (file && std::fflush(file) != 0) error = true;
}

#ifndef _WIN32
namespace {

// Cuts the file off behind what was written into it. A file that is no
// longer is left alone: cutting it would still cost a change of its times.
bool cutBehindWritten(std::FILE* file) {
  off_t written = ::ftello(file);
  struct stat st;
  if (written < 0 || ::fstat(fileno(file), &st) != 0) return false;
  return st.st_size <= written || ::ftruncate(fileno(file), written) == 0;
}

}  // namespace
#endif

bool DosOutput::close() {
  if (file) {
    if (std::fflush(file) != 0 || std::ferror(file)) error = true;
#ifndef _WIN32
    if (cut_at_close && !cutBehindWritten(file)) error = true;
#endif
    if (std::fclose(file) != 0) error = true;
    file = nullptr;
  }
  cut_at_close = false;
  return !error;
}

namespace {

// A name for the new file beside path that no other run is likely to pick:
// random, so that names left over from interrupted saves never use them up.
// The process and a clock are mixed in, so that even a source of randomness
// that repeats itself in every process gives each run other names.
std::string besideName(const std::string& path) {
  static unsigned long long counter = 0;
  static std::random_device device;
  unsigned long long noise = (static_cast<unsigned long long>(device()) << 32) ^ device();
  noise ^=
      static_cast<unsigned long long>(std::chrono::steady_clock::now().time_since_epoch().count());
#ifdef _WIN32
  noise ^= static_cast<unsigned long long>(GetCurrentProcessId()) << 40;
#else
  noise ^= static_cast<unsigned long long>(::getpid()) << 40;
#endif
  noise += ++counter * 0x9E3779B97F4A7C15ull;
  static const char digits[] = "0123456789abcdef";
  std::string name = path + ".pd";
  for (int i = 0; i < 12; ++i, noise >>= 4) name += digits[noise & 15];
  return name + "~";
}

// A symbolic link stays a link: the file it points at gets the new text.
std::string followLink(const std::string& path) {
#ifdef _WIN32
  return path;
#else
  struct stat st;
  if (::lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return path;
  char* target = ::realpath(path.c_str(), nullptr);
  if (!target) return path;
  std::string resolved = target;
  std::free(target);
  return resolved;
#endif
}

// A file that could not be opened for writing is not replaced behind its
// back either: a read-only datastring file stays as it is.
bool mayReplace(const std::string& path) {
  if (!exists(path)) return true;
  std::FILE* file = std::fopen(path.c_str(), "r+b");
  if (!file) return false;
  std::fclose(file);
  return true;
}

#ifdef _WIN32

std::FILE* createNew(const std::string& name, const std::string& /*like*/) {
  int fd = _open(name.c_str(), _O_WRONLY | _O_CREAT | _O_EXCL | _O_BINARY, _S_IREAD | _S_IWRITE);
  return fd < 0 ? nullptr : _fdopen(fd, "wb");
}

bool syncToDisk(std::FILE* file) { return _commit(_fileno(file)) == 0; }

// A file that another program has open, if only for a moment (a second
// EDIT looking whether it may have it, a virus scanner), cannot be renamed
// over, so the rename is tried for a second before it counts as failed.
bool renameOver(const std::string& from, const std::string& to) {
  for (int attempt = 0;; ++attempt) {
    if (MoveFileExA(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
      return true;
    DWORD error = GetLastError();
    if (attempt == 50 || (error != ERROR_ACCESS_DENIED && error != ERROR_SHARING_VIOLATION))
      return false;
    Sleep(20);
  }
}

#else

// Creates name, failing when it exists already, with the owner and mode of
// the file like (when there is one) so the replacement keeps them. It is
// never more open than like while it is being written.
std::FILE* createNew(const std::string& name, const std::string& like) {
  struct stat st;
  bool has_like = ::stat(like.c_str(), &st) == 0;
  mode_t mode = has_like ? (st.st_mode & 0777) : 0666;
  int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
  if (fd < 0) return nullptr;
  if (has_like) {
    // Only root may give a file away, so this fails quietly for others. The
    // mode comes after it, since a change of owner may clear the set-id bits.
    [[maybe_unused]] int owner_kept = ::fchown(fd, st.st_uid, st.st_gid);
    ::fchmod(fd, st.st_mode & 07777);
  }
  std::FILE* file = ::fdopen(fd, "wb");
  if (!file) ::close(fd);
  return file;
}

bool syncToDisk(std::FILE* file) { return ::fsync(::fileno(file)) == 0; }

bool renameOver(const std::string& from, const std::string& to) {
  return std::rename(from.c_str(), to.c_str()) == 0;
}

#endif

// Opens a new file beside path under a name no file has yet and sets temp to
// that name; nullptr when none can be made.
std::FILE* createBeside(const std::string& path, std::string& temp) {
  for (int attempt = 0; attempt < 100; ++attempt) {
    temp = besideName(path);
    if (std::FILE* file = createNew(temp, path)) return file;
    // A name another file has is skipped; any other failure would be the
    // same for every name.
    if (errno != EEXIST) break;
  }
  temp.clear();
  return nullptr;
}

#ifndef _WIN32

// The signals that end a run from outside while it can still clean up after
// itself: Ctrl-C, a closed terminal, and kill's default.
constexpr int kEndingSignals[] = {SIGINT, SIGTERM, SIGHUP};
constexpr int kEndingSignalCount = sizeof kEndingSignals / sizeof kEndingSignals[0];

// The new file of a save in progress, which such a signal removes before the
// run ends as the signal would have ended it.
const char* volatile pending_temp = nullptr;

void removePendingTempAndEnd(int signal_number) {
  if (const char* temp = pending_temp) ::unlink(temp);
  ::signal(signal_number, SIG_DFL);
  ::raise(signal_number);
}

// Holds the ending signals back while it lives; those that were held back
// before stay so afterwards.
struct EndingSignalsHeld {
  EndingSignalsHeld() {
    sigset_t set;
    sigemptyset(&set);
    for (int s : kEndingSignals) sigaddset(&set, s);
    ::sigprocmask(SIG_BLOCK, &set, &saved);
  }
  ~EndingSignalsHeld() { ::sigprocmask(SIG_SETMASK, &saved, nullptr); }
  EndingSignalsHeld(const EndingSignalsHeld&) = delete;
  EndingSignalsHeld& operator=(const EndingSignalsHeld&) = delete;
  sigset_t saved;
};

#endif

// Owns the new file beside the target from its creation until it has been
// renamed over the target, and removes it on any other way out: a failed
// write, an exception, or one of the ending signals. A signal is held back
// while the name is being made known or retired, so it never finds a name
// half set.
struct NewFileBeside {
  explicit NewFileBeside(const std::string& target) {
#ifndef _WIN32
    EndingSignalsHeld held;
    watchEndingSignals();
#endif
    file = createBeside(target, temp);
#ifndef _WIN32
    if (file) pending_temp = temp.c_str();
#endif
  }

  ~NewFileBeside() {
    if (file) std::fclose(file);
#ifndef _WIN32
    EndingSignalsHeld held;
#endif
    if (!renamed && !temp.empty() && created()) std::remove(temp.c_str());
#ifndef _WIN32
    pending_temp = nullptr;
    for (int i = 0; i < kEndingSignalCount; ++i)
      if (watched[i]) ::sigaction(kEndingSignals[i], &previous[i], nullptr);
#endif
  }

  NewFileBeside(const NewFileBeside&) = delete;
  NewFileBeside& operator=(const NewFileBeside&) = delete;

#ifndef _WIN32
  // The ending signals that the run does not ignore remove the new file first.
  void watchEndingSignals() {
    for (int i = 0; i < kEndingSignalCount; ++i) {
      struct sigaction action;
      std::memset(&action, 0, sizeof action);
      action.sa_handler = removePendingTempAndEnd;
      sigemptyset(&action.sa_mask);
      watched[i] = ::sigaction(kEndingSignals[i], nullptr, &previous[i]) == 0 &&
                   previous[i].sa_handler != SIG_IGN &&
                   ::sigaction(kEndingSignals[i], &action, nullptr) == 0;
    }
  }
#endif

  bool created() const { return file != nullptr || closed; }

  // Closes the new file; false when what was written did not all reach it.
  bool close() {
    bool ok = std::fclose(file) == 0;
    file = nullptr;
    closed = true;
    return ok;
  }

  bool moveOver(const std::string& target) {
#ifndef _WIN32
    EndingSignalsHeld held;
#endif
    renamed = renameOver(temp, target);
#ifndef _WIN32
    if (renamed) pending_temp = nullptr;
#endif
    return renamed;
  }

  std::string temp;
  std::FILE* file = nullptr;
  bool closed = false;
  bool renamed = false;
#ifndef _WIN32
  struct sigaction previous[kEndingSignalCount];
  bool watched[kEndingSignalCount] = {};
#endif
};

bool writeAll(std::FILE* file, const std::vector<std::string_view>& pieces) {
  for (std::string_view piece : pieces)
    if (!piece.empty() && std::fwrite(piece.data(), 1, piece.size(), file) != piece.size())
      return false;
  return std::fflush(file) == 0 && !std::ferror(file);
}

}  // namespace

bool replaceFile(const std::string& path, const std::vector<std::string_view>& pieces,
                 const AroundRename& around) {
  if (path.empty() || isFolder(path)) return false;
  std::string target = followLink(path);
  if (!mayReplace(target)) return false;
  NewFileBeside beside(target);
  if (!beside.file) return false;
  // On the disk before the rename, so a crash leaves the old text or the new.
  bool written = writeAll(beside.file, pieces) && syncToDisk(beside.file);
  if (before_rename_for_tests) before_rename_for_tests(beside.temp);
  written = beside.close() && written;
  if (!written || (around.before && !around.before(beside.temp))) return false;
  bool renamed = beside.moveOver(target);
  if (around.after) around.after(renamed);
  return renamed;
}

bool isRegularOrMissing(const std::string& path) {
#ifdef _WIN32
  DWORD attributes = GetFileAttributesA(path.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) return !exists(path);
  return !(attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_DEVICE));
#else
  struct stat st;
  if (::stat(path.c_str(), &st) != 0) return !exists(path);
  return S_ISREG(st.st_mode);
#endif
}

bool replaceDosFile(const std::string& path, std::string_view text) {
  std::string bytes = dosFileBytes(text);
  return replaceFile(path, {bytes});
}

#ifdef _WIN32

namespace {

bool fileIdentity(const std::string& path, BY_HANDLE_FILE_INFORMATION& info) {
  // No access is asked for, only the file's identity, so a file that others
  // hold open is still examined; folders need the backup flag to be opened.
  HANDLE handle =
      CreateFileA(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                  OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return false;
  bool known = GetFileInformationByHandle(handle, &info) != 0;
  CloseHandle(handle);
  return known;
}

}  // namespace

bool sameFile(const std::string& a, const std::string& b) {
  BY_HANDLE_FILE_INFORMATION first;
  BY_HANDLE_FILE_INFORMATION second;
  return !a.empty() && !b.empty() && fileIdentity(a, first) && fileIdentity(b, second) &&
         first.dwVolumeSerialNumber == second.dwVolumeSerialNumber &&
         first.nFileIndexHigh == second.nFileIndexHigh &&
         first.nFileIndexLow == second.nFileIndexLow;
}

#else

bool sameFile(const std::string& a, const std::string& b) {
  struct stat first;
  struct stat second;
  return !a.empty() && !b.empty() && ::stat(a.c_str(), &first) == 0 &&
         ::stat(b.c_str(), &second) == 0 && first.st_dev == second.st_dev &&
         first.st_ino == second.st_ino;
}

#endif
