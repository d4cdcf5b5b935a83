// The program's modules lie in the folder it is installed to load them from,
// as seen from its own folder, or beside it in a build folder.
#include <unistd.h>

#include "module/home.h"

ModuleHome moduleHome() {
  std::string path(256, '\0');
  for (;;) {
    ssize_t n = ::readlink("/proc/self/exe", &path[0], path.size());
    if (n < 0) return {};
    if (static_cast<std::size_t>(n) < path.size()) {
      path.resize(static_cast<std::size_t>(n));
      break;
    }
    path.resize(path.size() * 2);
  }
  return {path.substr(0, path.rfind('/')), POLLDECK_MODULE_FROM_PROGRAM};
}
