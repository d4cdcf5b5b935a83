// A file that a run reads now and replaces later (EDIT's datastring file),
// locked from the reading to the replacing, so that a second run that wants to
// do the same waits for the first instead of writing over its change.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "replace.h"

struct HeldFile {
  HeldFile() = default;
  HeldFile(const HeldFile&) = delete;
  HeldFile& operator=(const HeldFile&) = delete;
  ~HeldFile() { release(); }

  enum Result { kHeld, kBusy, kCannotOpen, kRefused };
  // Finds where path's file lives (see findSpot), opens it there, locks it and
  // reads its bytes. With wait, waits while another run holds it; without,
  // returns kBusy then. A replaced file (its name now names another one, as
  // after another run's save) is opened again, so the lock is always on the
  // file that path names. Where the file system has no locks the file is held
  // without one: unchanged still guards the replacing. kRefused, with the
  // reason in refusal, for another user's link (see findSpot).
  Result hold(const std::string& path, bool wait);

  // True when the held file still stands at its name and its size, time of
  // change and bytes are what was read: nobody changed it since.
  bool unchanged() const;

  // Replaces the held file with bytes through a Replacement in its folder,
  // only when it is still unchanged right before the rename (kChanged
  // otherwise). The lock is kept until the new file has taken the old one's
  // name. kNone when done.
  ReplaceFailure replace(std::string_view bytes);

  // Unlocks and closes the file.
  void release();

  bool held() const { return is_open; }

  std::string path;
  std::string bytes;  // as stored, read under the lock
  std::string refusal;

  bool is_open = false;
  FileSpot spot;
  // The open file as the system names it (a file descriptor, or on Windows a
  // handle), and the version of it that was read.
  FileHandle handle = kNoFile;
  FileStamp stamp;
};
