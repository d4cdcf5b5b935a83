// The reader of FidoNet packets on any file's bytes. Input: the sink's
// byte (see base_harness.h), a byte giving the size of the blocks the bytes
// come in, then the file.
#include <cstdint>

#include "base_harness.h"
#include "messages/packet.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view in(reinterpret_cast<const char*>(data), size);
  unsigned wanted = piecesWanted(in);
  if (in.empty()) return 0;
  std::size_t block = 1 + static_cast<unsigned char>(in[0]);
  in.remove_prefix(1);
  CheckedSink checked(wanted);
  BaseReading reading;
  isPacket(in);
  readPacket(blocksOfSize(in, block), checked.sink(), reading);
  checked.check(reading);
  return 0;
}
