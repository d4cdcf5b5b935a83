#include "interview/make.h"

#include <ostream>

#include "dostext.h"
#include "exit.h"
#include "format.h"
#include "interview/question.h"
#include "polldeck.h"
#include "replace.h"
#include "safe_text.h"

std::string madeFileHead(const std::string& prefix) {
  return std::string(PD_SIGN) + "Put the following (tag)line in all your future messages.\n\n" +
         prefix;
}

std::string madeFileText(const std::string& prefix, const std::string& answers, bool complete) {
  return madeFileHead(prefix) + answers + (complete ? kMadeFileTail : "");
}

bool beginsWithBanner(const std::string& path) { return dosTextBeginsWith(path, PD_SIGN); }

bool bytesBeginWithBanner(std::string_view bytes) { return dosBytesBeginWith(bytes, PD_SIGN); }

void showUnsavedDatastring(const std::string& path) {
  *con_err << format("Can't write to \"%s\"...\n", safeText(path).c_str())
           << "Your new Polldeck datastring:\n\n"
           << safeText(PREFIX + amem) << "\n\n"
           << std::flush;
  cleanExit(1);
}

namespace {

// Asks every question in turn; each answer goes into amem, and into out, where
// there is one, the moment it is given.
void askEveryQuestion(DosOutput* out) {
  for (int q = 0; q < QUESTIONS; ++q) {
    char answer = 0;
    while (answer == 0) answer = askUser(q);
    amem += answer;
    if (!out) continue;
    out->put(answer);
    out->flush();
  }
}

// Said before the first question.
[[noreturn]] void cantOpen(const std::string& path) {
  *con_err << format("Can't open \"%s\"!\n", safeText(path).c_str()) << std::flush;
  cleanExit(1);
}

[[noreturn]] void announceDone() {
  *con_out << "Done! Your Polldeck datastring has been generated.\n" << '\n';
  cleanExit(0);
}

}  // namespace

void makeDatastring(const std::string& path) {
  amem.clear();
  // An earlier datastring file keeps every byte until the new one is
  // complete, however the run ends before then.
  if (fileHasBytes(path)) {
    // The new file is begun beside the old one before the first question, so
    // a file MAKE may not write is told at once.
    Replacement replacement(path);
    ReplaceFailure begun = replacement.failure();
    if (begun == ReplaceFailure::kCannotWrite) cantOpen(path);
    if (begun != ReplaceFailure::kNone) {
      *con_err << replaceRefusal(path, begun) << std::flush;
      cleanExit(1);
    }
    askEveryQuestion(nullptr);
    replacement.write(dosFileBytes(madeFileText(PREFIX, amem, true)));
    if (!replacement.commit()) {
      *con_err << replaceRefusal(path, replacement.failure());
      showUnsavedDatastring(path);
    }
    announceDone();
  }
  DosOutput out;
  // A new file is created before the first question, so a broken-off
  // interview still leaves it behind with what was answered so far.
  if (!out.open(path)) cantOpen(path);
  out.write(madeFileHead(PREFIX));
  out.flush();
  askEveryQuestion(&out);
  out.write(kMadeFileTail);
  if (!out.close()) showUnsavedDatastring(path);
  announceDone();
}
