#include "datastring/locator.h"

#include <string_view>

#include "datastring/datastring.h"
#include "datastring/scanner.h"
#include "exit.h"
#include "messages/messages.h"
#include "polldeck.h"
#include "questionnaire/questionnaire.h"

namespace {

// Splits a remembered text into prefix and answers. The text is a terminated
// string, so a NUL ends it; the answers end at the first blank or tab.
void splitDatastring(std::string text, std::size_t prefix_length, Datastring& datastring) {
  std::size_t nul = text.find('\0');
  if (nul != std::string::npos) text.resize(nul);
  datastring.prefix = text.substr(0, prefix_length);
  datastring.answers.clear();
  for (std::size_t i = prefix_length; i < text.size() && !endsAnswers(text[i]); ++i)
    datastring.answers.push_back(text[i]);
}

void useDatastring(const Datastring& datastring) {
  PREFIX = datastring.prefix;
  amem = datastring.answers;
}

}  // namespace

void failNotFound() {
  printErrorLine(kNotFoundMessage);
  writeError(std::string(kNotFoundMessage) + "\n");
  cleanExit(1);
}

MessageScan scanText(std::string_view bytes) {
  MessageScan scan;
  MarkerScanner scanner;
  scanner.feed(bytes);
  scanner.finish(scan);
  scan.opened = true;
  return scan;
}

MessageScan scanMessage(const std::string& path, bool standard_input) {
  MessageScan scan;
  MarkerScanner scanner;
  MessageSink sink;
  // In mail a Ctrl-Z ends the text of the message it stands in, not that of
  // the messages after it; in a plain file it ends the file's.
  bool mail = false;
  sink.message = [&scanner, &mail](const MessageStart& start) {
    mail = start.mail;
    if (mail) scanner.nextMessage();
  };
  sink.text = [&scanner, &mail](std::string_view text) { return scanner.feed(text) || mail; };
  if (!readMessageFile(path, standard_input, sink, scan.failure)) return scan;
  scanner.finish(scan);
  scan.opened = true;
  return scan;
}

bool datastringOfLine(int format, const std::string& text, Datastring& datastring) {
  if (format == 0) {
    if (text.compare(kMarker.size(), 3, "000") == 0) return false;
    splitDatastring(text, kPrefixLength, datastring);
    datastring.number = text.substr(kMarker.size(), 3);
    return true;
  }
  splitDatastring(text, kPrefix100Length, datastring);
  datastring.number = kNumber100;
  return true;
}

bool chooseDatastring(const MessageScan& scan, Datastring& datastring) {
  if (scan.found && datastringOfLine(0, scan.text, datastring)) return true;
  return scan.found100 && datastringOfLine(1, scan.text100, datastring);
}

std::string findPDString(const std::string& path) {
  MessageScan scan = scanMessage(path);
  if (!scan.opened) failWith(cantOpenMessage(path));
  if (!scan.found) return "000";
  Datastring datastring;
  splitDatastring(scan.text, kPrefixLength, datastring);
  useDatastring(datastring);
  return scan.text.substr(kMarker.size(), 3);
}

std::string findPD100String(const std::string& path) {
  MessageScan scan = scanMessage(path);
  if (!scan.opened) failWith(cantOpenMessage(path));
  if (!scan.found100) failNotFound();
  Datastring datastring;
  splitDatastring(scan.text100, kPrefix100Length, datastring);
  useDatastring(datastring);
  return kNumber100;
}

std::string locateDatastring(const std::string& message_path, const std::string& folder,
                             bool standard_input) {
  MessageScan scan = scanMessage(message_path, standard_input);
  if (!scan.opened) failWith(scan.failure);
  Datastring datastring;
  if (!chooseDatastring(scan, datastring)) failNotFound();
  useDatastring(datastring);
  return folder + questionnaireFileName(datastring.number);
}

void loadDatastring(const std::string& message_path, const std::string& folder,
                    bool standard_input) {
  readCFG(locateDatastring(message_path, folder, standard_input));
}
