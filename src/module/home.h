// Where the running code looks for its modules first: the folder of the file
// it was loaded from (the program, or the library inside another program) and
// the modules' folder as seen from there. Each build links one of the two
// answers, home_program.cpp or home_library.cpp.
#pragma once

#include <string>

struct ModuleHome {
  std::string folder;             // empty where the system does not tell
  const char* modules = nullptr;  // relative to folder: "../lib/polldeck", "polldeck"
};

ModuleHome moduleHome();
