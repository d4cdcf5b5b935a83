// The reader of FidoNet packets on any file's bytes. Input: the sink's
// byte (see base_harness.h), a byte giving the size of the blocks the bytes
// come in, then the file.
#include <cstdint>

#include "base_harness.h"
#include "messages/packet.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  return readInBlocks(
      data, size, [](std::string_view in, NextBlock blocks, BaseSink sink, BaseReading& reading) {
        isPacket(in);
        readPacket(blocks, sink, reading);
      });
}
