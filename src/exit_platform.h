// What ending a run asks of the system, answered once for POSIX
// (exit_posix.cpp) and once for Windows (exit_win32.cpp).
#pragma once

// The most memory the process has held at once so far, in bytes; 0 when the
// system does not tell.
long long mostMemoryTaken();
