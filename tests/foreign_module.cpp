// A mail module of another make: its entry has the name the program calls,
// but built with FOREIGN_INTERFACE it tells that interface version, and
// without it none at all, as modules did before they were asked.
#include <cstdlib>

#include "mail/module.h"

#ifdef FOREIGN_INTERFACE
extern "C" __attribute__((visibility("default"))) int polldeckMailInterface(void) {
  return FOREIGN_INTERFACE;
}
#endif

// Called, it would be read through an interface the two sides do not share.
extern "C" __attribute__((visibility("default"))) int polldeckReadMailMessage2(int, long long,
                                                                               long long,
                                                                               PolldeckMailSink*) {
  std::abort();
}
