#include "terminal.h"

#include "safe_text.h"

TerminalSettings terminal;

std::string forTerminal(std::string_view text) {
  if (!terminal.screen || !terminal.utf8) return std::string(text);
  return utf8Lines(text, terminal.charset);
}

// The rule comes after the conversion: a byte that a DOS code page shows as a
// letter stays one, and a control that only the conversion makes is caught.
std::string consoleText(std::string_view text) { return safeText(forTerminal(text)); }
