#include "mail/load.h"

#include "module/load.h"

const MailModule& mailModule() {
  static const MailModule module = [] {
    LoadedModule loaded =
        loadModule({"mail module", kMailModule, kMailInterfaceEntry, kMailInterface, kMailEntry});
    return MailModule{reinterpret_cast<PolldeckReadMail*>(loaded.entry), loaded.fault};
  }();
  return module;
}
