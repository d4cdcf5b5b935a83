#include "messages/kinds.h"

#include <array>

namespace {

// Packed files come here (gzip, bzip2, xz, zstd), each told by its first
// bytes: a row of its test and the source of what it holds.
constexpr std::array<Packing, 1> kPackings = {{
    {isPacked, unpackPacked},
}};

// One packing is undone, as zcat does: a packed file inside a packed one is
// read as it is stored, since unpacking that too would let a file of a few
// KiB hold terabytes.
constexpr int kMostPackings = 1;

// Tried in this order on what a file holds once it is unpacked; a file that
// is none of them is plain text.
constexpr FileKind kKinds[] = {
    {isMailInput, readMailInput},
    {isJamInput, readJamInput},
    {isPacketInput, readPacketInput},
    {isZipInput, readZipInput},
};

}  // namespace

bool readFileInput(FileInput& in, MessageSink& sink, std::string& failure) {
  for (const Packing& packing : kPackings) {
    if (in.depth >= kMostPackings || !packing.is(in.first)) continue;
    BlockSource held;
    if (!packing.unpack(in, held, failure)) return refuseKind(sink, failure, failure);
    FileInput inside{in.path, held, held.next(), in.depth + 1, in.in_memory};
    return readFileInput(inside, sink, failure);
  }
  for (const FileKind& kind : kKinds)
    if (kind.is(in)) return kind.read(in, sink, failure);
  return readPlainInput(in, sink, failure);
}
