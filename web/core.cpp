// The page's WebAssembly module: the web core's C interface (see
// src/web/polldeck_web.h), and nothing that runs on its own.
#include "web/polldeck_web.h"
