#include "mail/load.h"

namespace {
const ModuleKind kMail{"mail module", kMailModule, kMailInterfaceEntry, kMailInterface, kMailEntry};
}

const FoundModule& mailModuleFound() {
  static const FoundModule found = findModule(kMail);
  return found;
}

const MailModule& mailModule() {
  static const MailModule module = [] {
    LoadedModule loaded = loadFound(kMail, mailModuleFound());
    return MailModule{reinterpret_cast<PolldeckReadMail*>(loaded.entry), loaded.fault};
  }();
  return module;
}
