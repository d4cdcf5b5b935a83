// Mail reading on arbitrary bytes: GMime's parse and our walk over it, the
// HTML and flowed-text conversions, the datastring search over the text the
// mail reader hands on piece by piece, and plain mail read without GMime,
// which must give what GMime gives.
//
// Input: a mode byte, then the file. Bit 0 of the mode byte puts an mbox
// "From " line in front of the file, bit 1 a header block's first field
// "MIME-Version: 1.0", so that most inputs reach the MIME parser.
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "datastring/scanner.h"
#include "harness.h"
#include "mail/flowed.h"
#include "mail/header_caps.h"
#include "mail/html.h"
#include "mail/mail.h"
#include "mail/mailbox.h"
#include "mail/plain_message.h"
#include "mail/reader.h"

namespace {

std::string mailFile(std::string_view data) {
  if (data.empty()) return {};
  unsigned mode = static_cast<unsigned char>(data[0]);
  data.remove_prefix(1);
  std::string bytes;
  if (mode & 1) bytes += "From hanna@lantern.example Mon Mar 13 23:41:09 2023\n";
  if (mode & 2) bytes += "MIME-Version: 1.0\n";
  return bytes.append(data);
}

// A conversion must give the same text however its input is cut.
template <typename Make>
void expectCutsAgree(std::string_view in, Make make, const char* what) {
  auto whole = make();
  std::string one;
  whole.take(in, one);
  whole.finish(one);
  auto parts = make();
  std::string two;
  std::size_t cut = in.empty() ? 0 : static_cast<unsigned char>(in[0]) % in.size();
  parts.take(in.substr(0, cut), two);
  parts.take(in.substr(cut), two);
  parts.finish(two);
  if (one != two) fail(std::string(what) + " depends on where its input is cut");
}

// The messages a cutting handed on, as the bytes [start, end) of the file.
std::vector<std::pair<std::int64_t, std::int64_t>> cut;

bool recordMessage(int, std::int64_t start, std::int64_t end, MailSink&) {
  cut.emplace_back(start, end);
  return true;
}

// The messages of the mailbox in fd in the order they are handed on.
std::vector<std::pair<std::int64_t, std::int64_t>> messagesOf(int fd, bool last_first) {
  cut.clear();
  MailSink sink;
  sink.text = [](std::string_view) { return true; };
  sink.last_first = last_first;
  if (!readMailboxMessages(fd, sink, recordMessage)) fail("a mailbox could not be cut");
  return cut;
}

// The program's way: plain messages read without GMime, the others by it.
bool plainFirst(int fd, std::int64_t start, std::int64_t end, MailSink& sink) {
  return readPlainOr(fd, start, end, sink, readMailMessage);
}

// What a reading of the file tells: each message's start and the text after it.
std::string toldBy(const std::string& path, ReadMailMessage read) {
  std::string told;
  MailSink sink;
  sink.message = [&told](const MailMessage& m) {
    told += "\n[" + m.sender + "|" + std::to_string(m.dated) + "|" + std::to_string(m.date) + "|" +
            m.date_text + "]\n";
  };
  sink.text = [&told](std::string_view piece) {
    told.append(piece);
    return true;
  };
  int fd = ::open(path.c_str(), O_RDONLY);
  if (fd < 0) fail("the scratch file cannot be opened");
  if (!readMailboxMessages(fd, sink, read)) fail("the mail could not be read");
  ::close(fd);
  return told;
}

bool sameScan(const MessageScan& a, const MessageScan& b) {
  return a.found == b.found && a.text == b.text && a.found100 == b.found100 &&
         a.text100 == b.text100;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string bytes = mailFile(std::string_view(reinterpret_cast<const char*>(data), size));
  expectCutsAgree(
      bytes, [] { return HtmlText(); }, "HTML text");
  expectCutsAgree(
      bytes, [] { return FlowedText(false); }, "flowed text");
  expectCutsAgree(
      bytes, [] { return FlowedText(true); }, "flowed text with DelSp");
  // Told in two pieces, mail is told as at once.
  MailStart start;
  std::size_t cut = bytes.empty() ? 0 : static_cast<unsigned char>(bytes.back()) % bytes.size();
  if (start.feed(std::string_view(bytes).substr(0, cut)))
    start.feed(std::string_view(bytes).substr(cut));
  if (start.mail() != looksLikeMail(bytes)) fail("telling mail depends on how its start comes");

  // Mail within the header caps (any input this small) reaches GMime as it is
  // stored, however the caps get its bytes.
  for (bool mbox : {false, true}) {
    HeaderCaps caps(mbox);
    std::string given = bytes, settled;
    std::size_t held = 0;
    for (std::size_t at = 0; at <= bytes.size();) {
      std::size_t more = std::min<std::size_t>(bytes.size() - at, 1 + at % 7);
      at += more;
      std::string piece = given.substr(settled.size(), held + more);
      std::size_t done = caps.take(&piece[0], piece.size(), at == bytes.size());
      settled.append(piece, 0, done);
      held = piece.size() - done;
      if (at == bytes.size()) break;
    }
    if (settled != bytes) fail("the header caps changed mail within them");
  }

  scratch().write("mail", bytes);
  int fd = ::open(scratch().file("mail").c_str(), O_RDONLY);
  if (fd < 0) fail("the scratch file cannot be opened");
  // Read from its end, a mailbox is cut where it is cut read in order.
  auto in_order = messagesOf(fd, false), last_first = messagesOf(fd, true);
  std::reverse(last_first.begin(), last_first.end());
  if (in_order != last_first) fail("a mailbox read from its end is cut elsewhere");
  std::string text;
  MarkerScanner in_pieces;
  MailSink sink;
  sink.message = [](const MailMessage&) {};
  sink.text = [&](std::string_view piece) {
    if (piece.empty()) fail("the mail reader handed on an empty piece");
    text.append(piece);
    return in_pieces.feed(piece);
  };
  bool read = readMailFile(fd, sink);
  ::close(fd);
  if (!read) fail("the mail reader could not read a file");
  // Every stored byte is shown once at most, and nothing grows by more than
  // half again (a quote mark gains a blank).
  if (text.size() > bytes.size() * 3 / 2 + bytes.size() / 4 + 16)
    fail("the mail reader's text is far longer than the file");

  // The search over the text piece by piece finds what it finds at once.
  MarkerScanner at_once;
  at_once.feed(text);
  MessageScan a, b;
  in_pieces.finish(a);
  at_once.finish(b);
  if (!sameScan(a, b)) fail("the search depends on how the mail reader cut its text");

  if (toldBy(scratch().file("mail"), plainFirst) != toldBy(scratch().file("mail"), readMailMessage))
    fail("plain mail read without GMime differs from what GMime gives");
  return 0;
}
