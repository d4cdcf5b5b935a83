// A POSIX path's folders end in "/".
#include "paths.h"

bool isPathSeparator(char c) { return c == '/'; }
const char kPathSeparator = '/';
