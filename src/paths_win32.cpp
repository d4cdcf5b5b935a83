// A Windows path's folders end in "\" or "/", and a drive's name in ":".
#include "paths.h"

bool isPathSeparator(char c) { return c == '\\' || c == '/' || c == ':'; }
const char kPathSeparator = '\\';
