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

// Opens path for writing without emptying it first, creating it when it is
// missing; cuttable tells whether what is left behind the written text can be
// cut off at the end (cutBehindWritten): only a regular file's can. Where the
// system does not cut so (Windows), the file is emptied as it opens and
// cuttable is false.
std::FILE* openForRewriting(const std::string& path, bool& cuttable);

// Cuts file off behind what was written into it. A file that is no longer is
// left alone: cutting it would still cost a change of its times.
bool cutBehindWritten(std::FILE* file);
