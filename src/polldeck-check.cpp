// polldeck-check: reports what is wrong with Polldeck questionnaires.
#include <iostream>

#include "checker/check.h"

int main(int argc, char** argv) {
  std::ios::sync_with_stdio(false);
  return runCheck(argc, argv);
}
