#include "module/load.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <link.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <vector>

#include "exit.h"
#include "format.h"
#include "module/home.h"
#include "module/trust.h"
#include "safe_text.h"

namespace {

// path with every link and "..", resolved; empty when it names nothing.
std::string realPath(const std::string& path) {
  std::unique_ptr<char, decltype(&std::free)> real(::realpath(path.c_str(), nullptr), &std::free);
  return real ? std::string(real.get()) : std::string();
}

bool readAt(int fd, void* into, std::size_t size, std::uint64_t at) {
  ssize_t n = ::pread(fd, into, size, static_cast<off_t>(at));
  return n >= 0 && static_cast<std::size_t>(n) == size;
}

constexpr unsigned char kClass = sizeof(void*) == 8 ? ELFCLASS64 : ELFCLASS32;
constexpr unsigned char kByteOrder =
    __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__ ? ELFDATA2LSB : ELFDATA2MSB;

// How far into the file a table of count entries of entry_size bytes at
// offset reaches.
std::uint64_t tableEnd(std::uint64_t offset, std::uint64_t count, std::uint64_t entry_size) {
  std::uint64_t end;
  return __builtin_add_overflow(offset, count * entry_size, &end) ? UINT64_MAX : end;
}

std::string cutShort(std::uint64_t size, std::uint64_t needed) {
  return format("it is cut short (%llu bytes, where its headers need %llu)",
                static_cast<unsigned long long>(size), static_cast<unsigned long long>(needed));
}

// Why the file open as fd, of size bytes, is no complete shared library for
// this kind of machine; empty when it is one. The loader maps the file's
// segments into memory, and a segment past the file's end ends the program
// the moment it is touched: so the headers, their tables and every segment
// they name must lie within the file.
std::string incompleteBecause(int fd, std::uint64_t size) {
  const char* const not_library = "it is not a shared library (ELF)";
  unsigned char magic[SELFMAG];
  if (!readAt(fd, magic, SELFMAG, 0) || std::memcmp(magic, ELFMAG, SELFMAG) != 0)
    return not_library;
  ElfW(Ehdr) header;
  if (size < sizeof header) return cutShort(size, sizeof header);
  if (!readAt(fd, &header, sizeof header, 0)) return "it can't be read";
  if (header.e_ident[EI_CLASS] != kClass || header.e_ident[EI_DATA] != kByteOrder)
    return "it is built for another kind of machine";
  if (header.e_type != ET_DYN || header.e_phentsize != sizeof(ElfW(Phdr))) return not_library;
  std::uint64_t needed = std::max(tableEnd(header.e_phoff, header.e_phnum, header.e_phentsize),
                                  tableEnd(header.e_shoff, header.e_shnum, header.e_shentsize));
  if (needed > size) return cutShort(size, needed);
  std::vector<ElfW(Phdr)> segments(header.e_phnum);
  if (!readAt(fd, segments.data(), segments.size() * sizeof(ElfW(Phdr)), header.e_phoff))
    return "it can't be read";
  for (const ElfW(Phdr) & segment : segments)
    needed = std::max(needed, tableEnd(segment.p_offset, 1, segment.p_filesz));
  return needed > size ? cutShort(size, needed) : std::string();
}

LoadedModule cantUse(const ModuleKind& kind, const std::string& path, const std::string& why) {
  // why may name the module's file too, as dlerror's words do.
  return {nullptr, safeText(std::string("Can't use the ") + kind.what + " " + path + ": " + why)};
}

// Loads the module at path once it was found whole, and asks for its
// interface version before anything else. dlopen opens it by name once more,
// which is safe: nobody but root or this user can have put another file there
// since it was checked.
LoadedModule loadChecked(const ModuleKind& kind, const std::string& path) {
  void* module = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!module) return cantUse(kind, path, ::dlerror());
  using Interface = int();
  auto* interface = reinterpret_cast<Interface*>(::dlsym(module, kind.interface_entry));
  int version = interface ? interface() : 0;
  void* entry = version == kind.interface ? ::dlsym(module, kind.entry) : nullptr;
  if (entry) return {entry, {}};
  ::dlclose(module);
  if (!interface) return cantUse(kind, path, "it does not tell its interface version");
  if (version != kind.interface)
    return cantUse(kind, path,
                   format("it has interface version %d, where this Polldeck needs %d", version,
                          kind.interface));
  return cantUse(kind, path, std::string("it lacks ") + kind.entry);
}

// The module at path, which holds no link, once checked; nothing when there is
// none or when it may not be loaded from there. fixed tells that path lies in
// the folder the program was built to load from.
std::optional<FoundModule> fromPlace(const ModuleKind& kind, const std::string& path, bool fixed,
                                     std::vector<std::string>& passed_over) {
  // Not blocking keeps a FIFO under the module's name from holding up the run.
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0 && errno == ENOENT) return std::nullopt;
  struct stat st;
  std::string why;
  if (fd < 0 || ::fstat(fd, &st) != 0)
    why = std::string("it can't be opened: ") + std::strerror(errno);
  if (why.empty() && !fixed) why = untrustedBecause(path, st);
  if (!why.empty() && !fixed) {
    if (fd >= 0) ::close(fd);
    passed_over.push_back(
        safeText(std::string(kNotLoadingNotice) + kind.what + " " + path + ": " + why));
    printErrorLine(passed_over.back());
    return std::nullopt;
  }
  if (why.empty())
    why = S_ISREG(st.st_mode) ? incompleteBecause(fd, static_cast<std::uint64_t>(st.st_size))
                              : "it is not a regular file";
  if (fd >= 0) ::close(fd);
  return FoundModule{path, why.empty() ? std::string() : cantUse(kind, path, why).fault, {}};
}

}  // namespace

FoundModule findModule(const ModuleKind& kind) {
  std::vector<std::string> places;
  ModuleHome home = moduleHome();
  if (!home.folder.empty()) {
    places.push_back(home.folder + "/" + home.modules + "/" + kind.file);
    places.push_back(home.folder + "/" + kind.file);
  }
  places.push_back(POLLDECK_MODULE_DIR "/" + std::string(kind.file));
  const std::string fixed = realPath(places.back());
  std::vector<std::string> tried, passed_over;
  for (const std::string& place : places) {
    std::string path = realPath(place);
    if (path.empty() || std::find(tried.begin(), tried.end(), path) != tried.end()) continue;
    tried.push_back(path);
    if (std::optional<FoundModule> module = fromPlace(kind, path, path == fixed, passed_over)) {
      module->passed_over = passed_over;
      return *module;
    }
  }
  FoundModule none;
  none.passed_over = passed_over;
  return none;
}

LoadedModule loadFound(const ModuleKind& kind, const FoundModule& found) {
  if (found.path.empty() || !found.fault.empty()) return {nullptr, found.fault};
  return loadChecked(kind, found.path);
}

LoadedModule loadModule(const ModuleKind& kind) { return loadFound(kind, findModule(kind)); }
