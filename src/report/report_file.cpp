#include "report/report_file.h"

#include <ostream>

#include "dostext.h"
#include "exit.h"
#include "format.h"
#include "polldeck.h"
#include "terminal.h"

// A report that did not reach its place completely is a failure, not a result.
void writeReport(const std::string& path, const std::string& text) {
  if (isStandardStream(path)) {
    *con_out << forTerminal(text) << std::flush;
    if (!*con_out) {
      *con_err << "Can't write to \"-\"...\n" << std::flush;
      cleanExit(1);
    }
    cleanExit(0);
  }
  DosOutput out;
  if (!out.openToRewrite(path)) {
    *con_err << cantOpenMessage(path) << std::flush;
    cleanExit(1);
  }
  out.write(text);
  if (!out.close()) {
    *con_err << format("Can't write to \"%s\"...\n", path.c_str()) << std::flush;
    cleanExit(1);
  }
  cleanExit(0);
}
