// The reader of stored *.MSG messages on any file's bytes. Input: the sink's
// byte (see base_harness.h), a byte giving the size of the blocks the bytes
// come in, then the file.
#include <cstdint>

#include "base_harness.h"
#include "messages/stored.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  return readInBlocks(data, size,
                      [](std::string_view, NextBlock blocks, BaseSink sink, BaseReading& reading) {
                        readStoredMessage(blocks, "AREA", sink, reading);
                      });
}
