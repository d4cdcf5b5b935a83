// The console as a person sees it. Pipes and files get every byte exactly as
// Polldeck always wrote them; only a terminal gets its screens cleared and
// questionnaire text it can show.
#pragma once

#include <iosfwd>
#include <string>
#include <string_view>

// The console shows questionnaires in UTF-8 as utf8Lines converts them.
#include "charset.h"

struct TerminalSettings {
  bool screen = false;    // standard output is a terminal, not a pipe or a file
  bool utf8 = false;      // that terminal shows UTF-8
  std::string charset;    // POLLDECK_CHARSET: what questionnaires not in UTF-8 are in; "" for CP437
  bool keyboard = false;  // standard input is a terminal: a person types it
  bool error_screen = false;  // standard error is a terminal, where POLL shows how far it is
};

// What this run's console is. All off until main fills it; tests set it directly.
extern TerminalSettings terminal;

// This process's console: standard output, the locale (the console output code
// page on Windows) and POLLDECK_CHARSET. Leaves the program's locale as it was.
TerminalSettings detectTerminal();

// The keys that end keyboard input at the start of a line on this platform.
extern const char* const kEndOfInputKeys;

// Starts a new screen on out: a form feed, or on a terminal the screen cleared
// and the cursor at its top left corner.
void beginScreen(std::ostream& out);

// Questionnaire text as the terminal is to show it: when the terminal shows
// UTF-8, as utf8Lines converts it from POLLDECK_CHARSET's; else text as it is.
std::string forTerminal(std::string_view text);

// A questionnaire's text (one line of it) as the console is to show it: as
// forTerminal converts it, then with its control characters shown as '?'
// (safeText). Whatever the questionnaire holds, only the program's own
// controls reach the console.
std::string consoleText(std::string_view text);
