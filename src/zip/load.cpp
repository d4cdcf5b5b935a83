// The zip module, found, checked and loaded as the program's other modules.
#include "zip/load.h"

#include "format.h"
#include "module/load.h"
#include "safe_text.h"

const PolldeckZip* zipModule(const std::string& name, std::string& failure) {
  // A local static, so the module is loaded on the first call only and a failed load is remembered
  // too; the message below is still built anew for each archive's name.
  static const LoadedModule module =
      loadModule({"zip module", kZipModule, kZipInterfaceEntry, kZipInterface, kZipEntry});
  if (!module.entry) {
    failure =
        !module.fault.empty()
            ? module.fault
            : format("Can't read \"%s\": the module that reads zip archives, %s, is not there.",
                     safeText(name).c_str(), kZipModule);
    return nullptr;
  }
  return reinterpret_cast<PolldeckZipEntry*>(module.entry)();
}
