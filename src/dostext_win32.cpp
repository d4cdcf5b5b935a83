// The DOS text module's questions to Windows. Paths are asked about through
// the ANSI functions: std::filesystem reads the bytes by other rules than the
// ANSI code page that fopen uses, and could judge another name than the one
// opened.
#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>
#include <windows.h>

#include "dostext.h"
#include "dostext_platform.h"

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

bool isFolder(const std::string& path) {
  DWORD attributes = GetFileAttributesA(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

bool pathExists(const std::string& path) {
  if (GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES) return true;
  DWORD error = GetLastError();
  return error != ERROR_FILE_NOT_FOUND && error != ERROR_PATH_NOT_FOUND;
}

bool fileHasBytes(const std::string& path) {
  struct _stat64 st;
  return !path.empty() && ::_stat64(path.c_str(), &st) == 0 && (st.st_mode & _S_IFREG) &&
         st.st_size > 0;
}

bool isRegularOrMissing(const std::string& path) {
  DWORD attributes = GetFileAttributesA(path.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) return !pathExists(path);
  return !(attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_DEVICE));
}

bool sameFile(const std::string& a, const std::string& b) {
  BY_HANDLE_FILE_INFORMATION first;
  BY_HANDLE_FILE_INFORMATION second;
  return !a.empty() && !b.empty() && fileIdentity(a, first) && fileIdentity(b, second) &&
         first.dwVolumeSerialNumber == second.dwVolumeSerialNumber &&
         first.nFileIndexHigh == second.nFileIndexHigh &&
         first.nFileIndexLow == second.nFileIndexLow;
}

// The file is emptied as it is opened, so there is never anything to cut.
std::FILE* openForRewriting(const std::string& path, bool& cuttable) {
  cuttable = false;
  return std::fopen(path.c_str(), "wb");
}

bool cutBehindWritten(std::FILE* /*file*/) { return true; }

unsigned long long processNumber() {
  return static_cast<unsigned long long>(GetCurrentProcessId());
}

std::string followLink(const std::string& path) { return path; }

std::FILE* createNew(const std::string& name, const std::string& /*like*/) {
  int fd = _open(name.c_str(), _O_WRONLY | _O_CREAT | _O_EXCL | _O_BINARY, _S_IREAD | _S_IWRITE);
  return fd < 0 ? nullptr : _fdopen(fd, "wb");
}

bool syncToDisk(std::FILE* file) { return _commit(_fileno(file)) == 0; }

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

// No signal is watched here: the new file is removed on the run's own ways
// out.
void holdEndingSignals() {}
void releaseEndingSignals() {}
void watchEndingSignals() {}
void unwatchEndingSignals() {}
void setPendingFile(const char* /*temp*/) {}
