// The library's modules lie in polldeck/ beside it, as they are installed
// (<libdir>/libpolldeck.so.1 and <libdir>/polldeck/), or beside it in a build
// folder: never where the program that loaded it was started from, nor in the
// current folder. The library's own file is the one the system mapped the
// code of this function from, as /proc/self/maps names it with its whole path
// however the library was found.
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>

#include "module/home.h"

namespace {

std::string mappedFrom(std::uintptr_t address) {
  std::unique_ptr<std::FILE, int (*)(std::FILE*)> maps(std::fopen("/proc/self/maps", "re"),
                                                       std::fclose);
  if (!maps) return {};
  char line[4096 + 256];
  while (std::fgets(line, sizeof line, maps.get())) {
    unsigned long long from = 0, to = 0;
    int path_at = 0;
    if (std::sscanf(line, "%llx-%llx %*s %*s %*s %*s %n", &from, &to, &path_at) < 2 || path_at == 0)
      continue;
    if (address < from || address >= to) continue;
    std::string path(line + path_at);
    while (!path.empty() && path.back() == '\n') path.pop_back();
    // A file replaced since it was mapped, or an anonymous mapping, is no home.
    return path.size() > 1 && path[0] == '/' && path.find(" (deleted)") == std::string::npos
               ? path
               : std::string();
  }
  return {};
}

}  // namespace

ModuleHome moduleHome() {
  std::string path = mappedFrom(reinterpret_cast<std::uintptr_t>(&moduleHome));
  if (path.empty()) return {};
  return {path.substr(0, path.rfind('/')), "polldeck"};
}
