// READ on a mailbox reads from its last message back: the messages it takes
// and the datastring it finds are those of reading the whole mailbox in order,
// on the mail fixtures, on mailboxes made of them and on random mailboxes.
#ifdef POLLDECK_MAIL

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "datastring/locator.h"
#include "datastring/scanner.h"
#include "mail/mail.h"
#include "mail/mailbox.h"
#include "messages/messages.h"
#include "support.h"

namespace {

using Span = std::pair<std::int64_t, std::int64_t>;

// The messages a reading was handed, as the bytes [start, end) of the file.
std::vector<Span> handed;

bool recordMessage(int, std::int64_t start, std::int64_t end, MailSink&) {
  handed.emplace_back(start, end);
  return true;
}

// The messages readMailboxMessages hands on for the file at path, in the
// order it hands them, all of them.
std::vector<Span> messagesOf(const std::string& path, bool last_first) {
  handed.clear();
  MailSink sink;
  sink.text = [](std::string_view) { return true; };
  sink.last_first = last_first;
  sink.message_read = [] { return true; };
  int fd = ::open(path.c_str(), O_RDONLY);
  EXPECT_GE(fd, 0) << path;
  EXPECT_TRUE(readMailboxMessages(fd, sink, recordMessage)) << path;
  ::close(fd);
  return handed;
}

// What READ found before it read mailboxes from their end: the file's
// messages in reading order, one scanner over them all.
MessageScan scanInOrder(const std::string& path) {
  MessageScan scan;
  MarkerScanner scanner;
  MessageSink sink;
  bool mail = false;
  sink.message = [&](const MessageStart& start) {
    mail = start.mail;
    if (mail) scanner.nextMessage();
  };
  sink.text = [&](std::string_view text) { return scanner.feed(text) || mail; };
  EXPECT_TRUE(readMessageFile(path, false, sink, scan.failure)) << path;
  scanner.finish(scan);
  return scan;
}

// READ's finding from the end against reading in order, and the messages
// handed last first against those handed in order.
void expectSameAsInOrder(const std::string& bytes, const std::string& name) {
  ScratchDir dir;
  dir.write("m", bytes);
  const std::string path = dir.file("m");
  std::vector<Span> in_order = messagesOf(path, false);
  std::vector<Span> last_first = messagesOf(path, true);
  std::reverse(last_first.begin(), last_first.end());
  EXPECT_EQ(in_order, last_first) << name;

  MessageScan want = scanInOrder(path);
  MessageScan got = scanMessage(path);
  ASSERT_TRUE(got.opened) << name;
  EXPECT_EQ(want.found, got.found) << name;
  EXPECT_EQ(want.text, got.text) << name;
  // A line of version 1.00 before the one taken need not be read at all;
  // one that was found is the last one.
  if (got.found100) {
    EXPECT_EQ(want.text100, got.text100) << name;
  }
  Datastring a, b;
  EXPECT_EQ(chooseDatastring(want, a), chooseDatastring(got, b)) << name;
  EXPECT_EQ(a.number, b.number) << name;
  EXPECT_EQ(a.prefix, b.prefix) << name;
  EXPECT_EQ(a.answers, b.answers) << name;
}

std::string fixture(const std::string& name) {
  std::ifstream in(sourcePath("tests/mail/" + name), std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::vector<std::string> fixtureNames() {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(sourcePath("tests/mail")))
    names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

std::string crlf(const std::string& text) {
  std::string out;
  for (char c : text) {
    if (c == '\n') out += '\r';
    out += c;
  }
  return out;
}

const char* const kSeparator = "From tom@harbour.example Mon Mar 13 09:00:00 2023\n";
const char* const kQuiet =
    "From: Tom <tom@harbour.example>\nMIME-Version: 1.0\n\nNothing to count here.\n";

// Random mailboxes of the things that decide where messages start and what
// each one holds.
struct MailboxMaker {
  explicit MailboxMaker(unsigned seed) : rng(seed) {}

  int pick(int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng); }
  bool chance(int percent) { return pick(100) < percent; }

  std::string separator() {
    static const char* const senders[] = {"tom@harbour.example", "hanna@lantern.example",
                                          "MAILER-DAEMON", "harbour!tom"};
    static const char* const dates[] = {"Mon Mar 13 09:00:00 2023", "Thu Mar  2 23:41 2023",
                                        "Tue Mar 14 07:30:00 MET DST 2023",
                                        "Wed Mar 15 12:00:00 2023 remote from harbour"};
    return std::string("From ") + senders[pick(4)] + " " + dates[pick(4)];
  }

  std::string bodyLine() {
    int kind = pick(16);
    // The lines that hold a datastring, when the mailbox is to hold fewer kinds.
    bool marked = kind <= 4 || kind == 10;
    if (marked && marks == Marks::none) return "Friday at eight, then.";
    if (marked && marks == Marks::only100) return "... Polldeck1.00:" + answers();
    switch (kind) {
      case 0:
        return "... PD001:" + answers();
      case 1:
        return "Hanna ... PD001:" + answers() + " and more";
      case 2:
        return "... PD000:" + answers();
      case 3:
        return "... Polldeck1.00:" + answers();
      case 4:
        return "> ... PD001:" + answers();
      case 5:  // the shape of a separator, in the text
        return separator();
      case 6:
        return ">" + separator();
      case 7:
        return "From here on it is plain text";
      case 8:
        return "Subject: a line like a header field";
      case 9:
        return "";
      case 10:
        return std::string("the end\x1a of this message's text ... PD001:") + answers();
      case 11:
        return std::string(pick(3000), 'x');
      default:
        return "Friday at eight, then.";
    }
  }

  std::string answers() { return std::string(1, "AB"[pick(2)]) + "AB"[pick(2)]; }

  static std::string quotedPrintable(const std::string& text, std::mt19937& rng) {
    std::string out;
    std::size_t column = 0;
    for (char c : text) {
      if (c == '\n') {
        out += '\n';
        column = 0;
        continue;
      }
      if (column > 20 && rng() % 8 == 0) {
        out += "=\n";
        column = 0;
      }
      unsigned char u = static_cast<unsigned char>(c);
      if (c == '=' || u < 32 || u > 126) {
        static const char* const hex = "0123456789ABCDEF";
        out += '=';
        out += hex[u >> 4];
        out += hex[u & 15];
        column += 3;
      } else {
        out += c;
        ++column;
      }
    }
    return out;
  }

  static std::string base64(const std::string& text) {
    static const char* const digits =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    for (std::size_t i = 0; i < text.size(); i += 3) {
      unsigned v = static_cast<unsigned char>(text[i]) << 16;
      if (i + 1 < text.size()) v |= static_cast<unsigned char>(text[i + 1]) << 8;
      if (i + 2 < text.size()) v |= static_cast<unsigned char>(text[i + 2]);
      out += digits[(v >> 18) & 63];
      out += digits[(v >> 12) & 63];
      out += i + 1 < text.size() ? digits[(v >> 6) & 63] : '=';
      out += i + 2 < text.size() ? digits[v & 63] : '=';
      if (i % 57 == 54) out += '\n';
    }
    return out + "\n";
  }

  std::string message() {
    std::string text;
    for (int i = pick(8); i > 0; --i) text += bodyLine() + "\n";
    if (chance(20) && !text.empty()) text.pop_back();  // no line end at its end
    if (chance(10)) return separator() + "\n";         // an empty message
    std::string header = chance(70) ? "From: Tom <tom@harbour.example>\n" : "";
    if (chance(80)) header += "MIME-Version: 1.0\n";
    switch (pick(4)) {
      case 0:
        header += "Content-Transfer-Encoding: quoted-printable\n";
        text = quotedPrintable(text, rng);
        break;
      case 1:
        header += "Content-Transfer-Encoding: base64\n";
        text = base64(text);
        break;
      case 2:
        header += "Content-Type: multipart/mixed; boundary=b\n";
        text = "--b\nContent-Type: text/plain\n\n" + text + "\n--b\n" +
               "Content-Type: text/plain\n\n" + bodyLine() + "\n--b--\n";
        break;
      default:
        break;
    }
    std::string m = separator() + "\n" + header + "\n" + text;
    // Mostly an empty line before the next separator, as mail programs write.
    if (chance(85)) m += m.back() == '\n' ? "\n" : "\n\n";
    return m;
  }

  std::string mailbox() {
    std::string box;
    for (int i = 1 + pick(chance(10) ? 60 : 8); i > 0; --i) {
      std::string m = message();
      box += chance(10) ? crlf(m) : m;
    }
    if (chance(10)) box += separator() + (chance(50) ? "\n" : "");  // a separator at the very end
    return chance(25) ? crlf(box) : box;
  }

  // Mailboxes whose messages hold no datastring, or only version-1.00 ones.
  enum class Marks { any, none, only100 };
  Marks marks = Marks::any;
  std::mt19937 rng;
};

// Sets POLLDECK_THREADS for as long as it lives.
struct Readers {
  explicit Readers(int n) { ::setenv("POLLDECK_THREADS", std::to_string(n).c_str(), 1); }
  ~Readers() { ::unsetenv("POLLDECK_THREADS"); }
  Readers(const Readers&) = delete;
  Readers& operator=(const Readers&) = delete;
};

// Mailboxes whose last messages settle nothing, so that a READ with several
// readers reads the earlier ones side by side: n of them, each holding
// datastrings of the kinds head_marks asks (the first message only, with
// first_only), then many quiet ones.
std::string quietTailed(MailboxMaker& maker, MailboxMaker::Marks head_marks, bool first_only) {
  std::string box;
  maker.marks = head_marks;
  if (first_only)
    box = kSeparator + std::string("From: Tom <tom@harbour.example>\n\n... PD001:AB\n\n");
  else
    for (int i = 1 + maker.pick(40); i > 0; --i) box += maker.message();
  maker.marks = MailboxMaker::Marks::none;
  for (int i = 40 + maker.pick(400); i > 0; --i) {
    std::string m = maker.message();
    box += maker.chance(10) ? crlf(m) : m;
  }
  maker.marks = MailboxMaker::Marks::any;
  return box;
}

struct TailedCase {
  const char* name;
  MailboxMaker::Marks head_marks;
  bool first_only;
};
const TailedCase kTailedCases[] = {
    {"datastrings of every kind before a quiet tail", MailboxMaker::Marks::any, false},
    {"the only datastring in the first message", MailboxMaker::Marks::none, true},
    {"only version-1.00 datastrings", MailboxMaker::Marks::only100, false},
    {"no datastring at all", MailboxMaker::Marks::none, false},
};

}  // namespace

TEST(MailboxFromEnd, FixturesAndMailboxesOfThemFindWhatReadingInOrderFinds) {
  ASSERT_TRUE(haveMailReader());
  std::vector<std::string> names = fixtureNames();
  ASSERT_GT(names.size(), 5u);
  std::string all, all_backwards;
  for (const std::string& name : names) {
    const std::string m = fixture(name);
    expectSameAsInOrder(m, name);
    expectSameAsInOrder(crlf(m), name + " with CR LF");
    if (startsMailbox(m)) continue;
    // The fixture as the last message, as the first, and on its own in a mailbox.
    const std::string as_message = kSeparator + m + "\n";
    expectSameAsInOrder(fixture("mailbox.mbox") + "\n" + as_message, name + " after a mailbox");
    expectSameAsInOrder(as_message + kSeparator + kQuiet, name + " before a quiet message");
    expectSameAsInOrder(as_message, name + " alone in a mailbox");
    all += as_message;
    all_backwards = as_message + all_backwards;
  }
  expectSameAsInOrder(all, "every fixture in a mailbox");
  expectSameAsInOrder(all_backwards, "every fixture in a mailbox, the other way round");
  expectSameAsInOrder(crlf(all), "every fixture in a mailbox, CR LF");
}

TEST(MailboxFromEnd, RandomMailboxesFindWhatReadingInOrderFinds) {
  ASSERT_TRUE(haveMailReader());
  MailboxMaker maker(20261220);
  for (int i = 0; i < 400; ++i) {
    std::string box = maker.mailbox();
    expectSameAsInOrder(box, "random mailbox " + std::to_string(i) + ":\n" + box.substr(0, 2000));
  }
}

// Readers side by side read the earlier messages in pieces from the end back,
// and must find exactly what READ reading alone finds.
TEST(MailboxFromEnd, ReadersSideBySideFindWhatOneReaderFinds) {
  ASSERT_TRUE(haveMailReader());
  MailboxMaker maker(24);
  for (const TailedCase& c : kTailedCases)
    for (int i = 0; i < 12; ++i) {
      std::string box = quietTailed(maker, c.head_marks, c.first_only);
      if (i % 4 == 3) box = crlf(box);
      std::string name = std::string(c.name) + " " + std::to_string(i);
      ScratchDir dir;
      dir.write("m", box);
      MessageScan alone;
      {
        Readers one(1);
        alone = scanMessage(dir.file("m"));
      }
      ASSERT_TRUE(alone.opened) << name;
      for (int readers : {2, 3, 8}) {
        Readers several(readers);
        MessageScan got = scanMessage(dir.file("m"));
        ASSERT_TRUE(got.opened) << name << ", " << readers << " readers";
        EXPECT_EQ(alone.found, got.found) << name << ", " << readers << " readers";
        EXPECT_EQ(alone.text, got.text) << name << ", " << readers << " readers";
        EXPECT_EQ(alone.found100, got.found100) << name << ", " << readers << " readers";
        EXPECT_EQ(alone.text100, got.text100) << name << ", " << readers << " readers";
      }
    }
}

// The search back goes a block of the file at a time: separators, lines that
// only look like one and CRs stand on each side of where a block starts.
TEST(MailboxFromEnd, SeparatorsWhereTheSearchBackChangesBlocks) {
  ASSERT_TRUE(haveMailReader());
  const std::string first = std::string(kSeparator) + kQuiet + "... PD001:AA\n\n";
  for (std::size_t size = 65536 - 24; size <= 65536 + 24; ++size) {
    for (const char* line : {"From tom Mon Mar 13 09:00:00 2023\n", "From tom\n"}) {
      // The last message is size bytes long and holds a line with the
      // separator's shape right after an empty line or not.
      std::string last = std::string(kSeparator) + kQuiet + "\n" + line + "text\n";
      std::string filler(size > last.size() + 20 ? size - last.size() - 20 : 0, 'y');
      std::string box = first + std::string(kSeparator) + kQuiet + filler + "\n... PD001:BB\n\n" +
                        line + "Subject: x\n\n";
      box += last;
      expectSameAsInOrder(box, "block at " + std::to_string(size) + ", " + line);
      expectSameAsInOrder(crlf(box), "block at " + std::to_string(size) + " CR LF, " + line);
    }
  }
}

// The search back reads a block of 64 KiB ending at the file's end, and the
// block before it then: lines that start a message and lines that only look
// as if they did stand right across where the first block starts.
TEST(MailboxFromEnd, LinesWhereTheFirstBlockSearchedBackStarts) {
  ASSERT_TRUE(haveMailReader());
  const std::string head = std::string(kSeparator) + kQuiet + "... PD001:AA\n\n";
  const struct {
    const char* before;  // ends in the line end before the line
    std::string line;
  } cases[] = {
      {"text\n\n", kSeparator + std::string(kQuiet)},  // after an empty line: a separator
      {"text\n", "From tom Mon Mar 13 09:00:00 2023\nSubject: x\n\n"},  // a field after it
      {"text\n", "From tom Mon Mar 13 09:00:00 2023\ntext\n"},          // neither: text
      {"text\n\n", "From tom\n"},                                       // no separator's shape
  };
  const std::int64_t first_block_from_end = 65536 - 5;
  for (const auto& c : cases) {
    for (bool dos_lines : {false, true}) {
      for (std::int64_t d = -12; d <= 12; ++d) {
        auto as = [&](const std::string& t) { return dos_lines ? crlf(t) : t; };
        const std::string start = as(head) + as(kSeparator + std::string(kQuiet)) + as(c.before);
        const std::string line = as(c.line), end = as("\n... PD001:BB\n");
        // The line end before the line stands d bytes after where the block starts.
        std::int64_t filler = first_block_from_end - d - 1 -
                              static_cast<std::int64_t>(line.size()) -
                              static_cast<std::int64_t>(end.size());
        std::string box = start + line + std::string(static_cast<std::size_t>(filler), 'z') + end;
        expectSameAsInOrder(
            box, std::string(c.line) + (dos_lines ? " CR LF " : " ") + std::to_string(d));
      }
    }
  }
}

TEST(MailboxFromEnd, OneHugeMessageAndManyTinyOnes) {
  ASSERT_TRUE(haveMailReader());
  std::string huge = std::string(kSeparator) + "MIME-Version: 1.0\n\n... PD001:AB\n";
  for (int i = 0; i < 40000; ++i)
    huge += i % 97 == 0 ? "From tom Mon Mar 13 09:00:00 2023 in the text\n"
                        : "a line of the one long message's text\n";
  expectSameAsInOrder(huge, "one huge message");
  expectSameAsInOrder(huge + "... Polldeck1.00:BA\n", "one huge message, version 1.00 at its end");
  std::string tiny;
  for (int i = 0; i < 3000; ++i) tiny += kSeparator;
  expectSameAsInOrder(tiny, "separators only");
  expectSameAsInOrder(std::string(kSeparator) + "\n... PD001:BA\n" + tiny,
                      "separators only after a message");
}

// The messages come last first, each whole, and no further once the sink
// says it has what it needs.
TEST(MailboxFromEnd, MessagesComeLastFirstUntilTheSinkHasEnough) {
  ASSERT_TRUE(haveMailReader());
  ScratchDir dir;
  std::string box;
  for (const char* who : {"ann", "ben", "cas", "dan"})
    box += std::string("From ") + who + "@x.example Mon Mar 13 09:00:00 2023\nFrom: " + who +
           "@x.example\nMIME-Version: 1.0\n\ntext of " + who + "\n\n";
  dir.write("m", box);
  for (int wanted = 1; wanted <= 5; ++wanted) {
    std::vector<std::string> heard;
    MessageSink sink;
    sink.message = [&](const MessageStart& start) { heard.push_back(start.sender); };
    sink.text = [&](std::string_view text) {
      heard.back() += "|" + std::string(text);
      return true;
    };
    sink.last_first = true;
    int read = 0;
    sink.message_read = [&] { return ++read < wanted; };
    std::string failure;
    ASSERT_TRUE(readMessageFile(dir.file("m"), false, sink, failure)) << failure;
    std::vector<std::string> want = {"dan@x.example|text of dan\n\n", "cas@x.example|text of cas\n",
                                     "ben@x.example|text of ben\n", "ann@x.example|text of ann\n"};
    want.resize(static_cast<std::size_t>(std::min(wanted, 4)));
    EXPECT_EQ(want, heard) << wanted;
    EXPECT_EQ(std::min(wanted, 4), read);
  }
}

// Standard input cannot be read from its end: its copy is.
TEST(MailboxFromEnd, APipeIsReadFromTheEndOfItsCopy) {
  ASSERT_TRUE(haveMailReader());
  MailboxMaker maker(7);
  for (int i = 0; i < 20; ++i) {
    std::string box = i == 0 ? fixture("mailbox.mbox") : maker.mailbox();
    ScratchDir dir;
    dir.write("m", box);
    MessageScan want = scanInOrder(dir.file("m"));
    int pipe_ends[2];
    ASSERT_EQ(0, ::pipe(pipe_ends));
    std::thread writer([&] {
      std::size_t at = 0;
      while (at < box.size()) {
        ssize_t n = ::write(pipe_ends[1], box.data() + at, box.size() - at);
        if (n <= 0) break;
        at += static_cast<std::size_t>(n);
      }
      ::close(pipe_ends[1]);
    });
    int saved = ::dup(STDIN_FILENO);
    ::dup2(pipe_ends[0], STDIN_FILENO);
    ::close(pipe_ends[0]);
    std::clearerr(stdin);  // the end of the pipe before
    MessageScan got = scanMessage("-", true);
    ::dup2(saved, STDIN_FILENO);
    ::close(saved);
    writer.join();
    ASSERT_TRUE(got.opened) << box;
    Datastring a, b;
    EXPECT_EQ(chooseDatastring(want, a), chooseDatastring(got, b)) << box;
    EXPECT_EQ(a.prefix + a.answers, b.prefix + b.answers) << box;
  }
}

// Through the built program: a mailbox in a file, through a pipe and packed
// reads alike, the copy of the pipe and of what was unpacked from its end.
TEST(MailboxFromEndProgram, PipedAndPackedMailboxesReadAsTheFileDoes) {
  if (testingWindowsBuild()) GTEST_SKIP() << "the Windows build reads mail as plain text";
  MailboxMaker maker(11);
  ScratchDir dir;
  std::filesystem::create_directory(dir.file("q"));
  dir.write("q/PD001.cfg", ageSmokeQuestionnaire("001"));
  for (int i = 0; i < 12; ++i) {
    std::string box = i == 0 ? fixture("mailbox.mbox") : maker.mailbox();
    dir.write("m", box);
    RunResult file = runBinary(dir.root, {"READ", "q/", "m", "file.txt", "NOANSI"});
    RunResult piped = runBinaryPiped(dir.root, {"READ", "q/", "-", "piped.txt", "NOANSI"}, box);
    std::string pack = "gzip -c <'" + dir.file("m") + "' >'" + dir.file("m.gz") + "'";
    ASSERT_EQ(0, std::system(pack.c_str()));
    RunResult packed = runBinary(dir.root, {"READ", "q/", "m.gz", "packed.txt", "NOANSI"});
    EXPECT_EQ(file.status, piped.status) << box;
    EXPECT_EQ(file.status, packed.status) << box;
    EXPECT_EQ(dir.read("file.txt"), dir.read("piped.txt")) << box;
    EXPECT_EQ(dir.read("file.txt"), dir.read("packed.txt")) << box;
  }
}

// READ's report and status are those of one reader with several readers too,
// on a file, through a pipe and unpacked.
TEST(MailboxFromEndProgram, ReadersSideBySideReportWhatOneReaderReports) {
  if (testingWindowsBuild()) GTEST_SKIP() << "the Windows build reads mail as plain text";
  MailboxMaker maker(2024);
  ScratchDir dir;
  std::filesystem::create_directory(dir.file("q"));
  dir.write("q/PD001.cfg", ageSmokeQuestionnaire("001"));
  for (const TailedCase& c : kTailedCases)
    for (int i = 0; i < 2; ++i) {
      std::string box = quietTailed(maker, c.head_marks, c.first_only);
      dir.write("m", box);
      std::string pack = "gzip -c <'" + dir.file("m") + "' >'" + dir.file("m.gz") + "'";
      ASSERT_EQ(0, std::system(pack.c_str()));
      struct Reading {
        int status;
        std::string out, err, report;
      };
      auto readWith = [&](int readers, const std::string& how) {
        Readers set(readers);
        RunResult run = how == "piped"
                            ? runBinaryPiped(dir.root, {"READ", "q/", "-", "r.txt", "NOANSI"}, box)
                            : runBinary(dir.root, {"READ", "q/", how, "r.txt", "NOANSI"});
        Reading reading{run.status, run.out, run.err, dir.read("r.txt")};
        std::filesystem::remove(dir.file("r.txt"));
        return reading;
      };
      for (const std::string how : {"m", "piped", "m.gz"}) {
        Reading alone = readWith(1, how);
        for (int readers : {2, 3, 8}) {
          Reading got = readWith(readers, how);
          std::string name = std::string(c.name) + ", " + how + ", " + std::to_string(readers);
          EXPECT_EQ(alone.status, got.status) << name;
          EXPECT_EQ(alone.out, got.out) << name;
          EXPECT_EQ(alone.err, got.err) << name;
          EXPECT_EQ(alone.report, got.report) << name;
        }
      }
    }
}

#endif
