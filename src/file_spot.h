// A file's place and version as the replacing of files sees them: which
// folder it lives in and under what name, and what tells one version of it
// from another.
#pragma once

#include <cstdint>
#include <string>

// An open file as the system names it: a file descriptor, or a Windows
// handle. kNoFile, -1, is none: Windows' INVALID_HANDLE_VALUE is -1 too.
using FileHandle = std::intptr_t;
constexpr FileHandle kNoFile = -1;

// What tells one version of a file from another without reading it: which
// file it is, its size and the time it was last changed; and what kind of
// thing it is, with how many names it has.
struct FileStamp {
  unsigned long long volume = 0;
  unsigned long long index = 0;
  unsigned long long size = 0;
  long long seconds = 0;
  long long nanoseconds = 0;
  bool regular = false;
  bool link = false;             // a symbolic link, not followed
  bool pipe = false;             // a named pipe (FIFO)
  bool device = false;           // a device or a socket
  unsigned long long names = 1;  // hard links

  bool sameFile(const FileStamp& other) const {
    return volume == other.volume && index == other.index;
  }
  bool sameVersion(const FileStamp& other) const {
    return sameFile(other) && size == other.size && seconds == other.seconds &&
           nanoseconds == other.nanoseconds;
  }
};

// Where a file lives: its folder, held open where the system can (a folder
// descriptor), and its name there.
struct FileSpot {
  FileSpot() = default;
  FileSpot(const FileSpot&) = delete;
  FileSpot& operator=(const FileSpot&) = delete;
  ~FileSpot();

  bool found() const { return !name.empty(); }

  std::intptr_t folder = -1;  // POSIX: the folder's descriptor
  std::string folder_path;    // the folder as a path, empty or ending in a separator
  std::string name;           // the file's name in the folder
  // The name is a link that only the system can follow, to a device or a
  // pipe (as /dev/stdout's, through /proc/self/fd): it is written through.
  bool through_link = false;
};
