// What the block reader asks of the system, answered once for POSIX
// (blocks_posix.cpp) and once for Windows (blocks_win32.cpp). Only the block
// reader includes this.
#pragma once

#include <cstddef>
#include <cstdio>
#include <string_view>

struct FileBlocks;

// Looks at the file that in has just opened: false for a folder, which opens
// too but has no bytes to read. Where the system can tell, a regular file is
// marked so, with its size and a buffer fitted to it.
bool examineOpened(FileBlocks& in);

// Standard input is read as stored, without the C library's newline
// translation where it has one.
void readStandardInputAsStored();

// True when file is a regular file, which can be read again from its start.
bool isRegularStream(std::FILE* file);

// The next window of a large regular file, mapped into memory where the
// system can do that. True when that answered: window is then the mapped
// bytes, or empty at the end or on an error (in.error). False when the file
// is to be read into the buffer from where it stands.
bool mapNextWindow(FileBlocks& in, std::string_view& window);

// True when in, a stream just opened (neither a regular file nor a folder),
// is to be read through its descriptor: while something else is awaited
// (FileBlocks::also_awaited) where the system can watch both.
bool readsThroughDescriptor(const FileBlocks& in);

// The next block of such a stream, read into in's buffer as fread would:
// full unless the stream ends (in.ended) or fails (in.error). Meanwhile what
// else is awaited is attended to as soon as it is ready.
std::size_t readAwaiting(FileBlocks& in);

// Lets go of the window mapped last, if any, as the file closes.
void closeMapping(FileBlocks& in);
