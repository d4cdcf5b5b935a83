// Finding one of the program's modules, checking it and loading it: beside
// the program (or the library, see module/home.h) as in a build folder or an
// unpacked package, where those places can be trusted, then in the folder the
// program was built to load modules from. A module passed over because of
// where it lies is reported on the error console, and kept as passed_over.
// The first module that can be trusted is the one: when it is incomplete,
// foreign or does not load, fault tells why.
#pragma once

#include <string>
#include <vector>

// A module as the loader looks for it.
struct ModuleKind {
  const char* what;             // how messages name it: "mail module"
  const char* file;             // its file name: "polldeck-mail.so"
  const char* interface_entry;  // the entry asked first, which returns an int
  int interface;                // the interface version that entry must give
  const char* entry;            // the entry the program then uses
};

struct LoadedModule {
  void* entry = nullptr;  // the module's entry, once it is loaded and agrees
  std::string fault;      // why the module found can't be used; empty when it can or none was found
};

// How the error console's line about a module passed over starts.
inline constexpr const char* kNotLoadingNotice = "Not loading the ";

// Looks for the module of kind now; each call looks again.
LoadedModule loadModule(const ModuleKind& kind);

// A module found, checked whole, not yet loaded: path is empty when there is
// none; fault tells why the one found can't be used.
struct FoundModule {
  std::string path;
  std::string fault;
  // What was said of the modules passed over before it, a line each.
  std::vector<std::string> passed_over;
};

// The looking and checking of loadModule, and the loading, apart: a program
// that may not need the module after all learns first whether it has one.
FoundModule findModule(const ModuleKind& kind);
LoadedModule loadFound(const ModuleKind& kind, const FoundModule& found);
