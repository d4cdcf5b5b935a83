// How the system spells a path: the characters that end a folder's name in
// it, answered once for POSIX (paths_posix.cpp) and once for Windows
// (paths_win32.cpp).
#pragma once

// True when c ends a folder's name in a path. On Windows that is "\", "/"
// and the ":" of a drive: "C:" names the current folder of drive C.
bool isPathSeparator(char c);

// What the system puts between a folder and a name in it.
extern const char kPathSeparator;
