#include "checker/check.h"

#include <sstream>

#include "checker/checks.h"
#include "command.h"
#include "dostext.h"
#include "polldeck.h"
#include "questionnaire/questionnaire.h"

namespace {

// Runs Polldeck's own loader with its console messages caught. Returns -1 when
// the questionnaire loaded, else the status the run would have ended with.
int loadAsPolldeck(const std::string& path) {
  resetState();
  std::ostringstream console;
  std::ostream* saved = con_err;
  con_err = &console;
  int status = -1;
  try {
    readCFG(path);
  } catch (const ExitRequest& request) {
    status = request.status;
  }
  con_err = saved;
  return status;
}

}  // namespace

bool checkQuestionnaire(const std::string& path, Findings& findings) {
  std::string bytes;
  std::string text;
  if (!readRawFile(path, bytes) || !readDosFile(path, text)) return false;
  int status = loadAsPolldeck(path);
  // 1: the file went away meanwhile, or there was no memory for it.
  if (status == 1) return false;
  bool loaded = status == -1;
  LineMap lines(text);
  checkBytes(bytes, findings);
  checkHeader(text, loaded, findings);
  checkFileName(path, text, findings);
  if (loaded) checkBody(text, lines, findings);
  return true;
}
