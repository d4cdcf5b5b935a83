#include "terminal.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <clocale>
#include <cstdlib>
#include <ostream>
#include <vector>

#include "safe_text.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <iconv.h>
#include <langinfo.h>
#include <unistd.h>
#endif

TerminalSettings terminal;

#ifdef _WIN32
const char* const kEndOfInputKeys = "Ctrl-Z and Return";
#else
const char* const kEndOfInputKeys = "Ctrl-D";
#endif

namespace {

// Questionnaires written on DOS are in its code page.
constexpr const char* kDosCharset = "CP437";

}  // namespace

#ifdef _WIN32

namespace {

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
  for (const char* prefix : {"CP", "IBM", "WINDOWS-", ""}) {
    if (allDigits(after(prefix))) {
      page = static_cast<UINT>(std::stoul(after(prefix)));
      break;
    }
  }
  if (allDigits(after("ISO-8859-")))
    page = 28590 + static_cast<UINT>(std::stoul(after("ISO-8859-")));
  return page != 0 && IsValidCodePage(page) ? page : 0;
}

// Wipes the console window, as ESC [2J does on a terminal: what scrolled off
// above it stays in the buffer. False when standard output is no console.
bool clearConsole() {
  HANDLE console = GetStdHandle(STD_OUTPUT_HANDLE);
  CONSOLE_SCREEN_BUFFER_INFO info;
  if (!GetConsoleScreenBufferInfo(console, &info)) return false;
  COORD top = {0, info.srWindow.Top};
  DWORD cells = static_cast<DWORD>(info.dwSize.X) *
                static_cast<DWORD>(info.srWindow.Bottom - info.srWindow.Top + 1);
  DWORD done = 0;
  FillConsoleOutputCharacterA(console, ' ', cells, top, &done);
  FillConsoleOutputAttribute(console, info.wAttributes, cells, top, &done);
  SetConsoleCursorPosition(console, top);
  return true;
}

}  // namespace

TerminalSettings detectTerminal() {
  TerminalSettings found;
  DWORD mode = 0;
  // A console, not only a character device: NUL is one of those too.
  found.screen = GetConsoleMode(GetStdHandle(STD_OUTPUT_HANDLE), &mode) != 0;
  found.keyboard = GetConsoleMode(GetStdHandle(STD_INPUT_HANDLE), &mode) != 0;
  found.error_screen = GetConsoleMode(GetStdHandle(STD_ERROR_HANDLE), &mode) != 0;
  found.utf8 = GetConsoleOutputCP() == CP_UTF8;
  if (const char* charset = std::getenv("POLLDECK_CHARSET")) found.charset = charset;
  return found;
}

void beginScreen(std::ostream& out) {
  if (terminal.screen) {
    // The console is cleared behind the stream's back, so what the stream
    // holds must reach it first.
    out.flush();
    if (clearConsole()) return;
  }
  out << '\f';
}

std::string sourceCharset(const std::string& charset) {
  return codePageNamed(charset) != 0 ? charset : kDosCharset;
}

std::string toUtf8(std::string_view text, const std::string& charset) {
  UINT page = codePageNamed(charset);
  if (page == 0) page = 437;
  if (text.empty() || text.size() > 0x3fffffff) return std::string(text);
  int size = static_cast<int>(text.size());
  int wide_size = MultiByteToWideChar(page, 0, text.data(), size, nullptr, 0);
  if (wide_size <= 0) return std::string(text);
  std::wstring wide(static_cast<std::size_t>(wide_size), L'\0');
  MultiByteToWideChar(page, 0, text.data(), size, &wide[0], wide_size);
  std::replace(wide.begin(), wide.end(), L'\xfffd', L'?');
  int utf8_size =
      WideCharToMultiByte(CP_UTF8, 0, wide.data(), wide_size, nullptr, 0, nullptr, nullptr);
  if (utf8_size <= 0) return std::string(text);
  std::string utf8(static_cast<std::size_t>(utf8_size), '\0');
  WideCharToMultiByte(CP_UTF8, 0, wide.data(), wide_size, &utf8[0], utf8_size, nullptr, nullptr);
  return utf8;
}

#else

namespace {

// Clears the screen and puts the cursor at its top left, as the DOS console's
// clear screen did. The terminal's scrollback (ESC [3J would wipe it too) is
// left alone: it holds what the user had there before Polldeck started.
constexpr const char* kClearScreen = "\x1b[H\x1b[2J";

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

// True when the locale's character set name means UTF-8 ("UTF-8", "utf8").
bool namesUtf8(const char* name) {
  std::string plain;
  for (const char* c = name; c && *c; ++c)
    if (*c != '-' && *c != '_')
      plain += static_cast<char>(std::tolower(static_cast<unsigned char>(*c)));
  return plain == "utf8";
}

std::string charsetOrDos(const std::string& charset) {
  return charset.empty() ? kDosCharset : charset;
}

}  // namespace

TerminalSettings detectTerminal() {
  TerminalSettings found;
  found.screen = isatty(STDOUT_FILENO) == 1;
  found.keyboard = isatty(STDIN_FILENO) == 1;
  found.error_screen = isatty(STDERR_FILENO) == 1;
  if (const char* charset = std::getenv("POLLDECK_CHARSET")) found.charset = charset;
  // The user's locale is asked for its character set only: the program itself
  // keeps running in the "C" locale, so that nothing else changes by a byte.
  const char* current = std::setlocale(LC_CTYPE, nullptr);
  std::string saved = current ? current : "C";
  if (std::setlocale(LC_CTYPE, "")) found.utf8 = namesUtf8(nl_langinfo(CODESET));
  std::setlocale(LC_CTYPE, saved.c_str());
  return found;
}

void beginScreen(std::ostream& out) { out << (terminal.screen ? kClearScreen : "\f"); }

std::string sourceCharset(const std::string& charset) {
  Converter converter(charsetOrDos(charset));
  return converter.ok() ? charsetOrDos(charset) : kDosCharset;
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

#endif

std::size_t utf8LengthAt(std::string_view text, std::size_t i) {
  unsigned char c = static_cast<unsigned char>(text[i]);
  if (c < 0x80) return 1;
  // The length of the sequence c leads, and the range its second byte must
  // lie in, which rules out overlong forms, surrogates and code points past
  // U+10FFFF.
  std::size_t length = 0;
  unsigned char low = 0x80;
  unsigned char high = 0xBF;
  if (c >= 0xC2 && c <= 0xDF) {
    length = 2;
  } else if (c >= 0xE0 && c <= 0xEF) {
    length = 3;
    if (c == 0xE0) low = 0xA0;
    if (c == 0xED) high = 0x9F;
  } else if (c >= 0xF0 && c <= 0xF4) {
    length = 4;
    if (c == 0xF0) low = 0x90;
    if (c == 0xF4) high = 0x8F;
  } else {
    return 0;
  }
  if (text.size() - i < length) return 0;
  for (std::size_t k = 1; k < length; ++k) {
    unsigned char next = static_cast<unsigned char>(text[i + k]);
    if (next < (k == 1 ? low : 0x80) || next > (k == 1 ? high : 0xBF)) return 0;
  }
  return length;
}

std::size_t utf8ErrorAt(std::string_view text) {
  for (std::size_t i = 0; i < text.size();) {
    std::size_t length = utf8LengthAt(text, i);
    if (length == 0) return i;
    i += length;
  }
  return std::string_view::npos;
}

std::string forTerminal(std::string_view text) {
  if (!terminal.screen || !terminal.utf8) return std::string(text);
  return utf8Lines(text, terminal.charset);
}

std::string utf8Lines(std::string_view text, const std::string& charset) {
  if (utf8ErrorAt(text) == std::string_view::npos) return std::string(text);
  // Line by line, so that a report on questionnaires of both kinds shows each right.
  std::string shown;
  while (!text.empty()) {
    std::string_view line = text.substr(0, text.find('\n'));
    // A character set such as ISO-8859-1 has the C1 controls as single bytes,
    // which would come out of the conversion as controls a terminal obeys.
    shown += utf8ErrorAt(line) == std::string_view::npos
                 ? std::string(line)
                 : withoutC1(toUtf8(line, charset));
    if (line.size() == text.size()) break;
    shown += '\n';
    text.remove_prefix(line.size() + 1);
  }
  return shown;
}

// The rule comes after the conversion: a byte that a DOS code page shows as a
// letter stays one, and a control that only the conversion makes is caught.
std::string consoleText(std::string_view text) { return safeText(forTerminal(text)); }
