// The polldeck-check command line.
#include <ostream>
#include <vector>

#include "checker/check.h"
#include "format.h"
#include "polldeck.h"
#include "safe_text.h"
#include "terminal.h"

namespace {

constexpr int kClean = 0;
constexpr int kProblems = 1;
constexpr int kTrouble = 2;

const char* const kUsage =
    "Usage: polldeck-check [--quiet] <CFGfile>...\n"
    "Checks Polldeck questionnaires and reports each problem as file:line: problem.\n"
    "Exit status: 0 clean (notes allowed), 1 problems found, 2 usage error or unreadable file.\n"
    "--quiet prints nothing about the files, only sets the exit status.\n";

int usageError(const std::string& message) {
  *con_err << "polldeck-check: " << message << '\n' << kUsage;
  return kTrouble;
}

// A file's name is shown as any text from outside is, its controls as '?'.
void report(const std::string& file, Findings& findings) {
  // Made safe once here, since the same name starts each line of this file's report.
  std::string path = safeText(file);
  for (const Finding& f : findings.inLineOrder())
    *con_out << path << ':' << f.line << ": " << (f.note ? "note: " : "") << f.text << '\n';
  // Findings keeps at most kKept of them; with 1200 found, 1000 are listed and this line counts
  // the other 200.
  if (findings.dropped > 0)
    *con_out << path << ": " << findings.dropped << " more findings not shown\n";
}

}  // namespace

// Reads the whole command line before checking a file, so an unknown option after ten file names
// still ends the run with nothing checked.
int runCheck(int argc, const char* const* argv) {
  bool quiet = false;
  bool options = true;
  std::vector<std::string> paths;
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    if (options && arg == "--") {
      // From here on each argument is a path, even one that starts with '-' or a second "--".
      options = false;
    } else if (options && arg == "--quiet") {
      quiet = true;
    } else if (options && arg == "--help") {
      *con_out << kUsage << std::flush;
      return kClean;
    } else if (options && arg == "--version") {
      *con_out << "polldeck-check " POLLDECK_VERSION "\n" << std::flush;
      return kClean;
    } else if (options && arg.size() > 1 && arg[0] == '-') {
      return usageError("unknown option " + safeText(arg));
    } else {
      paths.push_back(arg);
    }
  }
  if (paths.empty()) return usageError("no questionnaire named");
  int status = kClean;
  for (const std::string& path : paths) {
    Findings findings;
    if (!checkQuestionnaire(path, terminal.charset, findings)) {
      if (!quiet) *con_err << format("polldeck-check: can't read \"%s\"\n", safeText(path).c_str());
      // Replaces kProblems from an earlier file; the remaining files are still checked.
      status = kTrouble;
      continue;
    }
    // Only a clean status is raised, so a 2 from an unreadable file is not lowered to 1. Notes are
    // not in problems.
    if (findings.problems > 0 && status == kClean) status = kProblems;
    if (!quiet) report(path, findings);
  }
  // Flushed before the test below, so that a write failing only now still changes the exit status.
  con_out->flush();
  if (!*con_out) {
    *con_err << "polldeck-check: can't write the report\n";
    status = kTrouble;
  }
  con_err->flush();
  return status;
}
