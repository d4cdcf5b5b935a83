#include "report/report_file.h"

#include <ostream>

#include "dostext.h"
#include "exit.h"
#include "format.h"
#include "polldeck.h"
#include "terminal.h"

namespace {

// A report on standard output, with the console's newlines.
[[noreturn]] void showReport(const std::string& text) {
  *con_out << forTerminal(text) << std::flush;
  if (!*con_out) {
    *con_err << "Can't write to \"-\"...\n" << std::flush;
    cleanExit(1);
  }
  cleanExit(0);
}

[[noreturn]] void cantWrite(const std::string& path) {
  *con_err << format("Can't write to \"%s\"...\n", path.c_str()) << std::flush;
  cleanExit(1);
}

}  // namespace

// A report that did not reach its place completely is a failure, not a result.
void writeReport(const std::string& path, const std::string& text) {
  if (isStandardStream(path)) showReport(text);
  DosOutput out;
  if (!out.openToRewrite(path)) {
    *con_err << cantOpenMessage(path) << std::flush;
    cleanExit(1);
  }
  out.write(text);
  if (!out.close()) cantWrite(path);
  cleanExit(0);
}

void replaceReport(const std::string& path, const std::string& text) {
  if (isStandardStream(path)) showReport(text);
  // A device or a pipe cannot be replaced, only written to.
  if (!isRegularOrMissing(path)) writeReport(path, text);
  if (!replaceDosFile(path, text)) cantWrite(path);
  cleanExit(0);
}
