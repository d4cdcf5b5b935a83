// The JAM reader on any header file and text file. Input: the sink's byte
// (see base_harness.h), a byte whose bit 0 puts a sound base header first,
// two bytes giving the header file's length, then it and the text file; an
// empty text file stands for a missing one.
#include <cstdint>
#include <string>

#include "base_harness.h"
#include "messages/jam.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view in(reinterpret_cast<const char*>(data), size);
  unsigned wanted = piecesWanted(in);
  if (in.size() < 3) return 0;
  bool base_header = in[0] & 1;
  std::size_t length = static_cast<unsigned char>(in[1]) | static_cast<unsigned char>(in[2]) << 8;
  in.remove_prefix(3);
  std::string jhr = base_header ? std::string("JAM\0", 4) + std::string(1020, '\0') : "";
  jhr.append(in.substr(0, length));
  std::string jdt(in.substr(std::min(length, in.size())));
  PlacedBytes text;
  text.size = jdt.size();
  text.read = [&jdt](std::uint64_t at, std::size_t n, std::string& into) {
    if (at + n > jdt.size()) std::abort();  // never outside the file
    into.append(jdt, static_cast<std::size_t>(at), n);
    return true;
  };
  CheckedSink checked(wanted);
  BaseReading reading;
  readJam(blocksOfSize(jhr, 1 + length % 97), jdt.empty() ? nullptr : &text, checked.sink(),
          reading);
  checked.check(reading);
  return 0;
}
