// The folder walk's questions to Windows.
#include <windows.h>

#include "messages/folder.h"
#include "messages/folder_platform.h"

// Windows has no loops to fear here: links and junctions to folders are
// reparse points, which are not entered.
bool listFolder(FolderLevel& level) {
  WIN32_FIND_DATAA found;
  HANDLE search = FindFirstFileA((level.path + "*").c_str(), &found);
  // A search that matches nothing is an empty folder, which counts as read; other errors mean it
  // could not be listed.
  if (search == INVALID_HANDLE_VALUE) return GetLastError() == ERROR_FILE_NOT_FOUND;
  do {
    if (isHidden(found.cFileName)) continue;
    DWORD attributes = found.dwFileAttributes;
    bool folder = (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
    // Only links to folders are dropped; a link to a file keeps its entry.
    if (folder && (attributes & FILE_ATTRIBUTE_REPARSE_POINT)) continue;
    addKey(level, found.cFileName, folder);
  } while (FindNextFileA(search, &found));
  // FindNextFileA returns false both at the end and on an error, and only this code tells them
  // apart. It is read before FindClose, which could replace it.
  bool complete = GetLastError() == ERROR_NO_MORE_FILES;
  FindClose(search);
  return complete;
}

// listFolder leaves device and inode at 0 here, so comparing them would make every subfolder look
// already entered.
bool enteredBefore(const std::vector<FolderLevel>&, const FolderLevel&) { return false; }

bool endsInSeparator(const std::string& path) {
  return !path.empty() && (path.back() == '\\' || path.back() == '/');
}

bool isGone(const std::string& path) {
  if (GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES) return false;
  // Other errors, such as denied access, do not show that the file is gone.
  DWORD error = GetLastError();
  return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND;
}

long long regularFileSize(const std::string& path) {
  WIN32_FILE_ATTRIBUTE_DATA data;
  if (!GetFileAttributesExA(path.c_str(), GetFileExInfoStandard, &data) ||
      (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
    return -1;
  // Widened before the shift, which a 32-bit value could not hold: high 1 and low 5 give
  // 4294967301.
  return static_cast<long long>((static_cast<unsigned long long>(data.nFileSizeHigh) << 32) |
                                data.nFileSizeLow);
}
