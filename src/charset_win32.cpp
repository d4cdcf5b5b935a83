// Conversions through the Windows code pages.
#include <windows.h>

#include <algorithm>
#include <cctype>

#include "charset.h"

namespace {

// The cap of five digits keeps std::stoul from throwing on overflow; empty text fails, which is
// also how a prefix that does not match is passed over.
bool allDigits(const std::string& text) {
  return !text.empty() && text.size() <= 5 &&
         std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// The Windows code page that charset names ("CP850", "IBM850", "850", "WINDOWS-1252",
// "ISO-8859-1"), or 0 when the name is none the system has.
UINT codePageNamed(const std::string& charset) {
  std::string name;
  for (char c : charset) name += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  auto after = [&name](const std::string& prefix) {
    return name.compare(0, prefix.size(), prefix) == 0 ? name.substr(prefix.size()) : "";
  };
  UINT page = 0;
  // The empty prefix matches every name, so it takes a bare number: "850" fails the first three
  // and gives page 850 here.
  for (const char* prefix : {"CP", "IBM", "WINDOWS-", ""}) {
    if (allDigits(after(prefix))) {
      page = static_cast<UINT>(std::stoul(after(prefix)));
      break;
    }
  }
  // Windows numbers these pages from 28591, so "ISO-8859-15" gives 28590 + 15 = 28605.
  if (allDigits(after("ISO-8859-")))
    page = 28590 + static_cast<UINT>(std::stoul(after("ISO-8859-")));
  return page != 0 && IsValidCodePage(page) ? page : 0;
}

}  // namespace

std::string sourceCharset(const std::string& charset) {
  return codePageNamed(charset) != 0 ? charset : kDosCodePage;
}

std::string toUtf8(std::string_view text, const std::string& charset) {
  UINT page = codePageNamed(charset);
  if (page == 0) page = 437;
  // Windows takes lengths as int and rejects a length of zero, so such text is returned
  // unconverted.
  if (text.empty() || text.size() > 0x3fffffff) return std::string(text);
  int size = static_cast<int>(text.size());
  // A call without an output buffer only measures; the explicit length means no terminator is
  // counted.
  int wide_size = MultiByteToWideChar(page, 0, text.data(), size, nullptr, 0);
  if (wide_size <= 0) return std::string(text);
  std::wstring wide(static_cast<std::size_t>(wide_size), L'\0');
  MultiByteToWideChar(page, 0, text.data(), size, &wide[0], wide_size);
  // Bytes decoded to the replacement character become the '?' that callers are promised.
  std::replace(wide.begin(), wide.end(), L'\xfffd', L'?');
  int utf8_size =
      WideCharToMultiByte(CP_UTF8, 0, wide.data(), wide_size, nullptr, 0, nullptr, nullptr);
  if (utf8_size <= 0) return std::string(text);
  std::string utf8(static_cast<std::size_t>(utf8_size), '\0');
  WideCharToMultiByte(CP_UTF8, 0, wide.data(), wide_size, &utf8[0], utf8_size, nullptr, nullptr);
  return utf8;
}
