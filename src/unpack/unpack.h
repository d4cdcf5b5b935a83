// Compressed files, read as what they hold: a file that begins as gzip,
// bzip2, xz or zstd data does is unpacked on the way in, whatever its name.
// The decoding lives in a module of its own that the program loads the first
// time it meets a compressed file, so that a plain file costs nothing of it.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "unpack/module.h"
#include "unpack/packing.h"

// The decoders this program has, loaded the first time it is asked; null when
// there are none (the module is missing or can't be used), with the message
// for the file called name in failure.
const PolldeckUnpacker* unpackers(const std::string& name, std::string& failure);

// The unpacked bytes of a compressed file, block after block, in bounded
// memory however much it holds.
struct UnpackedBlocks {
  UnpackedBlocks() = default;
  UnpackedBlocks(const UnpackedBlocks&) = delete;
  UnpackedBlocks& operator=(const UnpackedBlocks&) = delete;
  ~UnpackedBlocks();

  // Begins to unpack a file of kind whose stored bytes are first and then
  // what next gives, up to an empty block; failed tells whether next stopped
  // on an error. name is how messages name the file. False, with the message
  // in failure, when it cannot be unpacked at all. decoders, when given, are
  // used instead of the module's.
  bool open(std::function<std::string_view()> next, std::function<bool()> failed,
            std::string_view first, int kind, const std::string& name,
            const PolldeckUnpacker* decoders = nullptr);
  // The next block of unpacked bytes, valid until the next call; empty at the
  // end and once reading has failed. The bytes unpacked before a failure come
  // out with failed() already true.
  std::string_view next();
  // True when the reading stopped short of the end; failure then says why.
  bool failed() const { return !failure.empty(); }
  void close();

  std::string failure;
  std::function<std::string_view()> in_next;
  std::function<bool()> in_failed;
  const PolldeckUnpacker* decoders = nullptr;
  void* decoder = nullptr;
  int kind = 0;
  std::string name;
  PolldeckUnpackBuffers buffers{};
  bool ended = false;
  std::unique_ptr<unsigned char[]> out;
};
