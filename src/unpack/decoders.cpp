#include "unpack/decoders.h"

#include <algorithm>
#include <climits>
#include <new>

// Which libraries this build has; a kind without its library is one the
// decoders say they cannot unpack.
#ifdef POLLDECK_UNPACK_GZIP
#include <zlib.h>
#endif
#ifdef POLLDECK_UNPACK_BZIP2
#include <bzlib.h>
#endif
#ifdef POLLDECK_UNPACK_XZ
#include <lzma.h>
#endif
#ifdef POLLDECK_UNPACK_ZSTD
#include <zstd.h>
#include <zstd_errors.h>
#endif

namespace {

// What one call of a library gave, besides the statuses of module.h.
constexpr int kMemberEnded = -1;

// The libraries count in unsigned int; a larger block is taken in parts.
[[maybe_unused]] unsigned int part(std::size_t n) {
  return static_cast<unsigned int>(std::min<std::size_t>(n, UINT_MAX));
}

// Moves the buffers along to what a library left of them.
void moved(PolldeckUnpackBuffers& b, std::size_t in_left, std::size_t out_left) {
  b.in += b.in_left - in_left;
  b.in_left = in_left;
  b.out += b.out_left - out_left;
  b.out_left = out_left;
}

// One kind of compression over its library: start, one call of the library
// (a kUnpack* status or kMemberEnded), a start over for the next member, end.
struct Kind {
  void* (*start)();
  int (*run)(void* state, PolldeckUnpackBuffers& b);
  int (*restart)(void* state);
  void (*end)(void* state);
};

#ifdef POLLDECK_UNPACK_GZIP
void* startGzip() {
  z_stream* z = new (std::nothrow) z_stream{};
  if (z && inflateInit2(z, 16 + MAX_WBITS) == Z_OK) return z;
  delete z;
  return nullptr;
}

int runGzip(void* state, PolldeckUnpackBuffers& b) {
  z_stream& z = *static_cast<z_stream*>(state);
  unsigned int in = part(b.in_left), out = part(b.out_left);
  z.next_in = const_cast<unsigned char*>(b.in);
  z.avail_in = in;
  z.next_out = b.out;
  z.avail_out = out;
  int r = inflate(&z, Z_NO_FLUSH);
  moved(b, b.in_left - (in - z.avail_in), b.out_left - (out - z.avail_out));
  if (r == Z_STREAM_END) return kMemberEnded;
  if (r == Z_OK || r == Z_BUF_ERROR) return kUnpackMore;
  return r == Z_MEM_ERROR ? kUnpackNoMemory : kUnpackDamaged;
}

int restartGzip(void* state) {
  return inflateReset(static_cast<z_stream*>(state)) == Z_OK ? kUnpackMore : kUnpackDamaged;
}

void endGzip(void* state) {
  inflateEnd(static_cast<z_stream*>(state));
  delete static_cast<z_stream*>(state);
}
#endif

#ifdef POLLDECK_UNPACK_BZIP2
void* startBzip2() {
  bz_stream* z = new (std::nothrow) bz_stream{};
  if (z && BZ2_bzDecompressInit(z, 0, 0) == BZ_OK) return z;
  delete z;
  return nullptr;
}

int runBzip2(void* state, PolldeckUnpackBuffers& b) {
  bz_stream& z = *static_cast<bz_stream*>(state);
  unsigned int in = part(b.in_left), out = part(b.out_left);
  z.next_in = const_cast<char*>(reinterpret_cast<const char*>(b.in));
  z.avail_in = in;
  z.next_out = reinterpret_cast<char*>(b.out);
  z.avail_out = out;
  int r = BZ2_bzDecompress(&z);
  moved(b, b.in_left - (in - z.avail_in), b.out_left - (out - z.avail_out));
  if (r == BZ_STREAM_END) return kMemberEnded;
  if (r == BZ_OK) return kUnpackMore;
  return r == BZ_MEM_ERROR ? kUnpackNoMemory : kUnpackDamaged;
}

// libbz2 has no reset: the next member gets a decoder of its own.
int restartBzip2(void* state) {
  bz_stream& z = *static_cast<bz_stream*>(state);
  BZ2_bzDecompressEnd(&z);
  z = bz_stream{};
  return BZ2_bzDecompressInit(&z, 0, 0) == BZ_OK ? kUnpackMore : kUnpackNoMemory;
}

void endBzip2(void* state) {
  BZ2_bzDecompressEnd(static_cast<bz_stream*>(state));
  delete static_cast<bz_stream*>(state);
}
#endif

#ifdef POLLDECK_UNPACK_XZ
// liblzma reads concatenated streams and their padding itself, and holds its
// memory to the limit.
void* startXz() {
  lzma_stream* z = new (std::nothrow) lzma_stream;
  if (!z) return nullptr;
  *z = LZMA_STREAM_INIT;
  if (lzma_stream_decoder(z, kUnpackMemoryLimit, LZMA_CONCATENATED) == LZMA_OK) return z;
  delete z;
  return nullptr;
}

int runXz(void* state, PolldeckUnpackBuffers& b) {
  lzma_stream& z = *static_cast<lzma_stream*>(state);
  z.next_in = b.in;
  z.avail_in = b.in_left;
  z.next_out = b.out;
  z.avail_out = b.out_left;
  // Once the input is known to end, liblzma checks that the stream ends with it.
  lzma_ret r = lzma_code(&z, b.input_ends ? LZMA_FINISH : LZMA_RUN);
  moved(b, z.avail_in, z.avail_out);
  switch (r) {
    case LZMA_OK:
      return kUnpackMore;
    case LZMA_STREAM_END:
      return kUnpackEnd;
    case LZMA_BUF_ERROR:
      return b.input_ends && b.in_left == 0 ? kUnpackTruncated : kUnpackDamaged;
    case LZMA_MEM_ERROR:
      return kUnpackNoMemory;
    case LZMA_MEMLIMIT_ERROR:
      return kUnpackTooLarge;
    default:
      return kUnpackDamaged;
  }
}

int restartXz(void*) { return kUnpackMore; }

void endXz(void* state) {
  lzma_end(static_cast<lzma_stream*>(state));
  delete static_cast<lzma_stream*>(state);
}
#endif

#ifdef POLLDECK_UNPACK_ZSTD
// The largest window a zstd frame may ask for, within the memory limit.
int zstdWindowLog() {
  int log = 10;
  while ((2ull << log) <= kUnpackMemoryLimit) ++log;
  return log;
}

void* startZstd() {
  ZSTD_DStream* z = ZSTD_createDStream();
  if (z && !ZSTD_isError(ZSTD_DCtx_setParameter(z, ZSTD_d_windowLogMax, zstdWindowLog()))) return z;
  ZSTD_freeDStream(z);
  return nullptr;
}

int runZstd(void* state, PolldeckUnpackBuffers& b) {
  ZSTD_inBuffer in{b.in, b.in_left, 0};
  ZSTD_outBuffer out{b.out, b.out_left, 0};
  std::size_t r = ZSTD_decompressStream(static_cast<ZSTD_DStream*>(state), &out, &in);
  moved(b, b.in_left - in.pos, b.out_left - out.pos);
  // 0 tells that a frame is complete and all of it handed out.
  if (!ZSTD_isError(r)) return r == 0 ? kMemberEnded : kUnpackMore;
  switch (ZSTD_getErrorCode(r)) {
    case ZSTD_error_memory_allocation:
      return kUnpackNoMemory;
    case ZSTD_error_frameParameter_windowTooLarge:
      return kUnpackTooLarge;
    default:
      return kUnpackDamaged;
  }
}

// A frame that has ended leaves the decoder ready for the next one.
int restartZstd(void*) { return kUnpackMore; }

void endZstd(void* state) { ZSTD_freeDStream(static_cast<ZSTD_DStream*>(state)); }
#endif

const Kind* kindOf(int kind) {
  switch (kind) {
#ifdef POLLDECK_UNPACK_GZIP
    case kPackedGzip: {
      static const Kind gzip{startGzip, runGzip, restartGzip, endGzip};
      return &gzip;
    }
#endif
#ifdef POLLDECK_UNPACK_BZIP2
    case kPackedBzip2: {
      static const Kind bzip2{startBzip2, runBzip2, restartBzip2, endBzip2};
      return &bzip2;
    }
#endif
#ifdef POLLDECK_UNPACK_XZ
    case kPackedXz: {
      static const Kind xz{startXz, runXz, restartXz, endXz};
      return &xz;
    }
#endif
#ifdef POLLDECK_UNPACK_ZSTD
    case kPackedZstd: {
      static const Kind zstd{startZstd, runZstd, restartZstd, endZstd};
      return &zstd;
    }
#endif
    default:
      return nullptr;
  }
}

int kindsBuilt() {
  int kinds = 0;
  for (int kind = kPackedGzip; kind <= kPackedZstd; ++kind)
    if (kindOf(kind)) kinds |= 1 << kind;
  return kinds;
}

struct Decoder {
  const Kind* kind;
  void* state;
  // A member has ended: what follows is another one, or zero bytes to the end,
  // as a file written in blocks may have been padded.
  bool between;
  bool padding;
};

// Where a member has ended: another one starts, or zero bytes pad the file.
int afterMember(Decoder& d, PolldeckUnpackBuffers& b) {
  if (!d.padding && b.in_left > 0 && *b.in == 0) d.padding = true;
  if (d.padding) {
    while (b.in_left > 0 && *b.in == 0) {
      ++b.in;
      --b.in_left;
    }
    if (b.in_left > 0) return kUnpackDamaged;
  }
  if (b.in_left == 0) return b.input_ends ? kUnpackEnd : kUnpackMore;
  d.between = false;
  return d.kind->restart(d.state);
}

void* openDecoder(int kind) {
  const Kind* k = kindOf(kind);
  if (!k) return nullptr;
  void* state = k->start();
  if (!state) return nullptr;
  Decoder* d = new (std::nothrow) Decoder{k, state, false, false};
  if (!d) k->end(state);
  return d;
}

int stepDecoder(void* decoder, PolldeckUnpackBuffers* buffers) {
  Decoder& d = *static_cast<Decoder*>(decoder);
  PolldeckUnpackBuffers& b = *buffers;
  for (;;) {
    if (d.between) {
      int r = afterMember(d, b);
      if (r != kUnpackMore || d.between) return r;
    }
    if (b.out_left == 0) return kUnpackMore;
    std::size_t in_left = b.in_left, out_left = b.out_left;
    int r = d.kind->run(d.state, b);
    if (r == kMemberEnded) {
      d.between = true;
      continue;
    }
    if (r != kUnpackMore) return r;
    if (b.out_left == 0 || (b.in_left == 0 && !b.input_ends)) return kUnpackMore;
    // Neither input taken nor output given: the stream cannot go on.
    if (b.in_left == in_left && b.out_left == out_left)
      return b.in_left == 0 ? kUnpackTruncated : kUnpackDamaged;
  }
}

void closeDecoder(void* decoder) {
  Decoder* d = static_cast<Decoder*>(decoder);
  if (!d) return;
  d->kind->end(d->state);
  delete d;
}

}  // namespace

const PolldeckUnpacker* unpackDecoders() {
  static const PolldeckUnpacker decoders{kindsBuilt(), openDecoder, stepDecoder, closeDecoder};
  return &decoders;
}
