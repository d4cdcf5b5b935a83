/*
 * Prints a failed run's status and both output streams to stderr with unprintable bytes escaped,
 * then aborts; the scratch folder is created on first use and shared by later callers.
 */
#include "harness.h"

#include <cstdio>
#include <cstdlib>

const ScratchDir& scratch() {
  static const ScratchDir dir;
  return dir;
}

void removeFile(const std::string& name) {
  std::remove(scratch().file(name).c_str());
}

namespace {

void showBytes(const char* name, const std::string& text) {
  std::fprintf(stderr, "%s (%zu bytes): \"", name, text.size());
  for (std::size_t i = 0; i < text.size() && i < 2000; ++i) {
    unsigned char c = static_cast<unsigned char>(text[i]);
    if (c >= 32 && c < 127 && c != '"' && c != '\\')
      std::fputc(c, stderr);
    else
      std::fprintf(stderr, "\\x%02x", c);
  }
  std::fprintf(stderr, "\"\n");
}

}  // namespace

void fail(const std::string& what, const RunResult& run) {
  std::fprintf(stderr, "\n*** %s\nstatus %d\n", what.c_str(), run.status);
  // A long stdout is shown by its last 2000 bytes, stderr by its first 2000.
  showBytes("stdout", run.out.size() > 2000 ? run.out.substr(run.out.size() - 2000) : run.out);
  showBytes("stderr", run.err);
  std::abort();
}
