// The console as Windows has it.
#include <windows.h>

#include <cstdlib>
#include <ostream>

#include "terminal.h"

const char* const kEndOfInputKeys = "Ctrl-Z and Return";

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
