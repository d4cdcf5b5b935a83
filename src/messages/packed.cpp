// Compressed files (gzip, bzip2, xz, zstd): what they hold, unpacked as it is
// read.
#include <memory>

#include "messages/file_input.h"
#include "unpack/unpack.h"

bool isPacked(std::string_view first) { return packingOf(first) != 0; }

BlockSource unpackPacked(FileInput& in) {
  auto unpacked = std::make_shared<UnpackedBlocks>();
  unpacked->open(in.blocks.next, in.blocks.failed, in.first, packingOf(in.first), in.path);
  BlockSource held;
  held.next = [unpacked] { return unpacked->next(); };
  held.failed = [unpacked] { return unpacked->failed(); };
  held.failure = [unpacked] { return unpacked->failure; };
  return held;
}
