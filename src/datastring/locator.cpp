#include "datastring/locator.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string_view>
#include <utility>
#include <vector>

#include "datastring/datastring.h"
#include "datastring/scanner.h"
#include "exit.h"
#include "messages/messages.h"
#include "polldeck.h"
#include "questionnaire/questionnaire.h"
#include "readers/pool.h"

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

Failure notFoundFailure() {
  std::string line = std::string(kNotFoundMessage) + "\n";
  return {ModeKind::kNotFound, line, errorFileText(line), 1};
}

void failNotFound() { failWith(notFoundFailure()); }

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

// What a reader found in a piece of a mailbox: each format's latest line
// there, and in which of the piece's messages it stands (counted from its
// first), so that the parent can take them as a reading last first would.
struct PieceScan {
  MessageScan scan;
  std::uint64_t message = 0;  // the messages read so far
  std::uint64_t in_message = 0, in_message100 = 0;
};

// Adds to piece what its next message found: for each format, its line stands.
void takeLater(PieceScan& piece, MessageScan later) {
  if (later.found) {
    piece.scan.found = true;
    piece.scan.text = std::move(later.text);
    piece.in_message = piece.message;
  }
  if (later.found100) {
    piece.scan.found100 = true;
    piece.scan.text100 = std::move(later.text100);
    piece.in_message100 = piece.message;
  }
  ++piece.message;
}

// Adds to scan, which holds what later messages found, what a piece before
// them found, until known: its later find first, when the formats' finds
// stand in different messages, since a reading last first stops right after
// the message that settles it.
void takePiece(MessageScan& scan, PieceScan piece, bool (*known)(const MessageScan&)) {
  MessageScan& found = piece.scan;
  if (found.found && found.found100 && piece.in_message != piece.in_message100) {
    MessageScan later;
    bool current_later = piece.in_message > piece.in_message100;
    if (current_later) {
      later.found = true;
      later.text = std::move(found.text);
      found.found = false;
    } else {
      later.found100 = true;
      later.text100 = std::move(found.text100);
      found.found100 = false;
    }
    takeEarlier(scan, std::move(later));
    if (known(scan)) return;
  }
  takeEarlier(scan, std::move(found));
}

void putNumber(std::string& record, std::uint64_t n) {
  record.append(reinterpret_cast<const char*>(&n), sizeof n);
}

std::uint64_t numberAt(const std::string& record, std::size_t at) {
  std::uint64_t n;
  std::memcpy(&n, record.data() + at, sizeof n);
  return n;
}

// A piece's scan as it goes from a reader to the parent: whether the piece
// could be read, then for each format whether it was found, the message it
// stands in and its text, the text's length before it.
std::string pieceRecord(bool read, const PieceScan& piece) {
  std::string record(1, read ? 'R' : 'F');
  const MessageScan& scan = piece.scan;
  for (int format = 0; format < 2; ++format) {
    bool found = format == 0 ? scan.found : scan.found100;
    const std::string& text = format == 0 ? scan.text : scan.text100;
    record += found ? '1' : '0';
    putNumber(record, format == 0 ? piece.in_message : piece.in_message100);
    putNumber(record, text.size());
    record += text;
  }
  return record;
}

bool pieceOfRecord(const std::string& record, PieceScan& piece) {
  std::size_t at = 1;
  for (int format = 0; format < 2; ++format) {
    bool found = record[at] == '1';
    std::uint64_t in_message = numberAt(record, at + 1);
    std::uint64_t n = numberAt(record, at + 1 + sizeof n);
    at += 1 + 2 * sizeof n;
    (format == 0 ? piece.scan.found : piece.scan.found100) = found;
    (format == 0 ? piece.in_message : piece.in_message100) = in_message;
    (format == 0 ? piece.scan.text : piece.scan.text100) = record.substr(at, n);
    at += n;
  }
  return record[0] == 'R';
}

// Hands sink a MarkerScanner per message, as a reading last first wants them:
// after each message, done is given what it found.
template <typename Done>
void scanEachMessage(MessageSink& sink, MarkerScanner& scanner, bool& mail, Done done) {
  // In mail a Ctrl-Z ends the text of the message it stands in, not that of
  // the messages after it; in a plain file it ends the file's.
  sink.message = [&scanner, &mail](const MessageStart& start) {
    mail = start.mail;
    if (mail) scanner.nextMessage();
  };
  sink.text = [&scanner, &mail](std::string_view text) { return scanner.feed(text) || mail; };
  sink.last_first = true;
  sink.message_read = [&scanner, done] { return done(finished(scanner)); };
}

// What a reader finds in the piece [from, to) of a mailbox: each format's
// latest line there.
std::string scanPiece(int fd, std::int64_t from, std::int64_t to) {
  PieceScan piece;
  MarkerScanner scanner;
  bool mail = false;
  MessageSink sink;
  scanEachMessage(sink, scanner, mail, [&piece](MessageScan found) {
    takeLater(piece, std::move(found));
    return true;
  });
  bool read = readOpenMailboxPiece(fd, from, to, sink);
  return pieceRecord(read, piece);
}

// Reading last first goes on by itself this far back; from there the rest of
// a large mailbox is read by several readers at once, since the answer may
// lie anywhere in it.
constexpr std::int64_t kAloneBytes = std::int64_t{4} << 20;
constexpr int kAloneMessages = 32;
// The rest is cut into about this many pieces per reader, of these sizes.
constexpr std::int64_t kPiecesPerReader = 8;
constexpr std::int64_t kLeastPiece = std::int64_t{64} << 10;
constexpr std::int64_t kMostPiece = std::int64_t{64} << 20;

// Reads the bytes [0, before) of the mailbox fd with readers readers, its
// pieces handed out from the last one back, and adds what they find to scan
// until known; false when a piece that mattered could not be read. Each
// reader opens the file anew, since the mail reader moves the place a
// descriptor reads from.
bool scanEarlier(int readers, const std::string& path, int fd, std::int64_t before,
                 MessageScan& scan, bool (*known)(const MessageScan&)) {
  std::int64_t piece =
      std::clamp<std::int64_t>(before / (kPiecesPerReader * readers), kLeastPiece, kMostPiece);
  std::vector<std::int64_t> starts;
  openMailboxPieces(fd, before, piece, starts);
  bool read = true;
  bool settled = false;
  int own = -1;  // the reader's own opening of the file
  Pool pool(
      readers,
      [&own](const std::string& job) {
        std::int64_t from, to;
        std::memcpy(&from, job.data(), sizeof from);
        std::memcpy(&to, job.data() + sizeof from, sizeof to);
        return own < 0 ? pieceRecord(false, PieceScan()) : scanPiece(own, from, to);
      },
      [&](std::string& record) {
        if (settled) return;
        PieceScan piece;
        if (!pieceOfRecord(record, piece)) {
          read = false;
          settled = true;
          return;
        }
        takePiece(scan, std::move(piece), known);
        settled = known(scan);
      },
      [&path](const std::string&) { return path; }, [&own, fd] { own = openMailboxAgain(fd); });
  for (std::size_t i = starts.size(); i-- > 0 && !settled;) {
    std::int64_t range[2] = {starts[i], i + 1 < starts.size() ? starts[i + 1] : before};
    pool.give(std::string(reinterpret_cast<const char*>(range), sizeof range));
  }
  pool.finishUnless([&settled] { return settled; });
  pool.end();
  return read;
}

// Reads the message file and finds what scanMessage says. A mailbox is read
// from its end, a message at a time, until known says that the messages
// before the ones read cannot change the answer: READ on a large mailbox
// then costs what its last messages cost. What no longer matters by then (an
// earlier message's line of the format not taken) stays unfound.
using ReadInto = std::function<bool(MessageSink& sink, std::string& failure)>;

// The file is named path in what the readers say.
MessageScan scanFile(const std::string& path, const ReadInto& read_into,
                     bool (*known)(const MessageScan&), const ScanOptions& options) {
  MessageScan scan;
  MarkerScanner scanner;
  MessageSink sink;
  bool mail = false;
  int messages = 0;
  scanEachMessage(sink, scanner, mail, [&](MessageScan found) {
    takeEarlier(scan, std::move(found));
    ++messages;
    return !known(scan);
  });
  sink.notice = options.notice;
  sink.refuse_plain_mail = options.refuse_plain_mail;
  int readers = options.readers > 0 ? options.readers : readersToUse();
  std::int64_t last_before = -1;
  if (readers > 1)
    sink.read_earlier = [&](int fd, std::int64_t before, bool& read) {
      if (readers <= 1) return false;
      if (last_before < 0) last_before = before;
      if (last_before - before <= kAloneBytes && messages <= kAloneMessages) return false;
      // Where the readers cannot open the file anew, it is read here to the end.
      if (!mailboxOpensAgain(fd)) {
        readers = 1;
        return false;
      }
      read = scanEarlier(readers, path, fd, before, scan, known);
      return true;
    };
  std::string failure;
  if (!read_into(sink, failure)) {
    MessageScan failed;
    failed.failure = failure;
    failed.refused = sink.refused;
    return failed;
  }
  // What a file read in reading order found; a mailbox read last first has
  // nothing left here.
  takeEarlier(scan, finished(scanner));
  scan.opened = true;
  return scan;
}

// Reads the message file at path, or standard input, into a sink.
ReadInto fileReading(const std::string& path, bool standard_input) {
  return [&path, standard_input](MessageSink& sink, std::string& failure) {
    return readMessageFile(path, standard_input, sink, failure);
  };
}

}  // namespace

MessageScan scanMessage(const std::string& path, bool standard_input, const ScanOptions& options) {
  return scanFile(path, fileReading(path, standard_input), choiceKnown, options);
}

MessageScan scanMessageBytes(const std::string& name, std::string_view bytes,
                             const ScanOptions& options) {
  return scanFile(
      name,
      [&name, bytes](MessageSink& sink, std::string& failure) {
        return readMessageBytes(name, bytes, sink, failure);
      },
      choiceKnown, options);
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
  MessageScan scan = scanFile(path, fileReading(path, false), currentKnown, {});
  if (!scan.opened) failWith(cantOpenMessage(path));
  if (!scan.found) return "000";
  Datastring datastring;
  splitDatastring(scan.text, kPrefixLength, datastring);
  useDatastring(datastring);
  return scan.text.substr(kMarker.size(), 3);
}

std::string findPD100String(const std::string& path) {
  MessageScan scan = scanFile(path, fileReading(path, false), version100Known, {});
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
