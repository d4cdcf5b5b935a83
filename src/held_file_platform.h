// What a held file asks of the system, answered once for POSIX
// (held_file_posix.cpp) and once for Windows (held_file_win32.cpp). Only the
// held file includes this.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// An open file as the system names it: a file descriptor, or a Windows
// handle. kNoFile, -1, is none: Windows' INVALID_HANDLE_VALUE is -1 too.
using FileHandle = std::intptr_t;
constexpr FileHandle kNoFile = -1;

// What tells one version of a file from another without reading it: which
// file it is, its size and the time it was last changed.
struct FileStamp {
  unsigned long long volume = 0;
  unsigned long long index = 0;
  unsigned long long size = 0;
  long long seconds = 0;
  long long nanoseconds = 0;
  bool regular = false;

  bool sameFile(const FileStamp& other) const {
    return volume == other.volume && index == other.index;
  }
  bool sameVersion(const FileStamp& other) const {
    return sameFile(other) && size == other.size && seconds == other.seconds &&
           nanoseconds == other.nanoseconds;
  }
};

// Opens path for reading, to be held; kNoFile when it cannot be opened.
FileHandle openToHold(const std::string& path);

// Right after openToHold failed for the attempts'th time: true when the file
// may open if it is tried again a moment later.
bool openedLater(int attempts);

void closeFile(FileHandle file);

// The stamp of the open file, or of the file that path names now.
bool stampOf(FileHandle file, FileStamp& stamp);
bool stampOfPath(const std::string& path, FileStamp& stamp);

// Locks the open file against other runs of Polldeck. With wait, waits while
// another run holds it where the system can; kBusy otherwise. kUnsupported
// where the file system has no locks.
enum class Locked { kYes, kBusy, kUnsupported };
Locked lockFile(FileHandle file, bool wait);

void waitMilliseconds(int milliseconds);

// Reads the file from its start into bytes, or compares it with same (and
// then only as far as same goes, plus one byte to see that it ends there),
// through block.
bool readFrom(FileHandle file, std::vector<char>& block, std::string* bytes,
              const std::string* same);

// Replaces the held file at path with bytes as replaceFile does, the lock on
// it kept until the new file has taken its name.
bool replaceHeldFile(const std::string& path, std::string_view bytes);
