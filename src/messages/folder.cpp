#include "messages/folder.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <utility>
#include <vector>

#ifdef _WIN32
#include <windows.h>
#else
#include <dirent.h>
#include <sys/stat.h>
#endif

namespace {

// One folder on the way down: its entries, each named by a key (its name,
// followed by "/" for a folder) and ended by a NUL, which no name holds. Keys
// sort as the paths under them do: "a.txt" before "a/x", since "." comes
// before "/".
struct Level {
  std::string path;                // the folder's, ending in a separator
  std::string keys;                // every entry's key and its NUL
  std::vector<std::size_t> order;  // where each key starts in keys, in their order
  std::size_t next = 0;            // the next entry to take
  unsigned long long device = 0;   // the folder's identity, so that no folder is entered twice
  unsigned long long inode = 0;
};

bool isHidden(const char* name) { return name[0] == '.'; }

void addKey(Level& level, const char* name, bool folder) {
  level.order.push_back(level.keys.size());
  level.keys += name;
  if (folder) level.keys += '/';
  level.keys += '\0';
}

const char* keyAt(const Level& level, std::size_t i) { return level.keys.data() + level.order[i]; }

// Messages are still being written in a Maildir's tmp/; the other two hold
// the delivered ones.
void leaveOutMaildirTmp(Level& level) {
  auto find = [&level](const char* key) {
    for (std::size_t i = 0; i < level.order.size(); ++i)
      if (std::strcmp(keyAt(level, i), key) == 0) return i;
    return level.order.size();
  };
  std::size_t tmp = find("tmp/");
  if (tmp < level.order.size() && find("cur/") < level.order.size() &&
      find("new/") < level.order.size())
    level.order.erase(level.order.begin() + static_cast<std::ptrdiff_t>(tmp));
}

void sortKeys(Level& level) {
  const char* keys = level.keys.data();
  // strcmp compares the bytes as unsigned characters.
  std::sort(level.order.begin(), level.order.end(),
            [keys](std::size_t a, std::size_t b) { return std::strcmp(keys + a, keys + b) < 0; });
}

#ifdef _WIN32

// Windows has no loops to fear here: links and junctions to folders are
// reparse points, which are not entered.
bool listFolder(Level& level) {
  WIN32_FIND_DATAA found;
  HANDLE search = FindFirstFileA((level.path + "*").c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) return GetLastError() == ERROR_FILE_NOT_FOUND;
  do {
    if (isHidden(found.cFileName)) continue;
    DWORD attributes = found.dwFileAttributes;
    bool folder = (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
    if (folder && (attributes & FILE_ATTRIBUTE_REPARSE_POINT)) continue;
    addKey(level, found.cFileName, folder);
  } while (FindNextFileA(search, &found));
  bool complete = GetLastError() == ERROR_NO_MORE_FILES;
  FindClose(search);
  return complete;
}

bool enteredBefore(const std::vector<Level>&, const Level&) { return false; }

#else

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

bool listFolder(Level& level) {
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
bool enteredBefore(const std::vector<Level>& way_down, const Level& level) {
  return std::any_of(way_down.begin(), way_down.end(), [&level](const Level& above) {
    return above.device == level.device && above.inode == level.inode;
  });
}

#endif

bool endsInSeparator(const std::string& path) {
#ifdef _WIN32
  if (!path.empty() && path.back() == '\\') return true;
#endif
  return !path.empty() && path.back() == '/';
}

}  // namespace

#ifdef _WIN32

bool isGone(const std::string& path) {
  if (GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES) return false;
  DWORD error = GetLastError();
  return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND;
}

long long regularFileSize(const std::string& path) {
  WIN32_FILE_ATTRIBUTE_DATA data;
  if (!GetFileAttributesExA(path.c_str(), GetFileExInfoStandard, &data) ||
      (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
    return -1;
  return static_cast<long long>((static_cast<unsigned long long>(data.nFileSizeHigh) << 32) |
                                data.nFileSizeLow);
}

#else

bool isGone(const std::string& path) {
  struct stat st;
  return ::lstat(path.c_str(), &st) != 0 && errno == ENOENT;
}

long long regularFileSize(const std::string& path) {
  struct stat st;
  if (path.empty() || ::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return -1;
  return static_cast<long long>(st.st_size);
}

#endif

bool walkFolder(const std::string& folder, const std::function<bool(const std::string&)>& visit,
                std::string& unreadable) {
  std::vector<Level> way_down;
  std::string entering = endsInSeparator(folder) ? folder : folder + "/";
  for (;;) {
    if (!entering.empty()) {
      Level level;
      level.path = std::move(entering);
      entering.clear();
      if (!listFolder(level)) {
        unreadable = level.path;
        return false;
      }
      if (!enteredBefore(way_down, level)) {
        leaveOutMaildirTmp(level);
        sortKeys(level);
        way_down.push_back(std::move(level));
      }
    }
    if (way_down.empty()) return true;
    Level& at = way_down.back();
    if (at.next == at.order.size()) {
      way_down.pop_back();
      continue;
    }
    std::string path = at.path + keyAt(at, at.next++);
    if (path.back() == '/')
      entering = std::move(path);
    else if (!visit(path))
      return true;
  }
}
