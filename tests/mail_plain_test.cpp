// Plain mail read without GMime: each message the program reads itself must
// give what GMime gives for it (its sender, date and text, and so the same
// datastrings), on every mail fixture and on random mail of many shapes; and
// the common shapes of plain mail must be read without GMime at all.
#ifdef POLLDECK_MAIL

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "datastring/locator.h"
#include "mail/mail.h"
#include "mail/mailbox.h"
#include "mail/plain_message.h"
#include "mail/reader.h"
#include "support.h"

namespace {

// How many messages the plain reading took and left to GMime.
int plain_taken = 0;
// Both counts are raised only in plainFirst and add up until a test sets them back to 0, so a test
// that checks them resets them before its first reading.
int plain_left = 0;

// The program's way: plain messages read here, the others by GMime.
bool plainFirst(int fd, std::int64_t start, std::int64_t end, MailSink& sink) {
  // The same sink and range go to GMime after not_plain, so a message given up here must not have
  // reached the sink yet. Otherwise readEach would list it twice and the sizes compared in
  // expectSameAsGMime would differ.
  switch (readPlainMessage(fd, start, end, sink)) {
    case PlainReading::read:
      ++plain_taken;
      return true;
    // A failure is handed back at once, without a second try by GMime, and raises neither count.
    case PlainReading::unreadable:
      return false;
    case PlainReading::not_plain:
      break;
  }
  // Counted before GMime runs, so this is the number of messages handed over, whether or not GMime
  // can read them.
  ++plain_left;
  return readMailMessage(fd, start, end, sink);
}

// What the sink was given for one message: its start as passed to sink.message, and its pieces of
// text joined, so that readings which cut the text at different places still compare equal.
struct Message {
  MailMessage start;
  std::string text;
};

// Every message of the mail in path as read by read.
std::vector<Message> readEach(const std::string& path, ReadMailMessage read) {
  std::vector<Message> messages;
  MailSink sink;
  // A message call opens a new entry, and the text after it goes to the last entry. Both readings
  // thus rely on the start of a message coming before its text.
  sink.message = [&messages](const MailMessage& m) { messages.push_back({m, {}}); };
  sink.text = [&messages](std::string_view text) {
    // Text before the first message call gets an entry with an empty start, since back() on an
    // empty vector is undefined.
    if (messages.empty()) messages.emplace_back();
    messages.back().text += text;
    return true;
  };
  // The file is opened anew for each reading, so the second does not start at an offset the first
  // has left.
  int fd = ::open(path.c_str(), O_RDONLY);
  // EXPECT rather than ASSERT, because gtest's fatal checks return without a value and this
  // function has one to return.
  EXPECT_GE(fd, 0) << path;
  EXPECT_TRUE(readMailboxMessages(fd, sink, read)) << path;
  ::close(fd);
  return messages;
}

// Puts the four values into one string, so that a single comparison covers them and a failure
// prints them side by side. The quotes make empty values and outer spaces visible.
std::string shown(const MailMessage& m) {
  return "sender '" + m.sender + "', dated " + std::to_string(m.dated) + " at " +
         std::to_string(m.date) + ", date '" + m.date_text + "'";
}

std::string shown(const MessageScan& scan) {
  return std::to_string(scan.found) + " '" + scan.text + "' / " + std::to_string(scan.found100) +
         " '" + scan.text100 + "'";
}

// Expects the two readings of the mail in path to agree message by message;
// bytes (the file) is shown where they do not.
void expectSameAsGMime(const std::string& path, const std::string& bytes) {
  std::vector<Message> gmime = readEach(path, readMailMessage);
  std::vector<Message> plain = readEach(path, plainFirst);
  // Must be fatal: the loop indexes plain by the size of gmime and would run past its end if the
  // plain reading gave fewer messages.
  ASSERT_EQ(gmime.size(), plain.size()) << bytes;
  for (std::size_t i = 0; i < gmime.size(); ++i) {
    SCOPED_TRACE("message " + std::to_string(i) + " of\n" + bytes);
    EXPECT_EQ(shown(gmime[i].start), shown(plain[i].start));
    // Equal texts give equal scans, so this line is there for the failure message: it tells
    // whether a difference in the text also changes the datastrings found.
    EXPECT_EQ(shown(scanText(gmime[i].text)), shown(scanText(plain[i].text)));
    EXPECT_EQ(gmime[i].text, plain[i].text);
  }
}

std::string fileBytes(const std::string& path) {
  // Binary mode keeps CR LF and Ctrl-Z as they stand in the file on any platform.
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

TEST(PlainMail, EveryFixtureReadsAsGMimeReadsIt) {
  std::vector<std::string> paths;
  for (const char* folder : {"tests/mail", "examples"})
    for (const auto& entry : std::filesystem::directory_iterator(sourcePath(folder))) {
      std::string name = entry.path().filename().string();
      // The std::string makes this a comparison of characters, not of pointers. Each entry of
      // tests/mail is taken, but from examples only names ending in .eml; the size check keeps
      // size() - 4 from wrapping on short names.
      if (folder == std::string("tests/mail") ||
          (name.size() > 4 && name.substr(name.size() - 4) == ".eml"))
        paths.push_back(entry.path().string());
    }
  // Keeps the test from passing on folders that are nearly empty.
  ASSERT_GT(paths.size(), 10u);
  plain_taken = plain_left = 0;
  for (const std::string& path : paths) {
    SCOPED_TRACE(path);
    expectSameAsGMime(path, fileBytes(path));
  }
  // The fixtures hold plain mail as well as mail only GMime can read.
  EXPECT_GT(plain_taken, 0);
  EXPECT_GT(plain_left, 0);
}

// Mail of many shapes, plain and not, from a seeded generator.
struct MailShapes {
  // One engine feeds each draw, so the seed fixes the sequence within a build. A draw added or
  // removed anywhere changes the mail generated after it.
  std::mt19937 random;
  explicit MailShapes(unsigned seed) : random(seed) {}

  // Gives 0 to n - 1. n must be at least 1, as 0 - 1 wraps to the largest size_t.
  std::size_t below(std::size_t n) {
    return std::uniform_int_distribution<std::size_t>(0, n - 1)(random);
  }
  // below(100) gives 0 to 99, so chance(5) holds for 0 to 4, chance(0) never and chance(100)
  // always.
  bool chance(int percent) { return below(100) < static_cast<std::size_t>(percent); }
  // The result refers into options. With a braced list that vector dies at the end of the full
  // expression, so callers copy the value within it.
  template <typename T>
  const T& pick(const std::vector<T>& options) {
    return options[below(options.size())];
  }

  std::string two(int n) { return (n < 10 ? "0" : "") + std::to_string(n); }

  std::string sender() {
    // The order counts: the first eight shapes get 60 percent of the draws plus their share of the
    // rest. Add rarer shapes at the end. A \n marks a fold, which message() turns into the line
    // end of its mail.
    static const std::vector<std::string> shapes = {
        "paul@pacific-point.example",
        "Paul Meyer <paul@pacific-point.example>",
        "\"Meyer, Paul\" <paul@pacific-point.example>",
        "<paul@pacific-point.example>",
        "  Paul   Meyer   <paul@pacific-point.example>  ",
        "Paul.Meyer@Pacific-Point.EXAMPLE",
        "Paul Meyer <Paul.Meyer@Pacific-Point.EXAMPLE>",
        "o'hara+polls@harbour.example",
        "Paul Meyer\n <paul@pacific-point.example>",
        "\n paul@pacific-point.example",
        "hanna@lantern.example\n <paul@pacific-point.example>",
        "=?utf-8?q?J=C3=B6rg?= <joerg@harbour.example>",
        "=?iso-8859-1?q?J=F6rg?= <joerg@harbour.example>",
        "paul@pacific-point.example (Paul Meyer)",
        "Paul (the sysop) <paul@pacific-point.example>",
        "Polls: paul@pacific-point.example, hanna@lantern.example;",
        "Undisclosed:;",
        "paul@pacific-point.example, hanna@lantern.example",
        "Paul <paul@xn--bcher-kva.example>",
        "J. Smith <js@harbour.example>",
        "paul",
        "",
        "<>",
        "Paul Meyer <paul@pacific-point.example",
        "\"Paul \\\"PM\\\" Meyer\" <paul@pacific-point.example>",
        "J\xc3\xb6rg <joerg@harbour.example>",
        "J\xf6rg <joerg@harbour.example>",
        "paul@[192.0.2.1]",
        "\"paul meyer\"@pacific-point.example",
        "paul..meyer@pacific-point.example",
        ".paul@pacific-point.example",
        "paul@pacific-point.example.",
        "paul@pacific-point",
        "paul @ pacific-point.example",
        "Paul\t<paul@pacific-point.example>",
        "Paul <paul@pacific-point.example> trailing",
        "Paul <<paul@pacific-point.example>>",
    };
    // Most mail names its writer in one of the first few shapes.
    return chance(60) ? shapes[below(8)] : pick(shapes);
  }

  std::string zone() {
    // The first three cases take one draw in ten each; the other seven give an ordinary offset.
    switch (below(10)) {
      case 0:
        return pick<std::string>({"GMT", "UT", "UTC", "EST", "PDT", "Z", "A", "CET"});
      case 1:
        // Hours run to 29 and minutes to 99, so offsets such as +2975 that no clock uses come up
        // too.
        return (chance(50) ? "+" : "-") + two(static_cast<int>(below(30))) +
               two(static_cast<int>(below(100)));
      case 2:
        return pick<std::string>(
            {"+0000", "-0000", "+1400", "-1200", "+0530", "-0930", "+1500", "+2359", "+0060"});
      default:
        return (chance(50) ? "+" : "-") + two(static_cast<int>(below(15))) +
               pick<std::string>({"00", "30", "45"});
    }
  }

  std::string date() {
    static const std::vector<std::string> days = {"Mon", "Tue", "Wed", "Thu", "Fri", "Sat", "Sun"};
    static const std::vector<std::string> months = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                    "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    // The weekday is drawn apart from the date and seldom fits it; the two readings must agree on
    // such dates as well.
    std::string weekday = chance(80) ? pick(days) + ", " : "";
    if (chance(5)) weekday = pick<std::string>({"mon, ", "Monday, ", "Mon ", "Mon,", "Xyz, "});
    // Gives 0 to 31 whatever the month, so day 0 and 31 Feb occur.
    int day = static_cast<int>(below(32));
    std::string month =
        chance(95) ? pick(months) : pick<std::string>({"jan", "JAN", "January", "Foo"});
    int year = chance(85)
                   ? 1995 + static_cast<int>(below(40))
                   : pick<int>({23, 99, 70, 1899, 1900, 1969, 1970, 2038, 2100, 9999, 10000});
    // The hour can be 24 and the minute 60, each one past its range.
    std::string time = two(static_cast<int>(below(25))) + ":" + two(static_cast<int>(below(61)));
    if (chance(85)) time += ":" + two(static_cast<int>(below(61)));
    // Stands only between day and month; the last choice folds the field there.
    std::string sep = chance(95) ? " " : pick<std::string>({"  ", "\t", " \n "});
    std::string text = weekday + (chance(50) && day < 10 ? "0" : "") + std::to_string(day) + sep +
                       month + " " + std::to_string(year) + " " + time + " " + zone();
    if (chance(5)) text += pick<std::string>({" (CET)", " ", "\t", "x", " +0100", "\n (CET)"});
    if (chance(3))
      text = pick<std::string>({"", "yesterday", "2023-03-13T09:00:00Z", "13 Mar 2023"});
    return text;
  }

  std::string contentType() {
    // As with the senders, the order counts: the first seven types are the common ones that
    // contentType() prefers.
    static const std::vector<std::string> types = {
        "text/plain",
        "text/plain; charset=us-ascii",
        "text/plain; charset=\"us-ascii\"",
        "text/plain; charset=UTF-8",
        "TEXT/PLAIN; CHARSET=ISO-8859-1",
        "text/plain;charset=utf-8",
        "text/plain ; charset = utf-8",
        "text/plain; charset=windows-1252",
        "text/plain; charset=koi8-r",
        "text/plain; charset=utf-8; format=flowed",
        "text/plain; format=flowed; delsp=yes",
        "text/plain; charset=utf-8; format=fixed",
        "text/plain; charset=utf-8;",
        "text/plain; charset=utf-8 (comment)",
        "text/plain;\n charset=utf-8",
        "text/plain\n ; format=flowed",
        "text/html; charset=utf-8",
        "text/enriched",
        "application/octet-stream",
        "multipart/alternative; boundary=\"b1\"",
        "text",
        "",
    };
    return chance(60) ? types[below(7)] : pick(types);
  }

  std::string body(const std::string& eol) {
    std::string text;
    // A quarter of the bodies are empty outright; the others have 0 to 11 lines, so some of these
    // are empty too.
    std::size_t lines = below(4) == 0 ? 0 : below(12);
    for (std::size_t i = 0; i < lines; ++i) {
      switch (below(13)) {
        case 0:
          text += "... PD001:" + pick<std::string>({"CADADB", "AABBCC", "BBCFBAACBBEDAAAE"});
          break;
        case 1:
          text += "> ... PD001:DADACB";
          break;
        case 2:
          text += "... Polldeck1.00: ABCABC";
          break;
        case 3:
          text += "From the board, greetings";
          break;
        case 4:
          // The delimiter of the multipart type in contentType(), so that such a message now and
          // then really has a part.
          text += "--b1";
          break;
        case 5:
          // The literal is cut before the e because \x9f would otherwise take it as another hex
          // digit. The line mixes UTF-8 with a lone \xf6, so it is not valid UTF-8 as a whole.
          text +=
              "Gr\xc3\xbc\xc3\x9f"
              "e, J\xf6rg";
          break;
        case 6:
          text += "end\x1a after Ctrl-Z ... PD001:CCCCCC";
          break;
        case 7:
          // The length is given because a plain literal would end at the NUL: 3 + 1 + 4 bytes.
          text += std::string("nul\0byte", 8);
          break;
        case 8:
          text += "=41 looks encoded ... PD001:ABABAB";
          break;
        case 9:
          text += "lone\rCR";
          break;
        case 10:
          // The space at the end makes this line join the next one under format=flowed.
          text += "a flowed line goes on ";
          break;
        default:
          text += "Friday at eight suits me.";
          break;
      }
      text += chance(95) ? eol : pick<std::string>({"\n", "\r\n", "\r\r\n"});
    }
    // Cuts as many bytes as the usual line end has. The size cannot wrap, since each line has text
    // before its end.
    if (chance(15) && !text.empty()) text.resize(text.size() - eol.size());  // no last line end
    return text;
  }

  std::string message() {
    std::string eol = chance(70) ? "\n" : "\r\n";
    std::vector<std::string> fields;
    auto field = [&](const std::string& name, const std::string& value) {
      std::string v = value;
      // Goes on behind the line end just put in. With \r\n, a \n at 5 moves to 6 and the search
      // resumes at 7; from 6 it would find the same \n for ever.
      for (std::size_t at = v.find('\n'); at != std::string::npos;
           at = v.find('\n', at + eol.size()))
        v.replace(at, 1, eol);
      fields.push_back(name + ":" + (chance(95) ? " " : pick<std::string>({"", "  ", "\t"})) + v);
    };
    field("Received",
          "from mail.harbour.example\n\tby mx.example.org; Mon, 13 Mar 2023 09:00:00 +0100");
    if (chance(92))
      field(chance(95) ? "From" : pick<std::string>({"from", "FROM", "From "}), sender());
    if (chance(5)) field("From", sender());
    field("Subject", chance(90) ? "Re: Friday"
                                : pick<std::string>({"=?utf-8?q?Gr=C3=BC=C3=9Fe?=",
                                                     "Gr\xc3\xbc\xc3\x9f"
                                                     "e",
                                                     "folded\n subject"}));
    if (chance(92)) field(chance(97) ? "Date" : "date", date());
    if (chance(5)) field("Date", date());
    if (chance(70)) field("MIME-Version", "1.0");
    if (chance(75)) field("Content-Type", contentType());
    if (chance(60))
      field("Content-Transfer-Encoding",
            chance(60) ? pick<std::string>({"7bit", "8bit", "8BIT", " 7bit "})
                       : pick<std::string>({"quoted-printable", "base64", "binary", "x-uuencode"}));
    if (chance(5))
      field("Content-Disposition", pick<std::string>({"inline", "attachment; filename=a.txt"}));
    if (chance(10))
      field("X-Long", std::string(pick<std::size_t>({100, 7000, 9000, 40000, 70000}), 'x'));
    // Pushed directly, since field() would add a colon and make proper fields of them.
    if (chance(3))
      fields.push_back(
          pick<std::string>({"no colon here", "X Spaced: name", " ", "\t", "X-\x01: odd"}));
    // Goes in front of Received; the empty string puts an empty line there, which ends the header
    // block before its fields.
    if (chance(3))
      fields.insert(fields.begin(), pick<std::string>({"", " leading fold", ">From someone"}));
    std::string text;
    for (const std::string& f : fields) text += f + eol;
    // Three in a hundred messages get no line here, so their body runs on from the header block; a
    // few others get a line that is only almost empty.
    if (chance(97)) text += chance(97) ? eol : pick<std::string>({" " + eol, "\r\r\n"});
    return text + body(eol);
  }

  std::string separator() {
    return "From paul@pacific-point.example Mon Mar 13 09:00:00 2023" +
           std::string(chance(90) ? "\n" : "\r\n");
  }

  std::string mailbox() {
    std::string text;
    std::size_t count = 1 + below(25);
    for (std::size_t i = 0; i < count; ++i) {
      text += separator() + message();
      // Without this line, a body that lacks its last line end leaves the next separator in the
      // middle of a line.
      if (chance(90)) text += chance(80) ? "\n" : "\r\n";
    }
    return text;
  }
};

TEST(PlainMail, RandomMailReadsAsGMimeReadsIt) {
  MailShapes shapes(24);
  ScratchDir dir;
  plain_taken = plain_left = 0;
  // Makes 100 single messages and 200 mailboxes of 1 to 25, about 13 on average: some 2,700
  // messages, so the two counts of 300 below leave a wide margin.
  for (int i = 0; i < 300; ++i) {
    // A message file of its own now and then, a mailbox otherwise.
    std::string bytes = i % 3 == 0 ? "MIME-Version: 1.0\n" + shapes.message() : shapes.mailbox();
    dir.write("mail", bytes);
    expectSameAsGMime(dir.file("mail"), bytes);
    // Stops at the first file that differs, as each failure prints the whole mail.
    if (testing::Test::HasFailure()) break;
  }
  // Both ways were taken often enough to mean something.
  EXPECT_GT(plain_taken, 300);
  EXPECT_GT(plain_left, 300);
}

TEST(PlainMail, CommonPlainShapesAreReadWithoutGMime) {
  const std::string from = "From: Paul Meyer <paul@pacific-point.example>\n";
  const std::string date = "Date: Mon, 13 Mar 2023 09:00:00 +0100\n";
  // Each header but the last ends with an empty line. In the last, the datastring line added below
  // falls into the header block, which then has no end.
  const struct {
    std::string header;
    bool plain;
  } cases[] = {
      {from + date + "\n", true},
      {from + date +
           "MIME-Version: 1.0\nContent-Type: text/plain; charset=utf-8\n"
           "Content-Transfer-Encoding: 8bit\n\n",
       true},
      {"Received: from a\n\tby b\n" + from + date + "\n", true},
      {"From: paul@pacific-point.example\r\nDate: 13 Mar 2023 09:00 -0000\r\n\r\n", true},
      {from + date + "X-Long: " + std::string(9000, 'x') + "\n\n", true},
      {"Subject: no sender, no date\n\n", true},
      // Left to GMime: what it decodes, folds, converts or may read otherwise.
      {"From: Paul Meyer\n <paul@pacific-point.example>\n" + date + "\n", false},
      {"From: =?utf-8?q?J=C3=B6rg?= <joerg@harbour.example>\n" + date + "\n", false},
      {"From: paul@pacific-point.example (Paul)\n" + date + "\n", false},
      {"From: Polls: paul@pacific-point.example;\n" + date + "\n", false},
      {from + "Date: Mon, 13 Mar 2023 09:00:00 CET\n\n", false},
      {from + date + "Content-Type: text/plain; charset=koi8-r\n\n", false},
      {from + date + "Content-Type: text/plain; format=flowed\n\n", false},
      {from + date + "Content-Transfer-Encoding: quoted-printable\n\n", false},
      {from + date + "X-Long: " + std::string(kPlainHeaderLimit, 'x') + "\n\n", false},
      {from + date, false},
  };
  ScratchDir dir;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.header);
    dir.write("mail", c.header + "... PD001:CADADB\n");
    // Reset for each case, so the count below is that of this one message. The reading by GMime
    // alone does not go through plainFirst and leaves it untouched.
    plain_taken = plain_left = 0;
    expectSameAsGMime(dir.file("mail"), c.header);
    EXPECT_EQ(plain_taken, c.plain ? 1 : 0);
  }
}

TEST(PlainMail, ReadingStopsWhenTheSinkSaysSo) {
  ScratchDir dir;
  std::string line = "Friday at eight suits me.\n";
  // Grows to 300,014 bytes, 11,539 lines of 26, to be far more than two pieces of text can hold.
  std::string body;
  while (body.size() < 300000) body += line;
  dir.write("mail", "From: paul@pacific-point.example\n\n" + body);
  std::string text;
  int pieces = 0;
  MailSink sink;
  sink.text = [&](std::string_view piece) {
    text += piece;
    // True for the first piece and false for the second, which asks the reading to stop.
    return ++pieces < 2;
  };
  int fd = ::open(dir.file("mail").c_str(), O_RDONLY);
  // A reading stopped by its sink still counts as read, not as a failure.
  EXPECT_EQ(readPlainMessage(fd, 0, -1, sink), PlainReading::read);
  ::close(fd);
  EXPECT_EQ(pieces, 2);
  // Shows that the reading really stopped early; had the two pieces held the whole body, the count
  // above would prove nothing.
  EXPECT_LT(text.size(), body.size());
  // What did arrive must be the start of the body, with no gap or change where the two pieces
  // meet.
  EXPECT_EQ(text, body.substr(0, text.size()));
}

}  // namespace

#endif
