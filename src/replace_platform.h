// What replacing a file asks of the system, answered once for POSIX
// (replace_posix.cpp) and once for Windows (replace_win32.cpp). Only the
// replacing (replace.cpp) and the held file include this.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

#include "file_spot.h"

// What findSpot answers.
enum class SpotFound { kFound, kForeignLink, kNoFolder };

// Finds the folder and name of the file that path names (see findSpot).
SpotFound findSpotOf(const std::string& path, FileSpot& spot);

// Lets go of the spot's folder.
void closeSpot(FileSpot& spot);

// The stamp of the open file.
bool stampOf(FileHandle file, FileStamp& stamp);

// True when the regular file at the spot's name could be opened for writing.
bool mayWriteAt(const FileSpot& spot);

// Creates name in the spot's folder for writing, failing with errno EEXIST
// when something stands there already, never through a symbolic link. Where
// the system has owners and modes, it gets those of the file at the spot's
// name (when there is one), so the replacement keeps them.
std::FILE* createInSpot(const FileSpot& spot, const std::string& name);

// Puts what was written into file on the disk; false when that failed.
bool syncToDisk(std::FILE* file);

// Renames from in the spot's folder over the spot's name, which a symbolic
// link put there is not followed through either. held tells that this run
// holds the old file open (HeldFile).
bool renameInSpot(const FileSpot& spot, const std::string& from, bool held);

// Removes name from the spot's folder.
void removeInSpot(const FileSpot& spot, const std::string& name);

// This process's number, which the names of new files mix in.
unsigned long long processNumber();

// The signals that end a run from outside while it can still clean up after
// itself (Ctrl-C, a closed terminal, and kill's default), where the system
// has them. One save at a time watches them: like the signals, what they do is
// the process's.
//
// holdEndingSignals holds them back until releaseEndingSignals, so that they
// never find the pending file's name half set.
void holdEndingSignals();
void releaseEndingSignals();
// Between these two, those of them that the run does not ignore remove the
// pending file and lock first and then end the run as they would have.
// Watches may overlap: the last unwatch ends them.
void watchEndingSignals();
void unwatchEndingSignals();
// The new file of the save in progress, name in spot's folder; nullptr when
// there is none.
void setPendingFile(const FileSpot* spot, const char* name);
// The dotlock a save holds, name in spot's folder; nullptr when none.
void setPendingLock(const FileSpot* spot, const char* name);
