#include <sys/resource.h>

#include "exit_platform.h"

long long mostMemoryTaken() {
  struct rusage usage;
  if (::getrusage(RUSAGE_SELF, &usage) != 0) return 0;
#ifdef __APPLE__
  return static_cast<long long>(usage.ru_maxrss);
#else
  // Linux and the BSDs count it in KiB.
  return static_cast<long long>(usage.ru_maxrss) * 1024;
#endif
}
