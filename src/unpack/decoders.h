// The decoders behind the unpacking module, over zlib, libbz2, liblzma and
// libzstd; also linked straight into the tests and the fuzz harness.
#pragma once

#include "unpack/module.h"

const PolldeckUnpacker* unpackDecoders();
