// The page's WebAssembly module: libpolldeck's C interface (src/lib/polldeck.h),
// whose functions the package's module calls, and nothing that runs on its own
// but the one thing the page asks beside them.
#include <cstdlib>
#include <cstring>
#include <string>

#include "lib/polldeck.h"
#include "messages/messages.h"

// The bytes the file at path holds, a compressed file's unpacked, into *bytes
// (freed with polldeck_free) and *size: the page takes the mail in a file
// apart itself, with its own MIME parser, as it does mail given as bytes.
// POLLDECK_UNREADABLE when the file cannot be read to its end, which
// polldeck_tally_add_file and polldeck_read_file then say in the program's
// words; POLLDECK_NO_MEMORY.
extern "C" POLLDECK_API int pd_file_bytes(const char* path, char** bytes, size_t* size) {
  std::string held, failure;
  int packing = 0;
  if (!path || !fileBytes(path, held, packing, failure)) return POLLDECK_UNREADABLE;
  char* copy = static_cast<char*>(std::malloc(held.size() + 1));
  if (!copy) return POLLDECK_NO_MEMORY;
  std::memcpy(copy, held.data(), held.size());
  *bytes = copy;
  *size = held.size();
  return POLLDECK_OK;
}
