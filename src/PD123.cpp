// polldeck: makes, reads and edits Polldeck datastrings.
#include <iostream>

#include "command.h"

int main(int argc, char** argv) {
  std::ios::sync_with_stdio(false);
  return runPolldeck(argc, argv);
}
