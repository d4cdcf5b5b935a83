/*
 * Finds and loads the mail module, each on first demand and once, through function-local statics.
 */
#include "mail/load.h"

#include <atomic>

namespace {
const ModuleKind kMail{"mail module", kMailModule, kMailInterfaceEntry, kMailInterface, kMailEntry};
}

const FoundModule& mailModuleFound() {
  static const FoundModule found = findModule(kMail);
  return found;
}

namespace {
std::atomic<bool> tried{false};
}

bool mailModuleTried() { return tried; }

const MailModule& mailModule() {
  static const MailModule module = [] {
    // Set before loading starts, so another thread may see it true while that still runs.
    tried = true;
    LoadedModule loaded = loadFound(kMail, mailModuleFound());
    return MailModule{reinterpret_cast<PolldeckReadMail*>(loaded.entry), loaded.fault};
  }();
  return module;
}
