/*
 * Walks a folder tree depth first without recursion, on a stack of levels from the top folder down
 * to the current one. Each level is listed, filtered and sorted before its first entry is taken; a
 * key ending in "/" is entered next, and the others go to visit. Keys lie end to end in one
 * string, so sorting and leaving out change only the offsets in order.
 */
#include "messages/folder.h"

#include <algorithm>
#include <cstring>
#include <utility>
#include <vector>

#include "messages/folder_platform.h"

// The offset is taken before the name is appended: file "b", then folder "a", give order {0, 2}.
void addKey(FolderLevel& level, const char* name, bool folder) {
  level.order.push_back(level.keys.size());
  level.keys += name;
  if (folder) level.keys += '/';
  level.keys += '\0';
}

namespace {

const char* keyAt(const FolderLevel& level, std::size_t i) {
  return level.keys.data() + level.order[i];
}

// Messages are still being written in a Maildir's tmp/; the other two hold
// the delivered ones.
void leaveOutMaildirTmp(FolderLevel& level) {
  auto find = [&level](const char* key) {
    for (std::size_t i = 0; i < level.order.size(); ++i)
      if (std::strcmp(keyAt(level, i), key) == 0) return i;
    return level.order.size();
  };
  // The "/" keeps a plain file called tmp from matching.
  std::size_t tmp = find("tmp/");
  if (tmp < level.order.size() && find("cur/") < level.order.size() &&
      find("new/") < level.order.size())
    level.order.erase(level.order.begin() + static_cast<std::ptrdiff_t>(tmp));
}

void sortKeys(FolderLevel& level) {
  const char* keys = level.keys.data();
  // strcmp compares the bytes as unsigned characters.
  std::sort(level.order.begin(), level.order.end(),
            [keys](std::size_t a, std::size_t b) { return std::strcmp(keys + a, keys + b) < 0; });
}

}  // namespace

bool walkFolder(const std::string& folder, const std::function<bool(const std::string&)>& visit,
                std::string& unreadable) {
  std::vector<FolderLevel> way_down;
  std::string entering = endsInSeparator(folder) ? folder : folder + "/";
  for (;;) {
    if (!entering.empty()) {
      FolderLevel level;
      level.path = std::move(entering);
      entering.clear();
      if (!listFolder(level)) {
        unreadable = level.path;
        return false;
      }
      // Asked before level is pushed, or it would match itself.
      if (!enteredBefore(way_down, level)) {
        leaveOutMaildirTmp(level);
        sortKeys(level);
        way_down.push_back(std::move(level));
      }
    }
    if (way_down.empty()) return true;
    FolderLevel& at = way_down.back();
    if (at.next == at.order.size()) {
      way_down.pop_back();
      continue;
    }
    // next moves on before a subfolder is entered, so the walk resumes after it once that level is
    // popped.
    std::string path = at.path + keyAt(at, at.next++);
    if (path.back() == '/')
      entering = std::move(path);
    else if (!visit(path))
      return true;
  }
}
