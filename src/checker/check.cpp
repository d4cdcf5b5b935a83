#include "checker/check.h"

#include <new>

#include "checker/checks.h"
#include "dostext.h"
#include "questionnaire/questionnaire.h"

bool checkQuestionnaire(const std::string& path, const std::string& charset, Findings& findings) {
  // The file is read once: its bytes as stored, and from them the text
  // Polldeck reads, which its own loader then indexes.
  std::string bytes;
  if (!readRawFile(path, bytes)) return false;
  std::string text = bytes;
  bool ends = false;
  text.resize(toDosText(text.data(), text.size(), &text[0], ends));
  Questionnaire cfg;
  bool loaded = false;
  try {
    loaded = parseQuestionnaire(text, cfg);
  } catch (const std::bad_alloc&) {
    return false;
  }
  LineMap lines(text);
  checkBytes(bytes, findings);
  checkControls(bytes, findings);
  checkCharacterSet(bytes, path, charset, findings);
  checkHeader(text, loaded, findings);
  checkFileName(path, text, findings);
  if (loaded) checkBody(text, lines, cfg, findings);
  return true;
}
