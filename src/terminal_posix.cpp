// The console as a POSIX terminal has it.
#include <langinfo.h>
#include <unistd.h>

#include <cctype>
#include <clocale>
#include <cstdlib>
#include <ostream>

#include "terminal.h"

const char* const kEndOfInputKeys = "Ctrl-D";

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
