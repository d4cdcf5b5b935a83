// Replacing a file, the one way every mode does it: the new file is written
// beside the old one and renamed over it only when complete, in a folder held
// open from the moment the name is first looked at. The name is never looked
// up again from the path, so a file or a symbolic link that someone puts in
// its place meanwhile is itself replaced, never written through.
#pragma once

#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "file_spot.h"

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

// The stamp of what stands at the spot's name now, a symbolic link itself
// rather than what it names. False when nothing can be examined there (absent
// tells whether because nothing is there).
bool stampAt(const FileSpot& spot, FileStamp& stamp, bool* absent = nullptr);

// Opens the file at the spot's name for writing into it where it stands:
// created when missing, emptied first with empty, and through no link but
// the spot's own (see through_link), so that a link put at the name since
// the spot was found is never written through. regular tells whether it is a
// regular file, whose rest behind what is written can be cut off. nullptr
// when it cannot be opened.
std::FILE* openInSpot(const FileSpot& spot, bool empty, bool& regular);

// Opens the device or pipe that stands at the spot's name for writing into it
// as it is: never creating anything, and through no link but the spot's own
// (see through_link). nullptr when no device or pipe stands there.
std::FILE* openDeviceAt(const FileSpot& spot);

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
