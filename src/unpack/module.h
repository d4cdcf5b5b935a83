// What the program and its unpacking module hand each other: plain C, so that
// neither depends on how the other was built. The module holds the decoders
// for gzip, bzip2, xz and zstd, and the libraries they need, which a run then
// loads only when it meets a compressed file.
#pragma once

#include <cstddef>

extern "C" {

// One step's input and output. A step takes bytes from in and puts what they
// unpack to into out, moving both along; input_ends says that no byte follows
// those in in.
struct PolldeckUnpackBuffers {
  const unsigned char* in;
  std::size_t in_left;
  unsigned char* out;
  std::size_t out_left;
  int input_ends;
};

// The decoders: kinds has bit 1 << k set for each kind k (see kPacked*
// below) they can unpack; open starts a decoder for one of them and gives
// null when memory runs out; step unpacks and returns a kUnpack* status;
// close ends it. A stream of several members, as one compressed file after
// another, is one stream.
struct PolldeckUnpacker {
  int kinds;
  void* (*open)(int kind);
  int (*step)(void* decoder, PolldeckUnpackBuffers* buffers);
  void (*close)(void* decoder);
};

// The module's interface version, the first thing the program asks of it:
// nothing else is called unless it is kUnpackInterface.
typedef int PolldeckUnpackInterface(void);

// The module's entry: its decoders.
typedef const PolldeckUnpacker* PolldeckUnpackEntry(void);
}

// The entry's name, which changes whenever the two sides above change, as does
// the interface version.
inline constexpr const char* kUnpackEntry = "polldeckUnpacker1";
inline constexpr const char* kUnpackInterfaceEntry = "polldeckUnpackInterface";
inline constexpr int kUnpackInterface = 1;
inline constexpr const char* kUnpackModule = "polldeck-unpack.so";

// The kinds of compression.
inline constexpr int kPackedGzip = 1;
inline constexpr int kPackedBzip2 = 2;
inline constexpr int kPackedXz = 3;
inline constexpr int kPackedZstd = 4;

// What a step returns. kUnpackMore: in is used up (and input_ends was not
// set) or out is full; call again with more. kUnpackEnd: the stream is
// complete and nothing follows it. The rest end the stream for good.
inline constexpr int kUnpackMore = 0;
inline constexpr int kUnpackEnd = 1;
inline constexpr int kUnpackTruncated = 2;  // the input ends inside the stream
inline constexpr int kUnpackDamaged = 3;    // bytes that are not what the kind allows
inline constexpr int kUnpackNoMemory = 4;
inline constexpr int kUnpackTooLarge = 5;  // it needs more memory than kUnpackMemoryLimit

// The most memory a decoder may take, whatever a file's header asks for: as
// much as the tools' largest settings that they unpack without being told to
// allow more (xz -9, zstd --ultra -22) need, and then some.
inline constexpr unsigned long long kUnpackMemoryLimit = 256ull << 20;
