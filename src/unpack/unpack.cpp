/*
 * Turns a compressed source into blocks of unpacked bytes that the caller pulls. open picks the
 * decoders and starts one; next then feeds stored blocks to step until the output buffer is full,
 * the stream ends or something fails. A failure is kept as text, which failed() tests, while
 * running out of memory throws std::bad_alloc instead.
 */
#include "unpack/unpack.h"

#include <new>
#include <utility>

#include "exit.h"
#include "format.h"
#include "safe_text.h"

namespace {

// Unpacked bytes go out in blocks of this size, small enough to stay in the
// processor's cache for whoever reads them next.
constexpr std::size_t kOutBlock = std::size_t{256} << 10;

std::string unpackFailure(int status, int kind, const std::string& file_name) {
  const char* kind_name = packingName(kind);
  std::string name = safeText(file_name);
  switch (status) {
    case kUnpackTruncated:
      return format("\"%s\" is cut short: its %s data ends before it is complete.", name.c_str(),
                    kind_name);
    case kUnpackTooLarge:
      return format("\"%s\" would need more than %llu MiB of memory to unpack its %s data.",
                    name.c_str(), kUnpackMemoryLimit >> 20, kind_name);
    default:
      return format("\"%s\" is damaged: its %s data can't be unpacked.", name.c_str(), kind_name);
  }
}

}  // namespace

UnpackedBlocks::~UnpackedBlocks() { close(); }

bool UnpackedBlocks::open(std::function<std::string_view()> next, std::function<bool()> failed,
                          std::string_view first, int packing, const std::string& file_name,
                          const PolldeckUnpacker* given) {
  // Comes before decoders is replaced, because close ends an earlier decoder through the table
  // that made it.
  close();
  failure.clear();
  in_next = std::move(next);
  in_failed = std::move(failed);
  kind = packing;
  name = file_name;
  decoders = given ? given : unpackers(name, failure);
  if (!decoders) return false;
  // Kind k is the bit 1 << k: xz, kind 3, needs the bit of value 8 in kinds.
  if (!(decoders->kinds & (1 << kind))) {
    failure = format("\"%s\" is compressed with %s, which this Polldeck can't unpack.",
                     safeText(name).c_str(), packingName(kind));
    return false;
  }
  decoder = decoders->open(kind);
  if (!decoder) throw std::bad_alloc();
  out.reset(new unsigned char[kOutBlock]);
  // Only a pointer to first is kept, so its bytes must stay in place until next has used them. An
  // empty first counts as the end of the input.
  buffers = PolldeckUnpackBuffers{reinterpret_cast<const unsigned char*>(first.data()),
                                  first.size(), nullptr, 0, first.empty()};
  ended = false;
  return true;
}

std::string_view UnpackedBlocks::next() {
  if (!decoder || ended || failed()) return {};
  buffers.out = out.get();
  buffers.out_left = kOutBlock;
  for (;;) {
    if (buffers.in_left == 0 && !buffers.input_ends) {
      std::string_view block = in_next();
      // Asked before the block is looked at: an empty block after a read error would otherwise
      // pass for the end of the input and be reported as data cut short.
      if (in_failed()) {
        failure = cantOpenMessage(name);
        break;
      }
      buffers.in = reinterpret_cast<const unsigned char*>(block.data());
      buffers.in_left = block.size();
      buffers.input_ends = block.empty();
    }
    int status = decoders->step(decoder, &buffers);
    if (status == kUnpackNoMemory) throw std::bad_alloc();
    if (status == kUnpackEnd) ended = true;
    // What was unpacked before the data went wrong is still handed out;
    // the next call gives nothing.
    if (status != kUnpackMore && status != kUnpackEnd) failure = unpackFailure(status, kind, name);
    // A block is handed out when it is full, or at the end.
    if (buffers.out_left == 0 || ended || failed()) break;
  }
  std::size_t got = kOutBlock - buffers.out_left;
  if (got == 0) return {};
  return std::string_view(reinterpret_cast<const char*>(out.get()), got);
}

// Clearing decoder lets the destructor call this again after an explicit close without ending the
// decoder twice.
void UnpackedBlocks::close() {
  if (decoder) decoders->close(decoder);
  decoder = nullptr;
}
