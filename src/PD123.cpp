// polldeck: makes, reads and edits Polldeck datastrings.
#include <iostream>
#include <string_view>

#include "command.h"
#include "terminal.h"

namespace {

// Prints text on standard output; 0 when it got there, 1 when it did not.
int answer(const std::string& text) {
  std::cout << text << std::flush;
  return std::cout ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  std::ios::sync_with_stdio(false);
  // The two questions any command-line user may ask, each alone on the command
  // line; every other command line is a run of one of the modes, as always.
  if (argc == 2 && std::string_view(argv[1]) == "--help") return answer(helpText());
  if (argc == 2 && std::string_view(argv[1]) == "--version")
    return answer("polldeck " POLLDECK_VERSION "\n");
  terminal = detectTerminal();
  return runPolldeck(argc, argv);
}
