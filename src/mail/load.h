// Finding the mail module and checking it the first time the run meets mail,
// and loading it the first time a message needs it.
#pragma once

#include <string>

#include "mail/module.h"
#include "module/load.h"

struct MailModule {
  PolldeckReadMail* read = nullptr;  // the module's entry, once it is loaded and agrees
  std::string fault;  // why the module found can't be used; empty when it can or none was found
};

// Whether the program has a mail module: looked for the first time this is
// asked, beside the program as in a build folder or an unpacked package, where
// those places can be trusted, then in the folder the program was built to
// load it from, and checked whole, but not loaded: mail that needs no decoding
// is read without it. A module passed over because of where it lies is
// reported on the error console, once. The first module that can be trusted
// is the one: fault tells why it can't be used.
const FoundModule& mailModuleFound();

// That module, loaded the first time a message needs it: when it is foreign
// or does not load, fault tells why and read stays null.
const MailModule& mailModule();

// Whether mailModule has been asked for.
bool mailModuleTried();
