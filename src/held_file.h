// A file that a run reads now and replaces later (EDIT's datastring file),
// locked from the reading to the replacing, so that a second run that wants to
// do the same waits for the first instead of writing over its change.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

struct HeldFile {
  HeldFile() = default;
  HeldFile(const HeldFile&) = delete;
  HeldFile& operator=(const HeldFile&) = delete;
  ~HeldFile() { release(); }

  enum Result { kHeld, kBusy, kCannotOpen };
  // Opens path, locks it and reads its bytes. With wait, waits while another
  // run holds it; without, returns kBusy then. A replaced file (its name now
  // names another one, as after another run's save) is opened again, so the
  // lock is always on the file that path names. Where the file system has no
  // locks the file is held without one: unchanged still guards the replacing.
  Result hold(const std::string& path, bool wait);

  // True when path still names the held file and its size, time of change
  // and bytes are what was read: nobody changed it since.
  bool unchanged() const;

  // Replaces the held file with bytes as replaceFile does. The lock is kept
  // until the new file has taken the old one's name.
  bool replace(std::string_view bytes);

  // Unlocks and closes the file.
  void release();

  bool held() const { return is_open; }

  std::string path;
  std::string bytes;  // as stored, read under the lock

  bool is_open = false;
  // The open file as the system names it: a file descriptor, or on Windows a
  // handle. Which file it is: its device or volume, and its number there.
  std::intptr_t handle = -1;
  unsigned long long volume = 0;
  unsigned long long index = 0;
  unsigned long long size = 0;
  long long changed_seconds = 0;
  long long changed_nanoseconds = 0;
};
