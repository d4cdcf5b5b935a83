#include "datastring/locator.h"

#include <string_view>
#include <utility>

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

namespace {

// What the text given to scanner so far found; scanner starts anew.
MessageScan finished(MarkerScanner& scanner) {
  MessageScan scan;
  scanner.finish(scan);
  scanner = MarkerScanner();
  return scan;
}

// Adds to scan, which holds what later messages found, what an earlier one
// found: for each format, a later line stands.
void takeEarlier(MessageScan& scan, MessageScan earlier) {
  if (!scan.found && earlier.found) {
    scan.found = true;
    scan.text = std::move(earlier.text);
  }
  if (!scan.found100 && earlier.found100) {
    scan.found100 = true;
    scan.text100 = std::move(earlier.text100);
  }
}

// Whether what the later messages found decides what chooseDatastring takes,
// whatever the earlier ones hold.
bool choiceKnown(const MessageScan& scan) {
  if (!scan.found) return false;
  return scan.text.compare(kMarker.size(), 3, "000") != 0 || scan.found100;
}
bool currentKnown(const MessageScan& scan) { return scan.found; }
bool version100Known(const MessageScan& scan) { return scan.found100; }

// Reads the message file and finds what scanMessage says. A mailbox is read
// from its end, a message at a time, until known says that the messages
// before the ones read cannot change the answer: READ on a large mailbox
// then costs what its last messages cost. What no longer matters by then (an
// earlier message's line of the format not taken) stays unfound.
MessageScan scanFile(const std::string& path, bool standard_input,
                     bool (*known)(const MessageScan&)) {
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
  sink.last_first = true;
  sink.message_read = [&] {
    takeEarlier(scan, finished(scanner));
    return !known(scan);
  };
  std::string failure;
  if (!readMessageFile(path, standard_input, sink, failure)) {
    MessageScan failed;
    failed.failure = failure;
    return failed;
  }
  // What a file read in reading order found; a mailbox read last first has
  // nothing left here.
  takeEarlier(scan, finished(scanner));
  scan.opened = true;
  return scan;
}

}  // namespace

MessageScan scanMessage(const std::string& path, bool standard_input) {
  return scanFile(path, standard_input, choiceKnown);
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
  MessageScan scan = scanFile(path, false, currentKnown);
  if (!scan.opened) failWith(cantOpenMessage(path));
  if (!scan.found) return "000";
  Datastring datastring;
  splitDatastring(scan.text, kPrefixLength, datastring);
  useDatastring(datastring);
  return scan.text.substr(kMarker.size(), 3);
}

std::string findPD100String(const std::string& path) {
  MessageScan scan = scanFile(path, false, version100Known);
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
