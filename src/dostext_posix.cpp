// The DOS text module's questions to a POSIX system.
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "dostext.h"
#include "dostext_platform.h"

namespace {

constexpr int kEndingSignals[] = {SIGINT, SIGTERM, SIGHUP};
constexpr int kEndingSignalCount = sizeof kEndingSignals / sizeof kEndingSignals[0];

// The new file of a save in progress, which an ending signal removes before
// the run ends as the signal would have ended it.
const char* volatile pending_temp = nullptr;

// What the ending signals did before the save watched them, and the signals
// that were held back before they were.
struct sigaction previous[kEndingSignalCount];
bool watched[kEndingSignalCount] = {};
sigset_t held_before;

void removePendingTempAndEnd(int signal_number) {
  if (const char* temp = pending_temp) ::unlink(temp);
  ::signal(signal_number, SIG_DFL);
  ::raise(signal_number);
}

}  // namespace

bool isFolder(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool pathExists(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 || (errno != ENOENT && errno != ENOTDIR);
}

bool fileHasBytes(const std::string& path) {
  struct stat st;
  return !path.empty() && ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0;
}

bool isRegularOrMissing(const std::string& path) {
  struct stat st;
  if (::stat(path.c_str(), &st) != 0) return !pathExists(path);
  return S_ISREG(st.st_mode);
}

bool sameFile(const std::string& a, const std::string& b) {
  struct stat first;
  struct stat second;
  return !a.empty() && !b.empty() && ::stat(a.c_str(), &first) == 0 &&
         ::stat(b.c_str(), &second) == 0 && first.st_dev == second.st_dev &&
         first.st_ino == second.st_ino;
}

std::FILE* openForRewriting(const std::string& path, bool& cuttable) {
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT, 0666);
  if (fd < 0) return nullptr;
  struct stat st;
  // Only a regular file can be cut; anything else is written as it is.
  cuttable = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
  std::FILE* file = ::fdopen(fd, "wb");
  if (!file) ::close(fd);
  return file;
}

bool cutBehindWritten(std::FILE* file) {
  off_t written = ::ftello(file);
  struct stat st;
  if (written < 0 || ::fstat(fileno(file), &st) != 0) return false;
  return st.st_size <= written || ::ftruncate(fileno(file), written) == 0;
}

unsigned long long processNumber() { return static_cast<unsigned long long>(::getpid()); }

std::string followLink(const std::string& path) {
  struct stat st;
  if (::lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return path;
  char* target = ::realpath(path.c_str(), nullptr);
  if (!target) return path;
  std::string resolved = target;
  std::free(target);
  return resolved;
}

// The new file is never more open than like while it is being written.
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

void holdEndingSignals() {
  sigset_t set;
  sigemptyset(&set);
  for (int s : kEndingSignals) sigaddset(&set, s);
  ::sigprocmask(SIG_BLOCK, &set, &held_before);
}

void releaseEndingSignals() { ::sigprocmask(SIG_SETMASK, &held_before, nullptr); }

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

void unwatchEndingSignals() {
  for (int i = 0; i < kEndingSignalCount; ++i) {
    if (watched[i]) ::sigaction(kEndingSignals[i], &previous[i], nullptr);
    watched[i] = false;
  }
}

void setPendingFile(const char* temp) { pending_temp = temp; }
