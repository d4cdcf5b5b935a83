// Which compression, if any, a file's first bytes show. Told apart from
// everything else on every build, so that EDIT can refuse such a file even
// where nothing unpacks it.
#pragma once

#include <string>
#include <string_view>

// The kind of compression (kPackedGzip ... in unpack/module.h) that the first
// bytes of a file show; 0 when they show none.
int packingOf(std::string_view first);

// The kind's name as its tool is called: "gzip", "bzip2", "xz", "zstd".
const char* packingName(int kind);

// The kind of compression of the file at path; 0 when it shows none or cannot
// be read.
int packingOfFile(const std::string& path);

// What EDIT says of the file called name, compressed with kind: it writes its
// change back into what it read, which a compressed file cannot take where
// it stands.
std::string compressedEditMessage(const std::string& name, int kind);
