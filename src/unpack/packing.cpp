#include "unpack/packing.h"

#include "ascii.h"
#include "blocks.h"
#include "format.h"
#include "safe_text.h"
#include "unpack/module.h"

namespace {

bool looksLikeBzip2(std::string_view b) {
  // "BZh" and the block size, then a block or the end of the stream: text
  // that happens to begin with "BZh1" is not taken for it.
  if (b.size() < 10 || !startsWith(b, "BZh") || b[3] < '1' || b[3] > '9') return false;
  std::string_view next = b.substr(4, 6);
  return next == "\x31\x41\x59\x26\x53\x59" || next == "\x17\x72\x45\x38\x50\x90";
}

bool looksLikeZstd(std::string_view b) {
  if (startsWith(b, "\x28\xb5\x2f\xfd")) return true;
  // A frame that a reader skips, which may come first.
  return b.size() >= 4 && (static_cast<unsigned char>(b[0]) & 0xf0) == 0x50 &&
         b.substr(1, 3) == "\x2a\x4d\x18";
}

}  // namespace

int packingOf(std::string_view first) {
  if (startsWith(first, "\x1f\x8b\x08")) return kPackedGzip;
  if (looksLikeBzip2(first)) return kPackedBzip2;
  if (startsWith(first, std::string_view("\xfd"
                                         "7zXZ\0",
                                         6)))
    return kPackedXz;
  if (looksLikeZstd(first)) return kPackedZstd;
  return 0;
}

const char* packingName(int kind) {
  switch (kind) {
    case kPackedGzip:
      return "gzip";
    case kPackedBzip2:
      return "bzip2";
    case kPackedXz:
      return "xz";
    case kPackedZstd:
      return "zstd";
  }
  return "compressed";
}

int packingOfFile(const std::string& path) {
  FileBlocks in;
  return in.open(path) ? packingOf(in.next()) : 0;
}

std::string compressedEditMessage(const std::string& name, int kind) {
  return format(
      "\"%s\" is compressed with %s; EDIT can't rewrite a compressed file in place. "
      "Unpack it first (%s -d), then edit it.",
      safeText(name).c_str(), packingName(kind), packingName(kind));
}
