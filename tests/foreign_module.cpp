// A mail module of another make: its entry has the name the program calls,
// but built with FOREIGN_INTERFACE it tells that interface version, and
// without it none at all, as modules did before they were asked. Built with
// FOREIGN_ANSWER too, it answers every reading so, as a module out of memory
// answers kMailNoMemory.
#include <cstdlib>

#include "mail/module.h"

#ifdef FOREIGN_INTERFACE
extern "C" __attribute__((visibility("default"))) int polldeckMailInterface(void) {
  return FOREIGN_INTERFACE;
}
#endif

extern "C" __attribute__((visibility("default"))) int polldeckReadMailMessage2(int, long long,
                                                                               long long,
                                                                               PolldeckMailSink*) {
#ifdef FOREIGN_ANSWER
  return FOREIGN_ANSWER;
#else
  // Called, it would be read through an interface the two sides do not share.
  std::abort();
#endif
}
