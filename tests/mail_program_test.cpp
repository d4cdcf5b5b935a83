// READ and EDIT on mail through the built program: each fixture hides its
// writer's datastring the way some mail does, and plain messages that only
// look like mail are read exactly as before.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "support.h"

namespace {

const char* const kNone = "No Polldeck datastring was found!\n";
const char* const kNotReal = "This is not a real Polldeck string...\n";
const char* const kLoser =
    "This person is a loser! Why?\nBecause he deliberately tried to make Polldeck fuck up its "
    "output...\n\n\n";

// The report READ writes for answers to the age-and-smoking questionnaire.
std::string profile(const std::string& answers) {
  return dos(banner() + "What is your age?\n" + (answers[0] == 'A' ? "Under 20" : "20 or over") +
             "\n\nDo you smoke?\n" + (answers[1] == 'A' ? "Yes" : "No") + "\n\n");
}

std::string fixture(const std::string& name) {
  std::ifstream in(sourcePath("tests/mail/" + name), std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A folder with the questionnaire in q/ and the message in msg.
struct Reading {
  explicit Reading(const std::string& message) {
    std::filesystem::create_directory(dir.file("q"));
    dir.write("q/PD001.cfg", ageSmokeQuestionnaire("001"));
    dir.write("msg", message);
  }
  RunResult read() { return runBinary(dir.root, {"READ", "q/", "msg", "out.txt", "NOANSI"}); }
  ScratchDir dir;
};

bool programReadsMail() {
#ifdef POLLDECK_MAIL
  return !testingWindowsBuild();
#else
  return false;
#endif
}

std::string nested(int levels, const std::string& inside) {
  std::string text = inside;
  for (int i = 0; i < levels; ++i)
    text = "Content-Type: multipart/mixed; boundary=n" + std::to_string(i) + "\n\n--n" +
           std::to_string(i) + "\n" + text + "\n--n" + std::to_string(i) + "--\n";
  return text;
}

const char* const kMime = "From: Tom Brecker <tom.brecker@harbour.example>\nMIME-Version: 1.0\n";

std::string emptyMessages(int count) {
  std::string mailbox;
  for (int i = 0; i < count; ++i)
    mailbox += "From tom Mon Mar 13 09:00:00 2023\n" + std::string(kMime) + "\n";
  return mailbox;
}

}  // namespace

TEST(MailProgram, EachWayMailHidesADatastring) {
  if (!programReadsMail())
    GTEST_SKIP() << "this build of the program reads every file as plain text";
  const std::string deep = nested(10000, "Content-Type: text/plain\n\n... PD001:AA\n");
  const std::string none = dos(kNone + std::string("\n"));
  const struct {
    std::string name;
    std::string message;
    std::string report;  // what the output file holds afterwards
    int status;
  } cases[] = {
      {"quoted-printable with a soft break in the datastring", fixture("qp-soft-break.eml"),
       profile("BA"), 0},
      {"base64 text", fixture("base64.eml"), profile("AB"), 0},
      {"multipart/alternative: the plain part", fixture("alternative.eml"), profile("BB"), 0},
      {"HTML only", fixture("html-only.eml"), profile("AB"), 0},
      {"HTML: what a reader never sees does not count", fixture("html-hidden.eml"), profile("BA"),
       0},
      {"HTML: a datastring only in the head",
       kMime + std::string("Content-Type: text/html\n\n<head>... PD001:AA</head><body>Hi</body>\n"),
       none, 1},
      {"format=flowed with the datastring across a flowed break", fixture("flowed.eml"),
       profile("BA"), 0},
      {"format=flowed, DelSp=yes", fixture("flowed-delsp.eml"), profile("BB"), 0},
      {"a mailbox: the last writer's string counts", fixture("mailbox.mbox"), profile("AB"), 0},
      {"attachments do not count", fixture("attachment.eml"), profile("BA"), 0},
      {"a forwarded message is searched where it stands", fixture("forwarded.eml"), profile("BB"),
       0},
      {"CR LF line ends", dos(fixture("qp-soft-break.eml")), profile("BA"), 0},
      // Broken mail: what can be decoded is searched.
      {"a boundary that never ends", fixture("boundary-never-ends.eml"), profile("BA"), 0},
      {"base64 with garbage", fixture("base64-garbage.eml"), profile("AB"), 0},
      {"a truncated quoted-printable escape", fixture("qp-truncated.eml"), profile("BA"), 0},
      {"10,000 nested multiparts: nothing deeper than 1024 levels",
       kMime + std::string("Content-Type: multipart/mixed; boundary=top\n\n--top\n") +
           "Content-Type: text/plain\n\n... PD001:BB\n--top\n" + deep + "\n--top--\n",
       profile("BB"), 0},
      {"10,000 nested multiparts and nothing else", kMime + deep, none, 1},
      {"1,000 empty messages and one more", emptyMessages(1000) + fixture("mailbox.mbox"),
       profile("AB"), 0},
      {"1,000 empty messages", emptyMessages(1000), none, 1},
      {"the last message's header block does not end",
       fixture("mailbox.mbox") + "\nFrom x Mon Mar 13 09:00:00 2023\n" + kMime +
           "X-Sig: ... PD001:AA\n",
       profile("AB"), 0},
      // Not mail: a header block without an end is read as plain text.
      {"a header block without an end", fixture("header-no-end.eml"), profile("AA"), 0},
      {"only the header block of a message", kMime + std::string("\n"), none, 1},
      {"a datastring too short for the questionnaire",
       std::string(kMime) + "Content-Transfer-Encoding: base64\n\nLi4uIFBEMDAxOkI=\n",
       dos(banner() + kNotReal), 0},
      {"a tampered datastring", std::string(kMime) + "\n... PD001:BC\n", dos(banner() + kLoser), 0},
  };
  for (const auto& c : cases) {
    Reading reading(c.message);
    RunResult r = reading.read();
    EXPECT_EQ(c.status, r.status) << c.name;
    EXPECT_EQ(c.status == 1 ? kNone : "", r.err) << c.name;
    EXPECT_EQ(c.report, reading.dir.read("out.txt")) << c.name;
    EXPECT_EQ(c.message, reading.dir.read("msg")) << c.name;
  }
}

// A header block of several MB, longer than what the program reads first of a
// file: an old datastring in a field that no reader shows, the one that counts
// in a quoted-printable body, whose soft break plain text would keep.
TEST(MailProgram, AHeaderBlockOfMegabytesIsStillMail) {
  if (!programReadsMail())
    GTEST_SKIP() << "this build of the program reads every file as plain text";
  std::string fields, folded = "X-Folded: start\n";
  for (int i = 0; fields.size() < (5u << 20); ++i)
    fields += "Received: from relay" + std::to_string(i) + ".harbour.example by lantern\n";
  while (folded.size() < (5u << 20)) folded += "  one more folded line of the same field\n";
  const std::string start = std::string(kMime) + "X-Old-Vote: ... PD001:AA\n" +
                            "Content-Transfer-Encoding: quoted-printable\n";
  const std::string body = "\n... PD001:B=\nA\n";
  const struct {
    std::string name;
    std::string message;
    std::string report;
  } cases[] = {
      {"many fields", start + fields + body, profile("BA")},
      {"one folded field", start + folded + body, profile("BA")},
      {"with CR LF line ends", dos(start + fields + body), profile("BA")},
      {"in a mailbox", "From tom Mon Mar 13 09:00:00 2023\n" + start + folded + body,
       profile("BA")},
      // Without an end it is no header block: its bytes are searched as text.
      {"without an end", start + fields, profile("AA")},
  };
  for (const auto& c : cases) {
    Reading reading(c.message);
    RunResult r = reading.read();
    EXPECT_EQ(0, r.status) << c.name;
    EXPECT_EQ(c.report, reading.dir.read("out.txt")) << c.name;
    RunResult piped =
        runBinaryPiped(reading.dir.root, {"READ", "q/", "-", "piped.txt", "NOANSI"}, c.message);
    EXPECT_EQ(0, piped.status) << c.name << " through a pipe";
    EXPECT_EQ(c.report, reading.dir.read("piped.txt")) << c.name << " through a pipe";
  }
}

// A mailbox is read message by message, each one by its own header, and is
// cut only where a message starts.
TEST(MailProgram, AMailboxMessageByMessage) {
  if (!programReadsMail())
    GTEST_SKIP() << "this build of the program reads every file as plain text";
  auto message = [](const std::string& header, const std::string& body) {
    return "From tom@harbour.example Mon Mar 13 09:00:00 2023\nFrom: Tom <tom@harbour.example>\n" +
           header + "\n" + body + "\n";
  };
  const std::string mime = "MIME-Version: 1.0\n";
  const std::string qp = mime + "Content-Transfer-Encoding: quoted-printable\n";
  const struct {
    std::string name;
    std::string mailbox;
    std::string answers;
  } cases[] = {
      {"a Ctrl-Z ends the text of its message, not the mailbox",
       message(mime, "... PD001:AA\n\x1a\n... PD001:BB") + message(mime, "... PD001:AB"), "AB"},
      {"what follows a Ctrl-Z in its message does not count",
       message(mime, "... PD001:AA\x1a... PD001:BB") + message(mime, "No datastring."), "AA"},
      {"a first message without MIME-Version",
       message("Subject: old style\n", "Hello") + message(qp, "... PD001:A=\nB"), "AB"},
      {"a body line that starts with From after an empty line",
       message(mime, "... PD001:AA") +
           message(mime, "Hi,\n\nFrom here on, my answers:\n... PD001:BA"),
       "BA"},
      {"a separator's shape in a paragraph",
       message(mime, "... PD001:AA") +
           message(mime, "I wrote it on\nFrom tom Mon Mar 13 09:00:00 2023\n... PD001:BB"),
       "BB"},
  };
  for (const auto& c : cases) {
    Reading reading(c.mailbox);
    RunResult r = reading.read();
    EXPECT_EQ(0, r.status) << c.name;
    EXPECT_EQ("", r.err) << c.name;
    EXPECT_EQ(profile(c.answers), reading.dir.read("out.txt")) << c.name;
  }
}

TEST(MailProgram, TheShippedMailGivesTheShippedMessagesProfile) {
  if (!programReadsMail())
    GTEST_SKIP() << "this build of the program reads every file as plain text";
  ScratchDir dir;
  const std::string q = sourcePath("questionnaires/");
  RunResult mail =
      runBinary(dir.root, {"READ", q, sourcePath("examples/mail.eml"), "mail.txt", "NOANSI"});
  RunResult plain =
      runBinary(dir.root, {"READ", q, sourcePath("examples/message.txt"), "plain.txt", "NOANSI"});
  EXPECT_EQ(0, mail.status);
  EXPECT_EQ(0, plain.status);
  EXPECT_EQ(dir.read("plain.txt"), dir.read("mail.txt"));
}

// A datastring that only the mail's decoded text shows (split by a soft line
// break, or base64) cannot be changed where it stands: the mail stays as it
// was, and the new string is shown to be copied by hand.
TEST(MailProgram, EditKeepsAMailWhoseDatastringIsEncoded) {
  if (!programReadsMail())
    GTEST_SKIP() << "this build of the program reads every file as plain text";
  struct Case {
    const char* fixture;
    const char* input;
    const char* datastring;
  } cases[] = {
      {"qp-soft-break.eml", "1\n0\nn\n", "... PD001:AA"},
      {"mailbox.mbox", "2\n0\nn\n", "... PD001:AA"},
  };
  for (const Case& c : cases) {
    Reading reading(fixture(c.fixture));
    RunResult r = runBinary(reading.dir.root, {"EDIT", "q/", "msg"}, c.input);
    EXPECT_EQ(1, r.status) << c.fixture;
    EXPECT_EQ(std::string("The datastring in \"msg\" cannot be changed where it stands...\n"
                          "Can't write to \"msg\"...\nYour new Polldeck datastring:\n\n") +
                  c.datastring + "\n\n",
              r.err)
        << c.fixture;
    EXPECT_EQ(fixture(c.fixture), reading.dir.read("msg")) << c.fixture;
  }
}

TEST(MailProgram, MailThroughAPipe) {
  if (!programReadsMail() || !std::filesystem::exists("/dev/stdin"))
    GTEST_SKIP() << "needs a program that reads mail, and /dev/stdin";
  // Several of the program's blocks, with the datastring in the last one.
  std::string mail = std::string(kMime) + "Content-Transfer-Encoding: quoted-printable\n\n" +
                     std::string(3 << 20, 'x') + "\n... PD001:A=\nB\n";
  Reading reading(mail);
  std::string command = "cd '" + reading.dir.root +
                        "' && cat msg | '" POLLDECK_BINARY "' READ q/ /dev/stdin out.txt NOANSI";
  EXPECT_EQ(0, std::system(command.c_str()));
  EXPECT_EQ(profile("AB"), reading.dir.read("out.txt"));
}

TEST(MailProgram, DashReadsMailFromAPipeAndWritesTheProfileToStandardOutput) {
  if (!programReadsMail()) GTEST_SKIP() << "needs a program that reads mail";
  Reading reading("");
  for (std::string name : {"qp-soft-break.eml", "base64.eml", "mailbox.mbox"}) {
    RunResult file = runBinary(reading.dir.root,
                               {"READ", "q/", sourcePath("tests/mail/" + name), "-", "NOANSI"});
    RunResult piped =
        runBinaryPiped(reading.dir.root, {"READ", "q/", "-", "-", "NOANSI"}, fixture(name));
    EXPECT_EQ(0, piped.status) << name;
    EXPECT_EQ("", piped.err) << name;
    EXPECT_EQ(file.out, piped.out) << name;
    EXPECT_NE(std::string::npos, piped.out.find("What is your age?")) << name;
  }
}

// Plain messages whose first lines look like mail are read as they always
// were: just as the same message with an empty line before it, which no one
// could take for mail.
TEST(PlainLookalikeProgram, ReadExactlyAsBefore) {
  const struct {
    std::string name;
    std::string message;
    std::string report;
  } cases[] = {
      {"a BBS message", "From: Tom\nTo: All\nSubj: Hello\n\n... PD001:BA\n", profile("BA")},
      {"a BBS message with DOS line ends",
       dos("From: Tom Brecker\nTo  : All\nSubj: Re: MIME-Version: 1.0\nDate: 13 Mar 95\n\n"
           "... PD001:BB\n"),
       profile("BB")},
      {"mail without MIME",
       "From tom Mon Mar 13 09:00:00 2023\nFrom: Tom <tom@harbour.example>\n"
       "Subject: old style\n\n... PD001:B=\nA\n",
       dos(banner() + kLoser)},
      {"MIME-Version after the header block",
       "From: Tom\n\nMIME-Version: 1.0\nContent-Transfer-Encoding: base64\n\n... PD001:AB\n",
       profile("AB")},
      {"MIME-Version in the first line of a text",
       "MIME-Version: 1.0 is what mail declares\n"
       "... PD001:AA\n",
       profile("AA")},
      {"a header block that never ends", fixture("header-no-end.eml"), profile("AA")},
  };
  for (const auto& c : cases) {
    Reading reading(c.message);
    RunResult r = reading.read();
    EXPECT_EQ(0, r.status) << c.name;
    // A mailbox is mail, MIME or not; a program without a mail reader says so.
    bool mailbox = c.message.compare(0, 5, "From ") == 0;
    EXPECT_EQ(mailbox && !programReadsMail() ? mailReadAsText("msg") : "", r.err) << c.name;
    EXPECT_EQ(c.report, reading.dir.read("out.txt")) << c.name;
    Reading plain("\n" + c.message);
    RunResult p = plain.read();
    EXPECT_EQ(p.status, r.status) << c.name;
    EXPECT_EQ(plain.dir.read("out.txt"), reading.dir.read("out.txt")) << c.name;
  }
}
