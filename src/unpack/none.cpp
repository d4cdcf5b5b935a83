// A program built without decoders: it tells compressed files by their first
// bytes all the same, and says that it cannot unpack them.
#include "format.h"
#include "safe_text.h"
#include "unpack/unpack.h"

const PolldeckUnpacker* unpackers(const std::string& name, std::string& failure) {
  failure = format(
      "Can't unpack \"%s\": this Polldeck was built without the means to unpack "
      "compressed files.",
      safeText(name).c_str());
  return nullptr;
}
