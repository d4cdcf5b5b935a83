// The decoders linked into the program itself, where there is no module to
// load (Windows).
#include "unpack/decoders.h"
#include "unpack/unpack.h"

const PolldeckUnpacker* unpackers(const std::string&, std::string&) { return unpackDecoders(); }
