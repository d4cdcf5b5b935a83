// polldeck-check: reports what is wrong with Polldeck questionnaires.
#include <iostream>

#include "checker/check.h"
#include "terminal.h"

int main(int argc, char** argv) {
  std::ios::sync_with_stdio(false);
  terminal = detectTerminal();
  return runCheck(argc, argv);
}
