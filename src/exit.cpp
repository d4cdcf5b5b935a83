#include "exit.h"

#include <ostream>

#include "dostext.h"
#include "exit_platform.h"
#include "format.h"
#include "polldeck.h"
#include "safe_text.h"

void cleanExit(int status) {
  umem.clear();
  umem.shrink_to_fit();
  qmem.clear();
  qmem.shrink_to_fit();
  filebuffer.clear();
  filebuffer.shrink_to_fit();
  throw ExitRequest{status};
}

std::string errorFileText(const std::string& message) { return message + "\n"; }

namespace {

void writeErrorFile(const std::string& text) {
  DosOutput out;
  if (!out.open(out_file_name)) return;
  out.write(text);
  out.close();
}

#if defined(POLLDECK_LIBRARY) || defined(__EMSCRIPTEN__)
// The library and the page have no console of their own: what they have to
// say goes back to their caller through the sink's notices and the calls'
// errors. The page's core takes no C++ streams then, whose locales would
// weigh on every download of it.
void printError(const std::string&) {}
#else
void printError(const std::string& text) { *con_err << text << std::flush; }
#endif

}  // namespace

void writeError(const std::string& message) { writeErrorFile(errorFileText(message)); }

void printErrorLine(const std::string& text) { printError(text + "\n"); }

std::string cantOpenMessage(const std::string& path) {
  return format("Can't open \"%s\"...\n", safeText(path).c_str());
}

std::string outOfMemoryMessage(long long bytes) {
  return format("Not enough memory, Polldeck needs atleast %ld bytes!\n", static_cast<long>(bytes));
}

std::string outOfMemoryMessage() { return outOfMemoryMessage(mostMemoryTaken()); }

// Which kind a message is matters only to a caller that takes the failure as
// a result; the program ends the run the same way for each.
void failWith(const std::string& message) { failWith(failureOf(ModeKind::kMissing, message)); }

Failure failureOf(ModeKind kind, const std::string& message) {
  return {kind, message + "\n", errorFileText(message), 1};
}

void failWith(const Failure& failure) {
  printError(failure.console);
  if (!failure.file.empty()) writeErrorFile(failure.file);
  cleanExit(failure.status);
}

void refuseOutputOverInput(const std::string& output, const std::string& input, const char* what,
                           const char* mode) {
  if (isStandardStream(output) || isStandardStream(input) || !sameFile(output, input)) return;
  printErrorLine(format("\"%s\" is the %s \"%s\"; %s will not write over it...",
                        safeText(output).c_str(), what, safeText(input).c_str(), mode));
  cleanExit(1);
}
