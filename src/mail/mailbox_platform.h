// What the mailbox cutter asks of the system, answered once for POSIX
// (mailbox_posix.cpp) and once for Windows (mailbox_win32.cpp). Only the
// cutter and the readers of message bases, which read a base's files from any
// place too, include this.
#pragma once

#include <cstddef>
#include <cstdint>

// Reads the bytes [from, from + n) of the file fd into into, fewer at its
// end, and returns how many it read; failed is set when an error stopped it.
std::size_t readFileAt(int fd, std::int64_t from, char* into, std::size_t n, bool& failed);

// The size of the open file fd; -1 when it cannot be told.
std::int64_t fileSizeOf(int fd);
