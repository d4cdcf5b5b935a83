// Conversions through iconv.
#include <iconv.h>

#include <algorithm>
#include <cerrno>
#include <vector>

#include "charset.h"

namespace {

// An iconv descriptor that closes itself.
struct Converter {
  explicit Converter(const std::string& from) : cd(iconv_open("UTF-8", from.c_str())) {}
  ~Converter() {
    if (ok()) iconv_close(cd);
  }
  Converter(const Converter&) = delete;
  Converter& operator=(const Converter&) = delete;
  bool ok() const { return cd != reinterpret_cast<iconv_t>(-1); }
  iconv_t cd;
};

std::string charsetOrDos(const std::string& charset) {
  return charset.empty() ? kDosCodePage : charset;
}

}  // namespace

std::string sourceCharset(const std::string& charset) {
  Converter converter(charsetOrDos(charset));
  return converter.ok() ? charsetOrDos(charset) : kDosCodePage;
}

std::string toUtf8(std::string_view text, const std::string& charset) {
  Converter converter(sourceCharset(charset));
  if (!converter.ok()) return std::string(text);
  std::string input(text);
  char* in = &input[0];
  std::size_t in_left = input.size();
  std::vector<char> chunk(std::max<std::size_t>(64, 4 * input.size()));
  std::string utf8;
  // A last call without input ends a shift state that the text left open.
  for (bool ending = false;; ending = in_left == 0) {
    char* out = chunk.data();
    std::size_t out_left = chunk.size();
    std::size_t done = ending ? iconv(converter.cd, nullptr, nullptr, &out, &out_left)
                              : iconv(converter.cd, &in, &in_left, &out, &out_left);
    bool failed = done == static_cast<std::size_t>(-1);
    bool full = failed && errno == E2BIG && out != chunk.data();
    utf8.append(chunk.data(), static_cast<std::size_t>(out - chunk.data()));
    if (full) continue;
    if (ending) break;
    if (failed && in_left > 0) {
      // A byte that cannot be converted, or a character cut off at the end.
      utf8 += '?';
      ++in;
      --in_left;
    }
  }
  return utf8;
}
