// Compressed files (gzip, bzip2, xz, zstd): what they hold, unpacked as it is
// read.
#include <memory>

#include "messages/file_input.h"
#include "unpack/unpack.h"

bool isPacked(std::string_view first) { return packingOf(first) != 0; }

bool unpackPacked(FileInput& in, BlockSource& held, std::string& failure) {
  auto unpacked = std::make_shared<UnpackedBlocks>();
  if (!unpacked->open(in.blocks.next, in.blocks.failed, in.first, packingOf(in.first), in.path)) {
    failure = unpacked->failure;
    return false;
  }
  held.next = [unpacked] { return unpacked->next(); };
  held.failed = [unpacked] { return unpacked->failed(); };
  held.failure = [unpacked] { return unpacked->failure; };
  return true;
}
