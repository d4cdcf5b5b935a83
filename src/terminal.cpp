#include "terminal.h"

#include <cctype>
#include <clocale>
#include <cstdlib>
#include <ostream>

#include "safe_text.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <langinfo.h>
#include <unistd.h>
#endif

TerminalSettings terminal;

#ifdef _WIN32
const char* const kEndOfInputKeys = "Ctrl-Z and Return";
#else
const char* const kEndOfInputKeys = "Ctrl-D";
#endif

#ifdef _WIN32

namespace {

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

#else

namespace {

// Clears the screen and puts the cursor at its top left, as the DOS console's
// clear screen did. The terminal's scrollback (ESC [3J would wipe it too) is
// left alone: it holds what the user had there before Polldeck started.
constexpr const char* kClearScreen = "\x1b[H\x1b[2J";

// True when the locale's character set name means UTF-8 ("UTF-8", "utf8").
bool namesUtf8(const char* name) {
  std::string plain;
  for (const char* c = name; c && *c; ++c)
    if (*c != '-' && *c != '_')
      plain += static_cast<char>(std::tolower(static_cast<unsigned char>(*c)));
  return plain == "utf8";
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

#endif

std::string forTerminal(std::string_view text) {
  if (!terminal.screen || !terminal.utf8) return std::string(text);
  return utf8Lines(text, terminal.charset);
}

// The rule comes after the conversion: a byte that a DOS code page shows as a
// letter stays one, and a control that only the conversion makes is caught.
std::string consoleText(std::string_view text) { return safeText(forTerminal(text)); }
