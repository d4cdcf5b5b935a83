// What the DOS text module asks of the system, answered once for POSIX
// (dostext_posix.cpp) and once for Windows (dostext_win32.cpp). Only the DOS
// text module includes this.
#pragma once

#include <cstdio>
#include <string>

// True when something stands at path. The system is asked about a path
// exactly as fopen will take it, and a path that cannot be examined counts as
// existing, so that nothing is written over it.
bool pathExists(const std::string& path);

// This process's number, which the names of new files mix in.
unsigned long long processNumber();

// Where the symbolic link at path points, or path when it is no link: a link
// stays a link, and the file it points at gets the new text.
std::string followLink(const std::string& path);

// Creates name for writing, failing with errno EEXIST when it exists already.
// Where the system has owners and modes, it gets those of the file like (when
// there is one), so the replacement keeps them.
std::FILE* createNew(const std::string& name, const std::string& like);

// Puts what was written into file on the disk; false when that failed.
bool syncToDisk(std::FILE* file);

// Renames from over to; false when that failed.
bool renameOver(const std::string& from, const std::string& to);

// Opens path for writing without emptying it first, creating it when it is
// missing; cuttable tells whether what is left behind the written text can be
// cut off at the end (cutBehindWritten): only a regular file's can. Where the
// system does not cut so (Windows), the file is emptied as it opens and
// cuttable is false.
std::FILE* openForRewriting(const std::string& path, bool& cuttable);

// Cuts file off behind what was written into it. A file that is no longer is
// left alone: cutting it would still cost a change of its times.
bool cutBehindWritten(std::FILE* file);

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
// pending file first and then end the run as they would have.
void watchEndingSignals();
void unwatchEndingSignals();
// The new file of the save in progress; nullptr when there is none.
void setPendingFile(const char* temp);
