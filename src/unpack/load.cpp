// The decoders in the unpacking module, loaded the first time a compressed
// file is met.
#include "module/load.h"

#include <string>

#include "format.h"
#include "safe_text.h"
#include "unpack/unpack.h"

const PolldeckUnpacker* unpackers(const std::string& name, std::string& failure) {
  // Being static, the result of the first call is kept for the whole run, a failed load included,
  // so later files do not try again.
  static const LoadedModule module = loadModule(
      {"unpacking module", kUnpackModule, kUnpackInterfaceEntry, kUnpackInterface, kUnpackEntry});
  // A fault from loadModule is passed on as it is; an empty one gives the message that the module
  // is not there.
  if (!module.entry) {
    failure = !module.fault.empty() ? module.fault
                                    : format(
                                          "Can't unpack \"%s\": the module that unpacks "
                                          "compressed files, %s, is not there.",
                                          safeText(name).c_str(), kUnpackModule);
    return nullptr;
  }
  return reinterpret_cast<PolldeckUnpackEntry*>(module.entry)();
}
