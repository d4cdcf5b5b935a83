// The DOS text module's questions to a POSIX system.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "dostext.h"
#include "dostext_platform.h"

bool isFolder(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool pathExists(const std::string& path) {
  struct stat st;
  // ENOTDIR means that a leading part of the path is no folder, so nothing can stand there.
  return ::stat(path.c_str(), &st) == 0 || (errno != ENOENT && errno != ENOTDIR);
}

bool fileHasBytes(const std::string& path) {
  struct stat st;
  return !path.empty() && ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0;
}

bool isRegularOrMissing(const std::string& path) {
  struct stat st;
  // A failed stat alone does not mean missing: where access is denied, pathExists answers true and
  // this answers false.
  if (::stat(path.c_str(), &st) != 0) return !pathExists(path);
  return S_ISREG(st.st_mode);
}

bool sameFile(const std::string& a, const std::string& b) {
  struct stat first;
  struct stat second;
  // An inode number is unique only within its device, so both must match.
  return !a.empty() && !b.empty() && ::stat(a.c_str(), &first) == 0 &&
         ::stat(b.c_str(), &second) == 0 && first.st_dev == second.st_dev &&
         first.st_ino == second.st_ino;
}

bool cutBehindWritten(std::FILE* file) {
  off_t written = ::ftello(file);
  struct stat st;
  if (written < 0 || ::fstat(fileno(file), &st) != 0) return false;
  // With 40 bytes written over a file of 100, the last 60 go.
  return st.st_size <= written || ::ftruncate(fileno(file), written) == 0;
}
