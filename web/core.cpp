// The page's WebAssembly module: libpolldeck's C interface (src/lib/polldeck.h),
// whose functions the package's module calls, and nothing that runs on its own.
#include "lib/polldeck.h"
