// What a held file asks of the system, answered once for POSIX
// (held_file_posix.cpp) and once for Windows (held_file_win32.cpp). Only the
// held file includes this.
#pragma once

#include <string>
#include <vector>

#include "replace_platform.h"

// Opens the file at the spot's name for reading, to be held, never through
// a symbolic link and never waiting for a named pipe's writer; kNoFile when
// it cannot be opened.
FileHandle openToHold(const FileSpot& spot);

// Right after openToHold failed for the attempts'th time: true when the file
// may open if it is tried again a moment later.
bool openedLater(int attempts);

void closeFile(FileHandle file);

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

// Locks the open file's bytes as mail programs lock a mailbox (fcntl), for
// reading, so that one that wants to write waits. With wait, waits while one
// writes. kUnsupported where the system has no such locks.
Locked lockBytes(FileHandle file, bool wait);
void unlockBytes(FileHandle file);

// Makes name in the spot's folder as a dotlock: created only where nothing
// stands, never through a link. kBusy while another stands there that was
// changed less than stale_seconds ago; an older one is removed and the lock
// made anew. kUnsupported where none can be made.
Locked makeDotLock(const FileSpot& spot, const std::string& name, int stale_seconds);
