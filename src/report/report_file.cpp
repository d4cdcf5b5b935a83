#include "report/report_file.h"

#include <ostream>

#include "dostext.h"
#include "exit.h"
#include "format.h"
#include "polldeck.h"
#include "replace.h"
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
  // A link that another user put in a shared folder is refused before
  // anything is written through it, also to a device or a pipe.
  FileSpot spot;
  ReplaceFailure failure = findSpot(path, spot);
  // A device or a pipe cannot be replaced, only written to.
  if (failure != ReplaceFailure::kForeignLink && !isRegularOrMissing(path)) writeReport(path, text);
  if (failure != ReplaceFailure::kForeignLink) failure = replaceDosFile(path, text);
  if (failure == ReplaceFailure::kNone) cleanExit(0);
  std::string refusal = replaceRefusal(path, failure);
  if (refusal.empty()) cantWrite(path);
  *con_err << refusal << std::flush;
  cleanExit(1);
}
