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

// Cuts file off behind what was written into it. A file that is no longer is
// left alone: cutting it would still cost a change of its times.
bool cutBehindWritten(std::FILE* file);
