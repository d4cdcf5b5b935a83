#include "datastring/locator.h"

#include <string_view>

#include "command.h"
#include "datastring/datastring.h"
#include "datastring/scanner.h"
#include "dostext.h"
#include "format.h"
#include "mail/mail.h"
#include "polldeck.h"
#include "questionnaire/questionnaire.h"

namespace {

// Splits a remembered text into PREFIX and amem. The text is a terminated
// string, so a NUL ends it; the answers end at the first blank or tab.
void takeDatastring(std::string text, std::size_t prefix_length) {
  std::size_t nul = text.find('\0');
  if (nul != std::string::npos) text.resize(nul);
  PREFIX = text.substr(0, prefix_length);
  amem.clear();
  for (std::size_t i = prefix_length; i < text.size() && !endsAnswers(text[i]); ++i)
    amem.push_back(text[i]);
}

std::string openFailure(const std::string& path) {
  return format("Can't open \"%s\"...\n", path.c_str());
}

[[noreturn]] void failToOpen(const std::string& path) {
  std::string message = openFailure(path);
  printErrorLine(message);
  writeError(message);
  cleanExit(1);
}

std::string useCurrent(const MessageScan& scan) {
  if (!scan.found) return "000";
  takeDatastring(scan.text, kPrefixLength);
  return scan.text.substr(kMarker.size(), 3);
}

std::string use100(const MessageScan& scan) {
  if (!scan.found100) {
    const char* message = "No Polldeck datastring was found!";
    printErrorLine(message);
    writeError(std::string(message) + "\n");
    cleanExit(1);
  }
  takeDatastring(scan.text100, kPrefix100Length);
  return kNumber100;
}

}  // namespace

MessageScan scanMessage(const std::string& path) {
  MessageScan scan;
  FileBlocks in;
  if (!in.open(path)) return scan;
  in.shrunk_message = openFailure(path) + "\n";
  MarkerScanner scanner;
  std::string_view block = in.next();
#ifdef POLLDECK_MAIL
  // Mail is searched in the text its reader shows.
  if (looksLikeMail(block) && haveMailReader()) {
    MailSink mail{nullptr, [&scanner](std::string_view text) { return scanner.feed(text); }};
    if (!readMailText(in, block, mail)) return scan;
    block = {};
  }
#endif
  for (; !block.empty() && scanner.feed(block); block = in.next()) {
  }
  if (in.failed()) return scan;
  scanner.finish(scan);
  scan.opened = true;
  return scan;
}

std::string findPDString(const std::string& path) {
  MessageScan scan = scanMessage(path);
  if (!scan.opened) failToOpen(path);
  return useCurrent(scan);
}

std::string findPD100String(const std::string& path) {
  MessageScan scan = scanMessage(path);
  if (!scan.opened) failToOpen(path);
  return use100(scan);
}

void loadDatastring(const std::string& message_path, const std::string& folder) {
  MessageScan scan = scanMessage(message_path);
  if (!scan.opened) failToOpen(message_path);
  std::string number = useCurrent(scan);
  if (number == "000") number = use100(scan);
  readCFG(folder + "PD" + number + ".cfg");
}
