/*
 * Asks Windows for the process's peak working set, which counts pages resident in physical memory.
 */
#include <windows.h>
// After windows.h, which it needs.
#include <psapi.h>

#include "exit_platform.h"

long long mostMemoryTaken() {
  PROCESS_MEMORY_COUNTERS counters;
  if (!K32GetProcessMemoryInfo(GetCurrentProcess(), &counters, sizeof counters)) return 0;
  return static_cast<long long>(counters.PeakWorkingSetSize);
}
