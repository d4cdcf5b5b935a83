#include "report/report_file.h"

#include <ostream>

#include "dostext.h"
#include "exit.h"
#include "format.h"
#include "polldeck.h"
#include "replace.h"
#include "safe_text.h"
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

[[noreturn]] void cantOpen(const std::string& path) {
  *con_err << cantOpenMessage(path) << std::flush;
  cleanExit(1);
}

[[noreturn]] void cantWrite(const std::string& path) {
  *con_err << format("Can't write to \"%s\"...\n", safeText(path).c_str()) << std::flush;
  cleanExit(1);
}

// A report that did not reach its place completely is a failure, not a result.
[[noreturn]] void writeInPlace(const std::string& path, const std::string& text) {
  DosOutput out;
  if (!out.openToRewrite(path)) cantOpen(path);
  out.write(text);
  if (!out.close()) cantWrite(path);
  cleanExit(0);
}

[[noreturn]] void endReplacing(const std::string& path, ReplaceFailure failure) {
  if (failure == ReplaceFailure::kNone) cleanExit(0);
  std::string refusal = replaceRefusal(path, failure);
  if (refusal.empty()) cantWrite(path);
  *con_err << refusal << std::flush;
  cleanExit(1);
}

// READ's report in the place of an earlier one. A file READ may not write is
// "Can't open", as it always was, before anything is written.
[[noreturn]] void replaceEarlierReport(const std::string& path, const std::string& text) {
  Replacement replacement(path);
  if (replacement.failure() == ReplaceFailure::kCannotWrite) cantOpen(path);
  replacement.write(dosFileBytes(text));
  replacement.commit();
  endReplacing(path, replacement.failure());
}

}  // namespace

void writeReport(const std::string& path, const std::string& text) {
  // An earlier report is replaced only by a complete new one; a new or empty
  // file has nothing to lose.
  if (isStandardStream(path)) showReport(text);
  if (fileHasBytes(path)) replaceEarlierReport(path, text);
  writeInPlace(path, text);
}

// The results replace the file at path's spot: a link put there since the
// spot was found is replaced itself, never written through, and a link that
// another user put in a shared folder is refused before anything is written.
void replaceReport(const std::string& path, const std::string& text) {
  if (isStandardStream(path)) showReport(text);
  FileSpot spot;
  ReplaceFailure failure = findSpot(path, spot);
  FileStamp there;
  // A device or a pipe cannot be replaced, only written to.
  if (failure == ReplaceFailure::kNone && stampAt(spot, there) && !there.regular) {
    DosOutput out;
    if (out.openDevice(spot)) {
      out.write(text);
      if (!out.close()) cantWrite(path);
      cleanExit(0);
    }
  }
  if (failure == ReplaceFailure::kNone) {
    Replacement replacement(spot);
    replacement.write(dosFileBytes(text));
    replacement.commit();
    failure = replacement.failure();
  }
  endReplacing(path, failure);
}
