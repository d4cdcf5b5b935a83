// Replacing a file, the one way every mode does it: the new file is written
// beside the old one and renamed over it only when complete, in a folder held
// open from the moment the name is first looked at. The name is never looked
// up again from the path, so a file or a symbolic link that someone puts in
// its place meanwhile is itself replaced, never written through.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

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
};

// Why a file was not replaced.
enum class ReplaceFailure {
  kNone,
  kCannotWrite,  // no new file, or it could not be written or renamed
  kForeignLink,  // a symbolic link that another user put in a shared folder
  kChanged,      // the held file was changed by another program (see commit)
};

// Finds where the file that path names lives, for reading it and replacing it
// later. A symbolic link that path names is followed, to the file it names,
// only where a shell's ">" follows it when the system protects links: in a
// folder that everyone may write to and only a file's owner may remove from
// (such as /tmp), only a link made by this user or by the folder's owner.
// Such a link of another's gives kForeignLink; a path whose folder cannot be
// opened kCannotWrite.
ReplaceFailure findSpot(const std::string& path, FileSpot& spot);

// The message that tells why path was not replaced, ending in a newline;
// empty for kCannotWrite, whose message each mode words itself.
std::string replaceRefusal(const std::string& path, ReplaceFailure failure);

// A new file in the place of an old one, written piece by piece. It takes the
// old one's place only through commit; until then, and on every other way out
// (a failed write, an exception, one of the ending signals), the new file is
// removed and the old one stays as it was. The old file's owner and
// permissions are kept where the platform has them.
class Replacement {
 public:
  // Finds path's spot (see findSpot) and creates the new file in it.
  explicit Replacement(const std::string& path);
  // The same in a spot found already, which must outlive the replacement.
  explicit Replacement(const FileSpot& spot);
  ~Replacement();
  Replacement(const Replacement&) = delete;
  Replacement& operator=(const Replacement&) = delete;

  // kNone while the replacement can still go through.
  ReplaceFailure failure() const { return failure_; }

  bool write(std::string_view bytes);

  // Puts the new file on the disk and renames it over the old one. With held
  // (the stamp of the file this run holds open at the name), only when that
  // very version of it still stands at the name right before the rename:
  // kChanged otherwise. False when it did not go through (see failure).
  bool commit(const FileStamp* held = nullptr);

 private:
  void create();

  FileSpot own_spot_;
  const FileSpot& spot_;
  ReplaceFailure failure_ = ReplaceFailure::kNone;
  std::string temp_;
  std::FILE* file_ = nullptr;
  bool renamed_ = false;
};

// Replaces the file at path with pieces as a whole through a Replacement;
// kNone when done.
ReplaceFailure replaceFile(const std::string& path, const std::vector<std::string_view>& pieces);

// For tests only: called with the new file's path once it is written, before
// it is renamed over the old one, so a test can interrupt a save right there.
inline void (*before_rename_for_tests)(const std::string& temp) = nullptr;
