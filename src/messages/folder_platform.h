// What the folder walk asks of the system, answered once for POSIX
// (folder_posix.cpp) and once for Windows (folder_win32.cpp). Only the folder
// walk includes this.
#pragma once

#include <string>
#include <vector>

// One folder on the way down: its entries, each named by a key (its name,
// followed by "/" for a folder) and ended by a NUL, which no name holds. Keys
// sort as the paths under them do: "a.txt" before "a/x", since "." comes
// before "/".
struct FolderLevel {
  std::string path;                // the folder's, ending in a separator
  std::string keys;                // every entry's key and its NUL
  std::vector<std::size_t> order;  // where each key starts in keys, in their order
  std::size_t next = 0;            // the next entry to take
  unsigned long long device = 0;   // the folder's identity, so that no folder is entered twice
  unsigned long long inode = 0;
};

inline bool isHidden(const char* name) { return name[0] == '.'; }

// Adds the entry called name to level (in folder.cpp).
void addKey(FolderLevel& level, const char* name, bool folder);

// Adds to level every entry of the folder at level.path that is not hidden
// and is a regular file or a folder, links to folders left out; gives level
// the folder's identity where the system has one. False when the folder
// cannot be read.
bool listFolder(FolderLevel& level);

// True when level is a folder that the walk is already in.
bool enteredBefore(const std::vector<FolderLevel>& way_down, const FolderLevel& level);

// True when path ends in what separates a folder from the names in it.
bool endsInSeparator(const std::string& path);
