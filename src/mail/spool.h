// Temporary copies of what cannot be read twice, such as a pipe.
#pragma once

#include <string_view>

// A new temporary file, already removed from its folder so that nothing is
// left behind however the run ends; -1 when none can be made.
int temporaryFile();

// Writes all of bytes to fd; false when it cannot.
bool writeAll(int fd, std::string_view bytes);
