// The decoders on arbitrary bytes: whatever the bytes, unpacking them whole
// and unpacking them handed over in small pieces give the same verdict and
// the same bytes (up to where the shorter stops, when the data is found
// wrong), within bounded memory.
//
// Input: a mode byte, then the bytes. The low six bits of the mode byte set
// the size of the pieces; bytes that show no kind of compression are given to
// the decoder that the top two bits pick.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "harness.h"
#include "unpack/decoders.h"
#include "unpack/unpack.h"

namespace {

// A fuzz input may unpack to far more than it is; this much is enough to
// compare.
constexpr std::size_t kMostOut = std::size_t{64} << 20;

struct Unpacked {
  std::string bytes;
  std::string failure;
};

Unpacked unpack(std::string_view data, int kind, std::size_t piece) {
  std::size_t at = 0;
  auto next = [&]() {
    std::string_view block = data.substr(at, piece);
    at += block.size();
    return block;
  };
  Unpacked got;
  UnpackedBlocks blocks;
  std::string_view first = next();
  if (!blocks.open(
          next, [] { return false; }, first, kind, "fuzz", unpackDecoders())) {
    got.failure = blocks.failure;
    return got;
  }
  for (std::string_view b = blocks.next(); !b.empty() && got.bytes.size() < kMostOut;
       b = blocks.next())
    got.bytes += b;
  got.failure = blocks.failure;
  return got;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  unsigned mode = data[0];
  std::string_view bytes(reinterpret_cast<const char*>(data) + 1, size - 1);
  int kind = packingOf(bytes);
  if (kind == 0) kind = kPackedGzip + static_cast<int>(mode >> 6);
  Unpacked whole = unpack(bytes, kind, bytes.size() + 1);
  Unpacked pieces = unpack(bytes, kind, 1 + (mode & 63) * 7);
  if (whole.failure != pieces.failure)
    fail("whole: \"" + whole.failure + "\", in pieces: \"" + pieces.failure + "\"");
  // Data found wrong may be noticed sooner or later, as the pieces fall; what
  // came out before is the same bytes all the same.
  const std::string& shorter =
      whole.bytes.size() < pieces.bytes.size() ? whole.bytes : pieces.bytes;
  const std::string& longer = &shorter == &whole.bytes ? pieces.bytes : whole.bytes;
  bool same = whole.failure.empty() ? whole.bytes == pieces.bytes
                                    : longer.compare(0, shorter.size(), shorter) == 0;
  if (!same)
    fail("whole and in pieces unpack to different bytes (" + std::to_string(whole.bytes.size()) +
         " and " + std::to_string(pieces.bytes.size()) + ")");
  return 0;
}
