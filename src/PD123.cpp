// polldeck: makes, reads and edits Polldeck datastrings.
#include <iostream>

#include "command.h"
#include "terminal.h"

int main(int argc, char** argv) {
  std::ios::sync_with_stdio(false);
  terminal = detectTerminal();
  return runPolldeck(argc, argv);
}
