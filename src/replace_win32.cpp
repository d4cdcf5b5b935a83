// Replacing a file as Windows has it. Windows holds no folder open to name
// files in, so the folder's path stands for it; a file is renamed over with
// MoveFileEx, which replaces a link put at the name rather than writing
// through it.
#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>
#include <windows.h>

#include <cstdio>

#include "dostext.h"
#include "paths.h"
#include "replace_platform.h"

namespace {

HANDLE handleOf(FileHandle file) { return reinterpret_cast<HANDLE>(file); }

std::string pathOf(const FileSpot& spot, const std::string& name) {
  return spot.folder_path + name;
}

// A file that another program has open, if only for a moment (a second
// EDIT looking whether it may have it, a virus scanner), cannot be renamed
// over, so the rename is tried for three seconds before it counts as failed:
// on a busy machine such a moment may last longer than one.
bool renameOver(const std::string& from, const std::string& to) {
  for (int attempt = 0;; ++attempt) {
    if (MoveFileExA(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
      return true;
    DWORD error = GetLastError();
    if (attempt == 150 || (error != ERROR_ACCESS_DENIED && error != ERROR_SHARING_VIOLATION))
      return false;
    Sleep(20);
  }
}

}  // namespace

SpotFound findSpotOf(const std::string& path, FileSpot& spot) {
  closeSpot(spot);
  std::size_t end = path.size();
  while (end > 0 && !isPathSeparator(path[end - 1])) --end;
  if (end == path.size()) return SpotFound::kNoFolder;
  std::string folder = path.substr(0, end);
  if (!folder.empty() && !isFolder(folder)) return SpotFound::kNoFolder;
  spot.folder_path = folder;
  spot.name = path.substr(end);
  return SpotFound::kFound;
}

FileSpot::~FileSpot() { closeSpot(*this); }

void closeSpot(FileSpot& spot) {
  spot.folder_path.clear();
  spot.name.clear();
}

bool stampOf(FileHandle file, FileStamp& stamp) {
  HANDLE handle = handleOf(file);
  BY_HANDLE_FILE_INFORMATION info;
  if (!GetFileInformationByHandle(handle, &info)) return false;
  stamp.volume = info.dwVolumeSerialNumber;
  stamp.index = (static_cast<unsigned long long>(info.nFileIndexHigh) << 32) | info.nFileIndexLow;
  stamp.size = (static_cast<unsigned long long>(info.nFileSizeHigh) << 32) | info.nFileSizeLow;
  // The time of the last change in the file system's own ticks of 100 ns.
  stamp.seconds = static_cast<long long>(
      (static_cast<unsigned long long>(info.ftLastWriteTime.dwHighDateTime) << 32) |
      info.ftLastWriteTime.dwLowDateTime);
  DWORD type = GetFileType(handle);
  stamp.regular = !(info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) && type == FILE_TYPE_DISK;
  stamp.pipe = type == FILE_TYPE_PIPE;
  stamp.device = type == FILE_TYPE_CHAR;
  stamp.names = info.nNumberOfLinks;
  return true;
}

// No access is asked for, only the file's identity, so a file that others
// hold open is still examined; folders need the backup flag to be opened.
bool stampAt(const FileSpot& spot, FileStamp& stamp, bool* absent) {
  HANDLE handle = CreateFileA(pathOf(spot, spot.name).c_str(), 0,
                              FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                              OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (handle == INVALID_HANDLE_VALUE) {
    DWORD error = GetLastError();
    if (absent) *absent = error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND;
    return false;
  }
  if (absent) *absent = false;
  bool known = stampOf(reinterpret_cast<FileHandle>(handle), stamp);
  CloseHandle(handle);
  return known;
}

// The file is emptied as it is opened, so there is never anything to cut.
std::FILE* openInSpot(const FileSpot& spot, bool, bool& regular) {
  regular = false;
  return std::fopen(pathOf(spot, spot.name).c_str(), "wb");
}

// A device is named as it is ("NUL", "CON"), in no folder.
std::FILE* openDeviceAt(const FileSpot& spot) {
  FileStamp stamp;
  if (!stampAt(spot, stamp) || stamp.regular || !(stamp.pipe || stamp.device)) return nullptr;
  return std::fopen(pathOf(spot, spot.name).c_str(), "wb");
}

bool mayWriteAt(const FileSpot& spot) {
  std::FILE* file = std::fopen(pathOf(spot, spot.name).c_str(), "r+b");
  if (!file) return false;
  std::fclose(file);
  return true;
}

std::FILE* createInSpot(const FileSpot& spot, const std::string& name) {
  int fd = _open(pathOf(spot, name).c_str(), _O_WRONLY | _O_CREAT | _O_EXCL | _O_BINARY,
                 _S_IREAD | _S_IWRITE);
  return fd < 0 ? nullptr : _fdopen(fd, "wb");
}

bool syncToDisk(std::FILE* file) { return _commit(_fileno(file)) == 0; }

// Windows cannot rename a file over one that is open, a held one included.
// So a held file is first renamed aside (a file open for others to delete
// may be renamed) and the new one then takes its free name; the old one goes
// once the lock ends. The lock is thus held until the new file has the name,
// and a run waiting for it can only find the new file there.
bool renameInSpot(const FileSpot& spot, const std::string& from, bool held) {
  std::string path = pathOf(spot, spot.name);
  std::string temp = pathOf(spot, from);
  if (!held) return renameOver(temp, path);
  std::string aside = temp + "old";
  // Tried again while another program briefly has it open, as any rename.
  if (!renameOver(path, aside)) return false;
  bool renamed = renameOver(temp, path);
  if (renamed)
    DeleteFileA(aside.c_str());
  else
    MoveFileExA(aside.c_str(), path.c_str(), MOVEFILE_WRITE_THROUGH);
  return renamed;
}

void removeInSpot(const FileSpot& spot, const std::string& name) {
  std::remove(pathOf(spot, name).c_str());
}

unsigned long long processNumber() {
  return static_cast<unsigned long long>(GetCurrentProcessId());
}

// No signal is watched here: the new file is removed on the run's own ways
// out.
void holdEndingSignals() {}
void releaseEndingSignals() {}
void watchEndingSignals() {}
void unwatchEndingSignals() {}
void setPendingFile(const FileSpot* /*spot*/, const char* /*name*/) {}
void setPendingLock(const FileSpot* /*spot*/, const char* /*name*/) {}
