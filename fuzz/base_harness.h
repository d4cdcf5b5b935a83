// What the harnesses for message bases check of any reading: a message's
// text comes only after its start, no piece is empty, and once the sink asks
// for no more, nothing more comes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "messages/base.h"

struct CheckedSink {
  explicit CheckedSink(unsigned pieces_wanted) : wanted(pieces_wanted) {}

  BaseSink sink() {
    BaseSink s;
    s.message = [this](const BaseMessage&) {
      if (done) std::abort();
      ++messages;
    };
    s.text = [this](std::string_view text) {
      if (done || messages == 0 || text.empty()) std::abort();
      done = ++pieces == wanted;
      return !done;
    };
    return s;
  }

  // The reading agrees with what the sink saw.
  void check(const BaseReading& reading) const {
    if (reading.messages != messages || reading.skipped < 0 || reading.stopped != done)
      std::abort();
  }

  unsigned wanted;  // 0: every piece
  unsigned pieces = 0;
  long long messages = 0;
  bool done = false;
};

// The input's first byte: how many pieces the sink takes (0 for all), the
// rest the base's bytes.
inline unsigned piecesWanted(std::string_view& data) {
  if (data.empty()) return 0;
  unsigned wanted = static_cast<unsigned char>(data[0]) % 8;
  data.remove_prefix(1);
  return wanted;
}

// The bytes handed over in blocks of a size the input chooses, so that the
// readers meet every field cut between blocks.
inline NextBlock blocksOfSize(std::string_view bytes, std::size_t size) {
  return [bytes, size]() mutable -> std::string_view {
    std::string_view block = bytes.substr(0, size);
    bytes.remove_prefix(block.size());
    return block;
  };
}

// Runs read(bytes, blocks, sink, reading) on a harness's input (the sink's
// byte, a byte giving the size of the blocks, then the file) and checks the
// reading against what the sink saw.
template <typename Read>
int readInBlocks(const std::uint8_t* data, std::size_t size, Read read) {
  std::string_view in(reinterpret_cast<const char*>(data), size);
  unsigned wanted = piecesWanted(in);
  if (in.empty()) return 0;
  std::size_t block = 1 + static_cast<unsigned char>(in[0]);
  in.remove_prefix(1);
  CheckedSink checked(wanted);
  BaseReading reading;
  read(in, blocksOfSize(in, block), checked.sink(), reading);
  checked.check(reading);
  return 0;
}
