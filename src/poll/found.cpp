/*
 * Carries a reading's events as bytes from FoundRecorder to FoundCounter. The sink of
 * recordingSink feeds the finder, whose results and the other events become records: a one-letter
 * tag, then fields without names or a total length. countRecords must therefore read the fields
 * exactly as the note methods write them, and a change to one side needs the same change on the
 * other. Plain lines are counted as their record is read, but a message's end is held until the
 * next start or the end of the path.
 */
#include "poll/found.h"

#include <cstdint>
#include <cstring>
#include <new>
#include <ostream>

#include "exit.h"
#include "mail/mail.h"
#include "module/load.h"
#include "polldeck.h"
#include "questionnaire/questionnaire.h"

namespace {

// Records are read back by the same program on the same machine: numbers are
// written as the processor holds them.
void putNumber(std::string& out, std::int64_t n) {
  char bytes[sizeof n];
  std::memcpy(bytes, &n, sizeof n);
  out.append(bytes, sizeof n);
}

// The length goes first, so the text may hold any byte, tag letters and line ends included: "abc"
// takes 8 bytes for the number 3 and then 3 more.
void putText(std::string& out, std::string_view text) {
  putNumber(out, static_cast<std::int64_t>(text.size()));
  out.append(text);
}

void putLines(std::string& out, const FoundLines& lines) {
  putNumber(out, static_cast<std::int64_t>(lines.size()));
  for (const MarkerScanner::Line& line : lines) {
    out += static_cast<char>(line.format);
    putText(out, line.text);
  }
}

struct Cursor {
  std::string_view records;
  std::size_t at = 0;

  bool more() const { return at < records.size(); }
  char byte() { return records[at++]; }
  std::int64_t number() {
    std::int64_t n;
    // Copied rather than read in place, since a number can start at any offset after a text or a
    // single byte.
    std::memcpy(&n, records.data() + at, sizeof n);
    at += sizeof n;
    return n;
  }
  std::string text() {
    std::size_t n = static_cast<std::size_t>(number());
    std::string text(records.substr(at, n));
    at += n;
    return text;
  }
  void lines(FoundLines& lines) {
    lines.resize(static_cast<std::size_t>(number()));
    for (MarkerScanner::Line& line : lines) {
      line.format = byte();
      line.text = text();
    }
  }
};

}  // namespace

// What was said since the last record goes in first, as a 'W' of its own, so it keeps its place
// before the event now noted. A tag of 0 writes down only that text.
void FoundRecorder::tag(char tag) {
  if (said && said->tellp() > 0) {
    records += 'W';
    putText(records, said->str());
    // Emptied so that the next tag does not write the same words again.
    said->str("");
  }
  if (tag) records += tag;
}

void FoundRecorder::noteOpening(const std::string& path) {
  tag('O');
  putText(records, path);
  written();
}

void FoundRecorder::noteProgress(const ReadSoFar& so_far) {
  if (so_far.files == told.files && so_far.bytes == told.bytes) return;
  tag('P');
  // Differences are written, not totals, because the counter adds them to a sum shared by several
  // readings: after 2 files and 500 bytes, reaching 3 and 800 writes 1 and 300.
  putNumber(records, so_far.files - told.files);
  putNumber(records, static_cast<std::int64_t>(so_far.bytes - told.bytes));
  told.files = so_far.files;
  told.bytes = so_far.bytes;
  written();
}

void FoundRecorder::mailMet(const std::string& path) {
  tag('M');
  putText(records, path);
  written();
}

void FoundRecorder::noteStart(const MessageStart& start) {
  tag('S');
  records += static_cast<char>(start.mail);
  records += static_cast<char>(start.base);
  records += static_cast<char>(start.dated);
  putNumber(records, start.date);
  putText(records, start.sender);
  written();
}

void FoundRecorder::noteLines(FoundLines& lines) {
  tag('L');
  putLines(records, lines);
  lines.clear();
  written();
}

void FoundRecorder::noteEnd(FoundLines& lines, const MessageScan& scan) {
  tag('E');
  putLines(records, lines);
  lines.clear();
  records += static_cast<char>(scan.found);
  putText(records, scan.text);
  records += static_cast<char>(scan.found100);
  putText(records, scan.text100);
  written();
}

void FoundRecorder::failed(const std::string& failure) {
  tag('F');
  putText(records, failure);
  written();
}

void FoundRecorder::pathEnded() {
  tag('Z');
  written();
}

void FoundRecorder::fromStream(std::int64_t stream) {
  tag('C');
  putNumber(records, stream);
  written();
}

// Without pass_on the records pile up in records. With it they are handed on and dropped at once,
// a 'W' together with the record it precedes.
void FoundRecorder::written() {
  if (!pass_on) return;
  pass_on(records);
  records.clear();
}

MessageSink recordingSink(FoundRecorder& recorder, MessageFinder& finder) {
  finder.lines = [&recorder](FoundLines& lines) { recorder.noteLines(lines); };
  finder.ended = [&recorder](const MessageStart&, FoundLines& lines, const MessageScan& scan) {
    recorder.noteEnd(lines, scan);
  };
  MessageSink sink;
  sink.message = [&recorder, &finder](const MessageStart& start) {
    // Ends the message before, which writes its 'E', so this must run before noteStart writes the
    // new 'S'.
    beginMessage(finder, start);
    recorder.noteStart(start);
  };
  sink.text = [&finder](std::string_view text) { return takeText(finder, text); };
  sink.opening = [&recorder](const std::string& path) { recorder.noteOpening(path); };
  sink.progress = [&recorder](const ReadSoFar& so_far) { recorder.noteProgress(so_far); };
  sink.mail_met = [&recorder](const std::string& path) {
    // Noted before the module is loaded, so what loading leaves in said follows the 'M' in a later
    // 'W'.
    recorder.mailMet(path);
    return haveMailReader();
  };
  return sink;
}

// Counting waits for the next 'S' or 'Z', so openings, progress and console text recorded in
// between are told before a malformed header can end the run.
void FoundCounter::countHeld() {
  if (!held) return;
  held = false;
  if (!countMessageEnd(count, held_start, held_lines, held_scan, vote)) failMalformed();
}

void FoundCounter::say(const std::string& said) {
  for (std::size_t at = 0; at < said.size();) {
    std::size_t end = said.find('\n', at);
    // Keeps the line end with its line; a last line without one runs to the end of the text:
    // "a\nb" gives "a\n" and "b".
    end = end == std::string::npos ? said.size() : end + 1;
    std::string line = said.substr(at, end - at);
    at = end;
    // A module passed over is told of once per run, however many readers met it.
    if (line.rfind(kNotLoadingNotice, 0) == 0 && !notices.insert(line).second) continue;
    *con_err << line << std::flush;
  }
}

// May be called again and again for one run: a held message, the notices and the current start
// carry over from one call to the next.
void FoundCounter::countRecords(std::string_view records) {
  Cursor in{records};
  while (in.more()) {
    switch (in.byte()) {
      case 'O': {
        std::string path = in.text();
        if (sink.opening) sink.opening(path);
        break;
      }
      case 'P':
        sink.read.files += in.number();
        sink.read.bytes += static_cast<unsigned long long>(in.number());
        tellProgress(sink);
        break;
      case 'M': {
        std::string path = in.text();
        // The parent loads the module too, to tell as a single reading tells.
        std::ostringstream loading;
        std::ostream* console = con_err;
        con_err = &loading;
        haveMailReader();
        // Put back before say, which writes to con_err: otherwise the lines would land in loading
        // and not on the console.
        con_err = console;
        say(mail_notice + loading.str());
        // Cleared so that the next mailbox met does not tell it again.
        mail_notice.clear();
        std::string notice, fault;
        readAsMail(path, sink.told_mail_is_plain, notice, fault);
        if (!notice.empty()) printErrorLine(notice);
        if (!fault.empty()) failWith(fault);
        break;
      }
      case 'S': {
        ++sink.read.messages;
        // The message before is counted ahead of any lines of this one, which keeps the order of a
        // single reading.
        countHeld();
        current = MessageStart();
        current.mail = in.byte() != 0;
        current.base = in.byte() != 0;
        current.dated = in.byte() != 0;
        current.date = in.number();
        current.sender = in.text();
        tellProgress(sink);
        break;
      }
      case 'L': {
        FoundLines lines;
        in.lines(lines);
        if (!countLines(count, lines, vote)) failMalformed();
        break;
      }
      case 'E':
        // There is room for one held message only, so an 'S' or a 'Z' has to come between two 'E'
        // records; a second 'E' would replace the first uncounted.
        held = true;
        // A copy, because the next 'S' fills current anew.
        held_start = current;
        in.lines(held_lines);
        held_scan = MessageScan();
        held_scan.found = in.byte() != 0;
        held_scan.text = in.text();
        held_scan.found100 = in.byte() != 0;
        held_scan.text100 = in.text();
        break;
      case 'W':
        say(in.text());
        break;
      case 'F': {
        std::string failure = in.text();
        progress.clear();
        failWith(failure);
      }
      case 'Z':
        countHeld();
        break;
      case 'C':
        // Leaves all the rest of these records unread, while what stood before the 'C' stays
        // counted; a piece's findings must therefore follow its 'C' in the same call.
        if (failed_streams.count(in.number())) return;
        break;
    }
  }
}
