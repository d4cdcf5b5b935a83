// Telling Internet mail from every other message by its first bytes.
#include <cstddef>
#include <string_view>

#include "mail/mail.h"

namespace {

// Lines of mail are at most this long, so a longer field name means text.
constexpr std::size_t kLongestLine = 998;

char lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// The length of the field name that starts line (printable characters other
// than the colon, then blanks allowed before the colon), or 0 when line does
// not start a header field.
std::size_t fieldName(std::string_view line) {
  std::size_t n = 0;
  while (n < line.size() && n < kLongestLine && line[n] > ' ' && line[n] < 127 && line[n] != ':')
    ++n;
  std::size_t colon = n;
  while (colon < line.size() && (line[colon] == ' ' || line[colon] == '\t')) ++colon;
  return n > 0 && colon < line.size() && line[colon] == ':' ? n : 0;
}

bool isMimeVersion(std::string_view name) {
  constexpr std::string_view kName = "mime-version";
  if (name.size() != kName.size()) return false;
  for (std::size_t i = 0; i < name.size(); ++i)
    if (lower(name[i]) != kName[i]) return false;
  return true;
}

}  // namespace

bool looksLikeMail(std::string_view bytes) {
  std::size_t at = 0;
  if (bytes.substr(0, 5) == "From ") {
    at = bytes.find('\n');
    if (at == std::string_view::npos) return false;
    ++at;
  }
  bool fields = false;
  bool mime = false;
  while (at < bytes.size()) {
    std::string_view rest = bytes.substr(at);
    if (rest[0] == '\n' || rest.substr(0, 2) == "\r\n") return mime;  // the block's end
    if (rest[0] == ' ' || rest[0] == '\t') {
      if (!fields) return false;  // a folded line needs a field before it
    } else {
      std::size_t name = fieldName(rest);
      if (name == 0) return false;
      fields = true;
      mime = mime || isMimeVersion(rest.substr(0, name));
    }
    std::size_t end = rest.find('\n');
    if (end == std::string_view::npos) break;
    at += end + 1;
  }
  // A header block without an end is no header block; nor is one so long
  // that the first bytes do not see its end.
  return false;
}
