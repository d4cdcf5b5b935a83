// The folder walk's questions to a POSIX system.
#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>

#include "messages/folder.h"
#include "messages/folder_platform.h"

namespace {

// The entry's kind: 'f' a regular file (also through links), 'd' a folder
// itself, 0 anything else, links to folders included.
char kindOf(const std::string& folder, const dirent* entry) {
#ifdef DT_UNKNOWN
  if (entry->d_type == DT_REG) return 'f';
  if (entry->d_type == DT_DIR) return 'd';
  if (entry->d_type != DT_LNK && entry->d_type != DT_UNKNOWN) return 0;
#endif
  std::string path = folder + entry->d_name;
  struct stat st;
  if (::lstat(path.c_str(), &st) != 0) return 0;
  if (S_ISDIR(st.st_mode)) return 'd';
  if (S_ISLNK(st.st_mode) && ::stat(path.c_str(), &st) != 0) return 0;
  return S_ISREG(st.st_mode) ? 'f' : 0;
}

}  // namespace

bool listFolder(FolderLevel& level) {
  DIR* dir = ::opendir(level.path.c_str());
  if (!dir) return false;
  struct stat st;
  if (::fstat(::dirfd(dir), &st) == 0) {
    level.device = static_cast<unsigned long long>(st.st_dev);
    level.inode = static_cast<unsigned long long>(st.st_ino);
  }
  while (const dirent* entry = ::readdir(dir)) {
    if (isHidden(entry->d_name)) continue;
    if (char kind = kindOf(level.path, entry)) addKey(level, entry->d_name, kind == 'd');
  }
  ::closedir(dir);
  return true;
}

// A folder mounted inside itself would otherwise be walked without end.
bool enteredBefore(const std::vector<FolderLevel>& way_down, const FolderLevel& level) {
  return std::any_of(way_down.begin(), way_down.end(), [&level](const FolderLevel& above) {
    return above.device == level.device && above.inode == level.inode;
  });
}

bool endsInSeparator(const std::string& path) { return !path.empty() && path.back() == '/'; }

bool isGone(const std::string& path) {
  struct stat st;
  return ::lstat(path.c_str(), &st) != 0 && errno == ENOENT;
}

long long regularFileSize(const std::string& path) {
  struct stat st;
  if (path.empty() || ::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return -1;
  return static_cast<long long>(st.st_size);
}
