// A file that a run reads now and replaces later (EDIT's datastring file),
// locked from the reading to the replacing, so that a second run that wants to
// do the same waits for the first instead of writing over its change.
#pragma once

#include <cstdint>
#include <functional>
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

  // Takes, for the save, the locks that mail programs honour on a mailbox:
  // a lock on the file's bytes (fcntl), and with dotlock also "<name>.lock"
  // beside it as Debian's mail tools make one (created only where none
  // stands; one left untouched for five minutes is taken for a leftover and
  // removed). Waits while a mail program holds either, first calling waiting
  // once. Where a lock cannot be had at all (no such locks, no right to make
  // files in the folder) the save goes on without it.
  void lockLikeMail(bool dotlock, const std::function<void()>& waiting);
  // Lets go of those locks; release does too.
  void unlockLikeMail();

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
  bool bytes_locked = false;
  std::string dotlock;  // the dotlock's name in the file's folder, while made
};
