// Whether code found on disk may run inside the program: the rule for a
// module of its own that lies somewhere other than the folder the program was
// built to load it from.
#pragma once

#include <sys/stat.h>

#include <string>

// Why the file at path may not be loaded: empty when it and every folder up to
// the root belong to root or to the user running the program and nobody else
// can write to them, so that nobody else can change what path names. A folder
// that anyone may write to passes when root owns it and its sticky bit keeps
// others from renaming or removing what lies in it, as with /tmp. path holds
// no links (it is what realpath gives) and file is what fstat tells of it as
// it was opened; a path that no longer names that file is refused.
std::string untrustedBecause(const std::string& path, const struct stat& file);
