// A held file as Windows has it: locked with LockFileEx.
#include <windows.h>

#include "held_file_platform.h"

namespace {

// How often a file that is not there is looked for (see openedLater).
constexpr int kMissingAttempts = 5;

HANDLE handleOf(FileHandle file) { return reinterpret_cast<HANDLE>(file); }

// Others may read, write, rename and replace the file while it is open: the
// lock, not the way it was opened, keeps other runs of Polldeck out.
HANDLE openFile(const std::string& path, DWORD access) {
  return CreateFileA(path.c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                     nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
}

}  // namespace

FileHandle openToHold(const FileSpot& spot) {
  return reinterpret_cast<FileHandle>(openFile(spot.folder_path + spot.name, GENERIC_READ));
}

void closeFile(FileHandle file) { CloseHandle(handleOf(file)); }

// A file being renamed is briefly closed to others; while another run
// replaces it (see renameInSpot) its name is briefly free, so a file that
// is not there is looked for a few times.
bool openedLater(int attempts) {
  DWORD error = GetLastError();
  return error == ERROR_SHARING_VIOLATION || error == ERROR_ACCESS_DENIED ||
         (error == ERROR_FILE_NOT_FOUND && attempts < kMissingAttempts);
}

// A lock on Windows keeps every other handle from reading the bytes it
// covers, so it covers one byte far past the end of any real file. It is
// never waited for with the file open: Windows cannot rename a file over one
// that any program holds open, so a run waiting like that would keep the run
// it waits for from saving. The waiting run tries again now and then instead.
Locked lockFile(FileHandle file, bool) {
  OVERLAPPED where = {};
  where.Offset = 0xFFFFFFFEu;
  where.OffsetHigh = 0x7FFFFFFFu;
  DWORD flags = LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY;
  if (LockFileEx(handleOf(file), flags, 0, 1, 0, &where)) return Locked::kYes;
  DWORD error = GetLastError();
  if (error == ERROR_LOCK_VIOLATION || error == ERROR_IO_PENDING) return Locked::kBusy;
  return Locked::kUnsupported;
}

void waitMilliseconds(int milliseconds) { Sleep(static_cast<DWORD>(milliseconds)); }

bool readFrom(FileHandle file, std::vector<char>& block, std::string* bytes,
              const std::string* same) {
  HANDLE handle = handleOf(file);
  LARGE_INTEGER start = {};
  if (!SetFilePointerEx(handle, start, nullptr, FILE_BEGIN)) return false;
  std::size_t at = 0;
  for (;;) {
    DWORD got = 0;
    if (!ReadFile(handle, block.data(), static_cast<DWORD>(block.size()), &got, nullptr))
      return false;
    if (got == 0) return !same || at == same->size();
    if (bytes) bytes->append(block.data(), got);
    if (same && (same->size() - at < got || same->compare(at, got, block.data(), got) != 0))
      return false;
    at += got;
  }
}

// Mail programs on Windows lock no mailbox in these ways: the lock against
// other runs of Polldeck is all there is.
Locked lockBytes(FileHandle, bool) { return Locked::kUnsupported; }
void unlockBytes(FileHandle) {}
Locked makeDotLock(const FileSpot&, const std::string&, int) { return Locked::kUnsupported; }
