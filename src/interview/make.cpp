#include "interview/make.h"

#include <ostream>

#include "dostext.h"
#include "exit.h"
#include "format.h"
#include "interview/question.h"
#include "polldeck.h"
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

void makeDatastring(const std::string& path) {
  DosOutput out;
  // The file is created before the first question, so a broken-off interview
  // still leaves it behind with what was answered so far.
  if (!out.open(path)) {
    *con_err << format("Can't open \"%s\"!\n", safeText(path).c_str()) << std::flush;
    cleanExit(1);
  }
  out.write(madeFileHead(PREFIX));
  out.flush();
  for (int q = 0; q < QUESTIONS; ++q) {
    char answer = 0;
    while (answer == 0) answer = askUser(q);
    out.put(answer);
    out.flush();
  }
  out.write(kMadeFileTail);
  if (!out.close()) {
    *con_err << format("Can't write to \"%s\"...\n", safeText(path).c_str()) << std::flush;
    cleanExit(1);
  }
  *con_out << "Done! Your Polldeck datastring has been generated.\n" << '\n';
  cleanExit(0);
}
