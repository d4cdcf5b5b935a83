// The unpacking module's entry, which the program finds by name when it loads
// the module. Nothing but plain C crosses between the two.
#include <type_traits>

#include "unpack/decoders.h"

extern "C" __attribute__((visibility("default"))) int polldeckUnpackInterface(void) {
  return kUnpackInterface;
}

extern "C" __attribute__((visibility("default"))) const PolldeckUnpacker* polldeckUnpacker1() {
  return unpackDecoders();
}

static_assert(std::is_same_v<decltype(polldeckUnpackInterface), PolldeckUnpackInterface>);
static_assert(std::is_same_v<decltype(polldeckUnpacker1), PolldeckUnpackEntry>);
