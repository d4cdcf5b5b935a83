// Reading a file's bytes block by block, as they are stored, and the form
// every source of a file's bytes takes: the file itself, standard input, or a
// decoder over another source.
#pragma once

#include <cstddef>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

// Where a file's bytes come from, one block after another.
struct BlockSource {
  // The next block, valid until the next call; empty at the end.
  std::function<std::string_view()> next;
  // True when the reading stopped on an error rather than at the end.
  std::function<bool()> failed;
  // What to say then, for a source with words of its own (a decoder's: the
  // file is cut short). May be empty, or give "": the file could not be read.
  std::function<std::string()> failure;
  // A regular file that holds exactly these bytes from its start, for a
  // reader that must go back and forth in them (the mail reader); -1 when the
  // bytes exist only as they come (a pipe, a decoder).
  int seekable_fd = -1;
};

// What else the run waits on while a stream's bytes (a pipe's, a terminal's)
// are slow to come, which they may be for as long as their writer likes: the
// descriptors to watch besides, and what to do when one of them is ready.
// Whoever owns them (the readers' pool) sets it for as long as they exist.
struct AlsoAwaited {
  std::function<std::vector<int>()> descriptors;
  std::function<void()> attend;
};

// Reads a file's bytes as stored (CRs and Ctrl-Z untouched, see toDosText) in
// large blocks, for files of any size in bounded memory. A large regular file is
// mapped into memory one window at a time where the platform can do that, so
// its bytes are not copied at all; anything else is read into a buffer. When
// another program cuts a mapped file shorter while it is being read, the run
// ends at once with shrunk_status and shrunk_message on the error console, instead
// of the bus error the system would raise.
struct FileBlocks {
  FileBlocks() = default;
  FileBlocks(const FileBlocks&) = delete;
  FileBlocks& operator=(const FileBlocks&) = delete;
  ~FileBlocks();

  // False when the path cannot be opened for reading (a folder included).
  bool open(const std::string& path);
  // Reads standard input instead, a pipe of any length included; it stays
  // open when this is closed.
  bool openStandardInput();
  // The next block of the file, valid until the next call; empty at the end.
  std::string_view next();
  // True when reading stopped on an error rather than at the end.
  bool failed() const { return error; }
  // The size of the open regular file as it is now; -1 when it is none or
  // the system does not tell.
  long long sizeNow() const;
  // True when the regular file is shorter now than when it was opened:
  // another program cut it while it was read, and what was read lacks the rest.
  bool cutShort() const {
    long long now = sizeNow();
    return regular && now >= 0 && static_cast<unsigned long long>(now) < size;
  }
  void close();

  // For tests only: when not negative, this many more windows are mapped and
  // the mapping after them fails, as it may when address space runs short;
  // it is back at -1 then.
  static inline int mappings_before_failure = -1;
  // The status the run ends with when a mapped file is cut short under it:
  // 1, or what a reader process tells its parent by.
  static inline int shrunk_status = 1;
  // See AlsoAwaited; a stream opened while it is set is read through its
  // descriptor, so that waiting for it can watch those too.
  static inline AlsoAwaited also_awaited;

  std::string shrunk_message;
  std::FILE* file = nullptr;
  bool borrowed = false;  // standard input, which is not ours to close
  bool regular = false;   // a regular file, which can be read again from its start
  bool error = false;
  bool awaited = false;           // a stream read through its descriptor (see also_awaited)
  bool ended = false;             // such a stream has met its end
  unsigned long long size = 0;    // of a mapped file
  unsigned long long offset = 0;  // where the next window of a mapped file starts
  void* window = nullptr;
  std::size_t window_size = 0;
  std::unique_ptr<char[]> buffer;
  std::size_t buffer_size = 0;
};

// The source that in gives from where it stands; in must outlive it.
BlockSource blocksOf(FileBlocks& in);
// The same for a reader that the source keeps for as long as it lives.
BlockSource blocksOf(const std::shared_ptr<FileBlocks>& in);
