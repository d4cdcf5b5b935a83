// Finding the mail module, checking it and loading it, the first time the run
// meets mail.
#pragma once

#include <string>

#include "mail/module.h"

struct MailModule {
  PolldeckReadMail* read = nullptr;  // the module's entry, once it is loaded and agrees
  std::string fault;  // why the module found can't be used; empty when it can or none was found
};

// The program's mail module, looked for the first time this is asked: beside
// the program as in a build folder or an unpacked package, where those places
// can be trusted, then in the folder the program was built to load it from.
// A module passed over because of where it lies is reported on the error
// console, once. The first module that can be trusted is the one: when it is
// incomplete, foreign or does not load, fault tells why and read stays null.
const MailModule& mailModule();
