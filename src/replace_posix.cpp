// Replacing a file as POSIX has it: every name is looked at, created and
// renamed relative to the folder's descriptor, never through a path again.
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

#include "replace_platform.h"

namespace {

// As many links as the system itself follows in one path.
constexpr int kMostLinks = 40;

#ifdef O_PATH
// A folder held only to name files in it needs no right to list it.
constexpr int kFolderFlags = O_PATH | O_DIRECTORY | O_CLOEXEC;
#else
constexpr int kFolderFlags = O_RDONLY | O_DIRECTORY | O_CLOEXEC;
#endif

constexpr int kEndingSignals[] = {SIGINT, SIGTERM, SIGHUP};
constexpr int kEndingSignalCount = sizeof kEndingSignals / sizeof kEndingSignals[0];

// The new file of a save in progress, and the dotlock of a mailbox being
// saved, which an ending signal removes before the run ends as the signal
// would have ended it.
volatile int pending_folder = -1;
const char* volatile pending_name = nullptr;
volatile int pending_lock_folder = -1;
const char* volatile pending_lock_name = nullptr;
// How many watch the signals now: the dotlock's and the new file's times
// overlap.
int watching = 0;

// What the ending signals did before the save watched them, and the signals
// that were held back before they were.
struct sigaction previous[kEndingSignalCount];
bool watched[kEndingSignalCount] = {};
sigset_t held_before;

void removePendingTempAndEnd(int signal_number) {
  if (const char* name = pending_name) ::unlinkat(pending_folder, name, 0);
  if (const char* name = pending_lock_name) ::unlinkat(pending_lock_folder, name, 0);
  ::signal(signal_number, SIG_DFL);
  ::raise(signal_number);
}

int descriptor(std::intptr_t handle) { return static_cast<int>(handle); }

// Splits path into its folder as typed (with its closing "/", or empty for
// the current folder) and the name in it.
void splitPath(const std::string& path, std::string& folder, std::string& name) {
  std::size_t slash = path.rfind('/');
  folder = slash == std::string::npos ? "" : path.substr(0, slash + 1);
  name = slash == std::string::npos ? path : path.substr(slash + 1);
}

int openFolder(int at, const std::string& folder) {
  return ::openat(at, folder.empty() ? "." : folder.c_str(), kFolderFlags);
}

// The kernel's rule for links when it protects them: in a folder that
// everyone may write to and that is sticky, a link is followed only when
// the one who follows it or the folder's owner made it. Applied here
// whether or not the kernel applies it, since renaming never follows a link.
bool mayFollow(int folder, const struct stat& link) {
  struct stat st;
  if (::fstat(folder, &st) != 0) return false;
  bool shared = (st.st_mode & S_ISVTX) && (st.st_mode & S_IWOTH);
  return !shared || link.st_uid == ::geteuid() || link.st_uid == st.st_uid;
}

bool readLinkAt(int folder, const std::string& name, std::string& target) {
  std::vector<char> buffer(256);
  for (;;) {
    ssize_t n = ::readlinkat(folder, name.c_str(), buffer.data(), buffer.size());
    if (n < 0) return false;
    if (static_cast<std::size_t>(n) < buffer.size()) {
      target.assign(buffer.data(), static_cast<std::size_t>(n));
      return !target.empty();
    }
    buffer.resize(buffer.size() * 2);
  }
}

void fromStat(const struct stat& st, FileStamp& stamp) {
  stamp.volume = static_cast<unsigned long long>(st.st_dev);
  stamp.index = static_cast<unsigned long long>(st.st_ino);
  stamp.size = static_cast<unsigned long long>(st.st_size);
  stamp.seconds = static_cast<long long>(st.st_mtim.tv_sec);
  stamp.nanoseconds = static_cast<long long>(st.st_mtim.tv_nsec);
  stamp.regular = S_ISREG(st.st_mode);
  stamp.link = S_ISLNK(st.st_mode);
  stamp.pipe = S_ISFIFO(st.st_mode);
  stamp.device = S_ISCHR(st.st_mode) || S_ISBLK(st.st_mode) || S_ISSOCK(st.st_mode);
  stamp.names = static_cast<unsigned long long>(st.st_nlink);
}

// A link such as those in /proc/self/fd, whose text ("pipe:[123]") names
// nothing, while the system follows it to a device or a pipe.
bool onlyTheSystemFollows(int folder, const std::string& name, int next,
                          const std::string& target_name) {
  struct stat there;
  if (next >= 0 && ::fstatat(next, target_name.c_str(), &there, AT_SYMLINK_NOFOLLOW) == 0)
    return false;
  struct stat followed;
  return ::fstatat(folder, name.c_str(), &followed, 0) == 0 && !S_ISREG(followed.st_mode) &&
         !S_ISDIR(followed.st_mode);
}

}  // namespace

SpotFound findSpotOf(const std::string& path, FileSpot& spot) {
  closeSpot(spot);
  std::string folder;
  std::string name;
  splitPath(path, folder, name);
  if (name.empty()) return SpotFound::kNoFolder;
  int fd = openFolder(AT_FDCWD, folder);
  if (fd < 0) return SpotFound::kNoFolder;
  for (int links = 0;; ++links) {
    struct stat st;
    if (::fstatat(fd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISLNK(st.st_mode)) break;
    std::string target;
    SpotFound refused = SpotFound::kNoFolder;
    if (!mayFollow(fd, st)) refused = SpotFound::kForeignLink;
    std::string target_folder;
    std::string target_name;
    int next = -1;
    if (refused != SpotFound::kForeignLink && links < kMostLinks && readLinkAt(fd, name, target)) {
      splitPath(target, target_folder, target_name);
      if (!target_name.empty()) next = openFolder(fd, target_folder);
    }
    if (refused != SpotFound::kForeignLink && onlyTheSystemFollows(fd, name, next, target_name)) {
      if (next >= 0) ::close(next);
      spot.through_link = true;
      break;
    }
    ::close(fd);
    if (next < 0) return refused;
    fd = next;
    folder = target[0] == '/' ? target_folder : folder + target_folder;
    name = target_name;
  }
  spot.folder = fd;
  spot.folder_path = folder;
  spot.name = name;
  return SpotFound::kFound;
}

FileSpot::~FileSpot() { closeSpot(*this); }

void closeSpot(FileSpot& spot) {
  if (spot.folder >= 0) ::close(descriptor(spot.folder));
  spot.folder = -1;
  spot.through_link = false;
  spot.folder_path.clear();
  spot.name.clear();
}

bool stampOf(FileHandle file, FileStamp& stamp) {
  struct stat st;
  if (::fstat(descriptor(file), &st) != 0) return false;
  fromStat(st, stamp);
  return true;
}

bool stampAt(const FileSpot& spot, FileStamp& stamp, bool* absent) {
  struct stat st;
  bool known = ::fstatat(descriptor(spot.folder), spot.name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0;
  if (absent) *absent = !known && errno == ENOENT;
  if (known) fromStat(st, stamp);
  return known;
}

std::FILE* openInSpot(const FileSpot& spot, bool empty, bool& regular) {
  int flags = O_WRONLY | O_CREAT | O_NOCTTY | O_CLOEXEC | (empty ? O_TRUNC : 0) |
              (spot.through_link ? 0 : O_NOFOLLOW);
  int fd = ::openat(descriptor(spot.folder), spot.name.c_str(), flags, 0666);
  if (fd < 0) return nullptr;
  struct stat st;
  regular = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
  std::FILE* file = ::fdopen(fd, "wb");
  if (!file) ::close(fd);
  return file;
}

std::FILE* openDeviceAt(const FileSpot& spot) {
  int flags = O_WRONLY | O_NOCTTY | O_CLOEXEC | (spot.through_link ? 0 : O_NOFOLLOW);
  int fd = ::openat(descriptor(spot.folder), spot.name.c_str(), flags);
  if (fd < 0) return nullptr;
  struct stat st;
  std::FILE* file = nullptr;
  if (::fstat(fd, &st) == 0 && !S_ISREG(st.st_mode) && !S_ISDIR(st.st_mode))
    file = ::fdopen(fd, "wb");
  if (!file) ::close(fd);
  return file;
}

// Asked without opening the file: closing any descriptor of a file ends
// the process's fcntl locks on it, which a held mailbox has.
bool mayWriteAt(const FileSpot& spot) {
  return ::faccessat(descriptor(spot.folder), spot.name.c_str(), W_OK, AT_EACCESS) == 0;
}

// The new file is never more open than the old one while it is being written.
std::FILE* createInSpot(const FileSpot& spot, const std::string& name) {
  int folder = descriptor(spot.folder);
  struct stat st;
  bool has_like =
      ::fstatat(folder, spot.name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(st.st_mode);
  mode_t mode = has_like ? (st.st_mode & 0777) : 0666;
  int fd =
      ::openat(folder, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
  if (fd < 0) return nullptr;
  if (has_like) {
    // Only root may give a file away, so this fails quietly for others. The
    // mode comes after it, since a change of owner may clear the set-id bits.
    [[maybe_unused]] int owner_kept = ::fchown(fd, st.st_uid, st.st_gid);
    ::fchmod(fd, st.st_mode & 07777);
  }
  std::FILE* file = ::fdopen(fd, "wb");
  if (!file) {
    ::close(fd);
    ::unlinkat(folder, name.c_str(), 0);
  }
  return file;
}

bool syncToDisk(std::FILE* file) { return ::fsync(::fileno(file)) == 0; }

bool renameInSpot(const FileSpot& spot, const std::string& from, bool) {
  int folder = descriptor(spot.folder);
  return ::renameat(folder, from.c_str(), folder, spot.name.c_str()) == 0;
}

void removeInSpot(const FileSpot& spot, const std::string& name) {
  ::unlinkat(descriptor(spot.folder), name.c_str(), 0);
}

unsigned long long processNumber() { return static_cast<unsigned long long>(::getpid()); }

void holdEndingSignals() {
  sigset_t set;
  sigemptyset(&set);
  for (int s : kEndingSignals) sigaddset(&set, s);
  ::sigprocmask(SIG_BLOCK, &set, &held_before);
}

void releaseEndingSignals() { ::sigprocmask(SIG_SETMASK, &held_before, nullptr); }

void watchEndingSignals() {
  if (watching++ > 0) return;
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
  if (watching == 0 || --watching > 0) return;
  for (int i = 0; i < kEndingSignalCount; ++i) {
    if (watched[i]) ::sigaction(kEndingSignals[i], &previous[i], nullptr);
    watched[i] = false;
  }
}

void setPendingFile(const FileSpot* spot, const char* name) {
  pending_name = nullptr;
  pending_folder = spot ? descriptor(spot->folder) : -1;
  pending_name = name;
}

void setPendingLock(const FileSpot* spot, const char* name) {
  pending_lock_name = nullptr;
  pending_lock_folder = spot ? descriptor(spot->folder) : -1;
  pending_lock_name = name;
}
