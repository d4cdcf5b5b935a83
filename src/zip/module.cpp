// The zip module's entries, which the program finds by name when it loads the
// module. Nothing but plain C crosses between the two.
#include "zip/archive.h"

extern "C" __attribute__((visibility("default"))) int polldeckZipInterface(void) {
  return kZipInterface;
}

extern "C" __attribute__((visibility("default"))) const PolldeckZip* polldeckZip1(void) {
  return zipReader();
}
