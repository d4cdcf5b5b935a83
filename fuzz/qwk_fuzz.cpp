// The QWK reader on any CONTROL.DAT and MESSAGES.DAT. Input: the sink's byte
// (see base_harness.h), a byte giving the size of the blocks the messages
// come in, two bytes giving CONTROL.DAT's length, then it and MESSAGES.DAT.
#include <cstdint>

#include "base_harness.h"
#include "messages/qwk.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view in(reinterpret_cast<const char*>(data), size);
  unsigned wanted = piecesWanted(in);
  if (in.size() < 3) return 0;
  std::size_t block = 1 + static_cast<unsigned char>(in[0]);
  std::size_t length = static_cast<unsigned char>(in[1]) | static_cast<unsigned char>(in[2]) << 8;
  in.remove_prefix(3);
  std::string_view control = in.substr(0, length);
  in.remove_prefix(control.size());
  CheckedSink checked(wanted);
  BaseReading reading;
  readQwkMessages(blocksOfSize(in, block), qwkConferences(control), checked.sink(), reading);
  checked.check(reading);
  return 0;
}
