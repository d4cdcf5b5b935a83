// Mail read through GMime as its reader shows it: which parts, in which order,
// what the sink hears of each message, and the way in for standard input.
#ifdef POLLDECK_MAIL

#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "mail/mail.h"
#include "mail/reader.h"
#include "support.h"

namespace {

const char* const kHeader = "From: Hanna <hanna@lantern.example>\nMIME-Version: 1.0\n";

// A multipart of the given subtype around parts, each its header lines, an
// empty line and its body.
std::string multipart(const std::string& subtype, const std::vector<std::string>& parts,
                      const std::string& boundary = "b") {
  std::string text = "Content-Type: multipart/" + subtype + "; boundary=" + boundary + "\n\n";
  for (const std::string& part : parts) text += "--" + boundary + "\n" + part + "\n";
  return text + "--" + boundary + "--\n";
}

std::string part(const std::string& type, const std::string& body,
                 const std::string& more_fields = "") {
  return "Content-Type: " + type + "\n" + more_fields + "\n" + body;
}

struct Read {
  std::string text;
  std::vector<std::string> pieces;
  std::vector<MailMessage> messages;
};

// What readMailFile hands its sink for a file holding bytes; stop_after
// pieces of text the sink asks to stop. through_module: what the program
// hears of the same reading through the mail module instead.
Read readMail(const std::string& bytes, std::size_t stop_after = 0, bool through_module = false) {
  ScratchDir dir;
  dir.write("mail", bytes);
  Read read;
  MailSink sink;
  sink.message = [&read](const MailMessage& m) { read.messages.push_back(m); };
  sink.text = [&read, stop_after](std::string_view text) {
    EXPECT_FALSE(text.empty());
    read.pieces.emplace_back(text);
    read.text += text;
    return read.pieces.size() != stop_after;
  };
  if (through_module) {
    EXPECT_TRUE(readMailText(dir.file("mail"), sink));
    return read;
  }
  int fd = ::open(dir.file("mail").c_str(), O_RDONLY);
  EXPECT_TRUE(readMailFile(fd, sink));
  ::close(fd);
  return read;
}

std::vector<std::string> senders(const Read& read) {
  std::vector<std::string> out;
  for (const MailMessage& m : read.messages) out.push_back(m.sender);
  return out;
}

}  // namespace

TEST(MailReader, PartsInTheOrderAReaderShowsThem) {
  const std::string forwarded =
      std::string(kHeader) +
      multipart("alternative", {part("text/plain", "two\n"), part("text/html", "<p>rich</p>")},
                "inner");
  const std::string mail =
      kHeader +
      multipart("mixed", {
                             part("text/plain", "b25l", "Content-Transfer-Encoding: base64\n"),
                             part("message/rfc822", forwarded),
                             part("image/png", "... PD001:AA\n"),
                             part("text/plain", "... PD001:BB\n",
                                  "Content-Disposition: attachment; filename=a.txt\n"),
                             part("message/rfc822", forwarded, "Content-Disposition: attachment\n"),
                             part("text/html", "<p>th&#114;ee</p>"),
                             part("text/x-vcard", "four=\n",
                                  "Content-Transfer-Encoding: quoted-printable\n"),
                         });
  // Each part starts on a line of its own, though "one" ends without a newline.
  EXPECT_EQ("one\ntwo\nthree\nfour", readMail(mail).text);
}

TEST(MailReader, AnAlternativeShowsItsPlainPartElseWhatStandsInstead) {
  const struct {
    std::vector<std::string> parts;
    std::string text;
  } cases[] = {
      {{part("text/html", "<b>rich</b>"), part("text/plain", "plain\n")}, "plain\n"},
      {{part("text/html", "<b>rich</b>"), part("text/enriched", "<bold>enriched</bold>")}, "rich"},
      {{multipart("related", {part("text/html", "<i>related</i>"), part("image/gif", "GIF")}, "r"),
        part("application/pdf", "%PDF")},
       "related"},
      {{part("application/pdf", "%PDF"), part("image/gif", "GIF")}, ""},
      {{part("text/plain", "attached\n", "Content-Disposition: attachment\n"),
        part("text/html", "html<br>")},
       "html\n"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(c.text, readMail(kHeader + multipart("alternative", c.parts)).text) << c.text;
}

// A text part in each transfer encoding shows what it encodes, and nothing of
// the encoding itself: no uuencode "begin" and "end" lines, no base64.
TEST(MailReader, EachTransferEncodingShowsWhatItEncodes) {
  const std::string uuencoded = "begin 644 vote.txt\n-+BXN(%!$,#`Q.D%\"\"@``\n`\nend\n";
  const struct {
    const char* encoding;
    std::string body;
  } cases[] = {
      {"7bit", "... PD001:AB\n"},
      {"8bit", "... PD001:AB\n"},
      {"binary", "... PD001:AB\n"},
      {"base64", "Li4uIFBEMDAxOkFCCg==\n"},
      {"BASE64", "Li4uIFBEMDAxOkFCCg==\n"},
      {"quoted-printable", "... PD001:A=\nB=0A"},
      {"x-uuencode", uuencoded},
      {"uuencode", "Here it comes:\n" + uuencoded},
  };
  for (const auto& c : cases) {
    std::string mail =
        kHeader +
        part("text/plain", c.body, std::string("Content-Transfer-Encoding: ") + c.encoding + "\n");
    EXPECT_EQ("... PD001:AB\n", readMail(mail).text) << c.encoding;
  }
}

// What HTML and flowed text hold back until their part ends, and the
// parameters that name them, whatever their case.
TEST(MailReader, TextHeldBackToThePartsEndAndParametersInAnyCase) {
  const std::string forwarded = std::string(kHeader) + part("text/plain", "forwarded\n");
  const struct {
    std::string body;  // after the message's own header
    std::string text;
  } cases[] = {
      {part("text/html", "<p>a</p>b &amp"), "a\nb &amp"},
      {part("text/html", "<p>a</p>b <"), "a\nb <"},
      {part("text/plain; format=flowed", "one \ntwo "), "one two "},
      {part("text/plain; format=FLOWED; DelSp=Yes", "... PD001:A \nB\n"), "... PD001:AB\n"},
      {part("text/plain; Format=\"Flowed\"", "... PD001: \nBB\n"), "... PD001: BB\n"},
      {multipart("alternative",
                 {part("application/pdf", "%PDF"), part("message/rfc822", forwarded)}),
       "forwarded\n"},
  };
  for (const auto& c : cases) EXPECT_EQ(c.text, readMail(kHeader + c.body).text) << c.body;
}

// A message's sender is the first address in From that names a mailbox, a
// group's members included.
TEST(MailReader, TheSenderIsTheFirstMailboxInFrom) {
  const struct {
    const char* from;
    const char* sender;
  } cases[] = {
      {"From: Hanna <hanna@lantern.example>\n", "hanna@lantern.example"},
      {"From: tom@harbour.example, Hanna <hanna@lantern.example>\n", "tom@harbour.example"},
      {"From: undisclosed-recipients:;, Tom <tom@harbour.example>\n", "tom@harbour.example"},
      {"From: friends: Hanna <hanna@lantern.example>, tom@harbour.example;\n",
       "hanna@lantern.example"},
      {"From: Nobody <>, tom@harbour.example\n", "tom@harbour.example"},
      {"Subject: no From\n", ""},
  };
  for (const auto& c : cases) {
    Read read = readMail(std::string(c.from) + "MIME-Version: 1.0\n\ntext\n");
    ASSERT_EQ(1u, read.messages.size()) << c.from;
    EXPECT_EQ(c.sender, read.messages[0].sender) << c.from;
  }
}

TEST(MailReader, AMailboxMessageByMessage) {
  const std::string mailbox =
      "From tom@harbour.example Mon Mar 13 09:00:00 2023\n"
      "From: Tom Brecker <tom@harbour.example>\nDate: Mon, 13 Mar 2023 09:00:00 +0100\n"
      "MIME-Version: 1.0\n\none\n"
      "From someone Mon Mar 13 10:00:00 2023\n"
      "Subject: no sender, no date, no MIME\n\n>From the quoting: two\n"
      "From hanna@lantern.example Mon Mar 13 23:41:09 2023\n"
      "From: undisclosed: Hanna <hanna@lantern.example>;\nDate: not a date\nMIME-Version: 1.0\n"
      "Content-Type: text/plain\nContent-Transfer-Encoding: base64\n\ndGhyZWU=\n";
  Read read = readMail(mailbox);
  // The newline before a "From " line belongs to the separator: the reader
  // puts one between the messages instead.
  EXPECT_EQ("one\n>From the quoting: two\nthree", read.text);
  ASSERT_EQ(3u, read.messages.size());
  EXPECT_EQ("tom@harbour.example", read.messages[0].sender);
  EXPECT_TRUE(read.messages[0].dated);
  EXPECT_EQ(1678694400, read.messages[0].date);
  EXPECT_EQ("Mon, 13 Mar 2023 09:00:00 +0100", read.messages[0].date_text);
  EXPECT_EQ("", read.messages[1].sender);
  EXPECT_FALSE(read.messages[1].dated);
  EXPECT_EQ("", read.messages[1].date_text);
  EXPECT_EQ("hanna@lantern.example", read.messages[2].sender);
  EXPECT_FALSE(read.messages[2].dated);
  EXPECT_EQ("not a date", read.messages[2].date_text);
}

TEST(MailReader, TheSinkStopsTheReading) {
  const std::string mailbox =
      "From a Mon Mar 13 09:00:00 2023\nMIME-Version: 1.0\n\none\n"
      "From b Mon Mar 13 09:00:00 2023\nMIME-Version: 1.0\n\ntwo\n";
  Read read = readMail(mailbox, 1);
  EXPECT_EQ(std::vector<std::string>{"one"}, read.pieces);
  EXPECT_EQ(1u, read.messages.size());
}

TEST(MailReader, NothingDeeperThan1024Levels) {
  std::string nested = part("text/plain", "deep\n");
  for (int i = 0; i < 1100; ++i) nested = multipart("mixed", {nested}, "n" + std::to_string(i));
  std::string mail = kHeader + multipart("mixed", {part("text/plain", "shallow\n"), nested});
  EXPECT_EQ("shallow\n", readMail(mail).text);
}

TEST(MailReader, TextAtTheDeepestLevelIsShown) {
  for (int levels : {1024, 1025}) {
    std::string nested = part("text/plain", "deep\n");
    for (int i = 0; i < levels; ++i) nested = multipart("mixed", {nested}, "n" + std::to_string(i));
    EXPECT_EQ(levels <= 1024 ? "deep\n" : "", readMail(kHeader + nested).text) << levels;
  }
}

// Header fields far beyond any real ones are cut short before GMime keeps
// them; what the program reads of the mail around them is as before.
TEST(MailReader, HostileHeaderFieldsAndTheMailAroundThem) {
  std::string encoded = "<hanna@lantern.example>, ";
  while (encoded.size() < (3u << 20)) encoded += "=?utf-8?q?Hanna_Lindqvist?= <h@l.example>, ";
  std::string folded = "X-Long: z";
  while (folded.size() < (2u << 20)) folded += "\n zzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzz";
  std::string parts;
  for (int i = 0; i < 5005; ++i) parts += "--b\n\n" + std::to_string(i) + "\n";
  std::string many;  // over 1 MiB of fields, each within 64 KiB
  while (many.size() < (5u << 18)) many += "X-Pad: " + std::string(60000, 'p') + "\n";
  const struct {
    std::string name;
    std::string mail;
    std::string text;
    std::vector<std::string> senders;
  } cases[] = {
      {"an encoded-word From of 3 MB",
       "From: " + encoded + "\nMIME-Version: 1.0\n\none\n",
       "one\n",
       {"hanna@lantern.example"}},
      {"a field of 2 MB before the MIME fields",
       kHeader + folded + "\nContent-Type: text/html\n\n<p>two</p>",
       "two\n",
       {"hanna@lantern.example"}},
      {"a mailbox's later message with such a field",
       std::string("From a Mon Mar 13 09:00:00 2023\nFrom: tom@harbour.example\n") +
           "MIME-Version: 1.0\n\none\n"
           "From b Mon Mar 13 09:00:00 2023\n" +
           kHeader + folded + "\nContent-Transfer-Encoding: base64\n\ndHdv\n",
       "one\ntwo",
       {"tom@harbour.example", "hanna@lantern.example"}},
      // Past 5,000 parts, the rest of the multipart reads as the last part's text.
      {"5,005 parts",
       kHeader + std::string("Content-Type: multipart/mixed; boundary=b\n\n") + parts + "--b--\n",
       "",
       {"hanna@lantern.example"}},
      // Past 1 MiB, each block's first Content-* fields still count.
      {"1.2 MB of fields before the parts",
       kHeader + many + multipart("mixed", {part("text/html", "<p>two</p>")}),
       "two\n",
       {"hanna@lantern.example"}},
  };
  for (const auto& c : cases) {
    Read read = readMail(c.mail);
    std::vector<std::string> senders;
    for (const MailMessage& m : read.messages) senders.push_back(m.sender);
    EXPECT_EQ(c.senders, senders) << c.name;
    if (!c.text.empty()) {
      EXPECT_EQ(c.text, read.text) << c.name;
    }
  }
  // A digest's text part is text however long it is: the message after it
  // keeps its sender (and what follows the digest is the list's again).
  std::string lines;
  while (lines.size() < (5u << 18)) lines += "a long digest's text, not its header fields\n";
  EXPECT_EQ((std::vector<std::string>{"hanna@lantern.example", "tom@harbour.example",
                                      "hanna@lantern.example"}),
            senders(readMail(kHeader + multipart("digest",
                                                 {part("text/plain", lines),
                                                  "\nFrom: tom@harbour.example\n\ntwo\n"},
                                                 "d"))));
  Read read = readMail(cases[3].mail);
  EXPECT_EQ("0\n1\n2\n", read.text.substr(0, 6));
  EXPECT_NE(std::string::npos, read.text.find("4998\n4999\n--b\n\n5000\n--b\n\n5001\n"));
}

// A field is kept to its first 64 KiB in every header block GMime reads: the
// message's own, each part's, a forwarded message's and a digest's messages',
// and each message's of a mailbox. Here the cut shows: the transfer encoding
// named after 70,000 blanks is lost, and the part reads as it stands.
TEST(MailReader, AFieldIsCutAt64KiBInEveryHeaderBlock) {
  auto encoded = [](std::size_t blanks) {
    return part("text/plain", "b25l\n",
                "Content-Transfer-Encoding:" + std::string(blanks, ' ') + "base64\n");
  };
  const std::string tom = "From tom@harbour.example Mon Mar 13 09:00:00 2023\n";
  const struct {
    const char* where;
    std::function<std::string(const std::string&)> mail;  // around a part
  } places[] = {
      {"the message's own", [](const std::string& p) { return kHeader + p; }},
      {"a later part",
       [](const std::string& p) {
         return kHeader + multipart("mixed", {part("text/plain", "first\n"), p});
       }},
      {"a later part of a nested multipart",
       [](const std::string& p) {
         return kHeader +
                multipart("mixed", {part("text/plain", "first\n"),
                                    multipart("mixed", {part("text/plain", "x\n"), p}, "inner")});
       }},
      {"a forwarded message's",
       [](const std::string& p) {
         return kHeader + multipart("mixed", {part("message/rfc822", kHeader + p)});
       }},
      {"a digest's message",
       [](const std::string& p) {
         return kHeader + multipart("digest", {"\n" + std::string(kHeader) + p}, "d");
       }},
      {"a mailbox's later message",
       [&tom](const std::string& p) { return tom + kHeader + "\nfirst\n" + tom + kHeader + p; }},
  };
  for (const auto& place : places) {
    std::string kept = readMail(place.mail(encoded(60000))).text;
    std::string cut = readMail(place.mail(encoded(70000))).text;
    EXPECT_NE(std::string::npos, kept.find("one")) << place.where << ": " << kept;
    EXPECT_EQ(std::string::npos, kept.find("b25l")) << place.where << ": " << kept;
    EXPECT_NE(std::string::npos, cut.find("b25l\n")) << place.where << ": " << cut;
  }
  // What is kept is the line's first 65,536 bytes exactly: the byte after
  // them adds nothing to the value, so "base64Z" one byte too long is base64.
  for (std::size_t length : {std::size_t{40}, std::size_t{65537}}) {
    std::string field = "Content-Transfer-Encoding:";
    field += std::string(length - field.size() - 7, ' ') + "base64Z\n";
    EXPECT_EQ(length > 65536 ? "one" : "b25l\n",
              readMail(kHeader + part("text/plain", "b25l\n", field)).text)
        << length;
  }
}

// A line of text is no header field however long it is: a part's text
// reaches the reader whole where a header block could be thought to start,
// after a line that is no longer a boundary or in a typed part of a digest.
TEST(MailReader, ALongLineOfTextIsReadWhole) {
  const std::string line = std::string(70000, 'w') + " ... PD001:AB\n";
  const struct {
    const char* where;
    std::string mail;
  } cases[] = {
      {"after the boundary of a multipart that has ended",
       kHeader + multipart("mixed", {"Content-Type: multipart/mixed; boundary=inner\n\n--inner\n" +
                                         part("text/plain", "x\n"),
                                     part("text/plain", "--inner\n" + line)})},
      {"a text part of a digest", kHeader + multipart("digest", {part("text/plain", line)}, "d")},
  };
  for (const auto& c : cases) {
    std::string text = readMail(c.mail).text;
    EXPECT_NE(std::string::npos, text.find(line)) << c.where << ": " << text.size();
  }
}

// The text before a multipart's first part and after its last, which no
// reader shows, is cut short too; the parts read as before.
TEST(MailReader, TheTextAroundTheParts) {
  std::string around;
  while (around.size() < (2u << 20))
    around += "not shown, not kept: a line of text around the parts\n";
  const std::string inner = multipart("mixed", {part("text/plain", "two\n")}, "inner");
  const std::string mail = kHeader + std::string("Content-Type: multipart/mixed; boundary=b\n\n") +
                           around + "--b\n" + part("text/plain", "one\n") + "\n--b\n" + inner +
                           around + "--b\n" + part("text/plain", "three\n") + "\n--b--\n" + around;
  EXPECT_EQ("one\ntwo\nthree\n", readMail(mail).text);
  // In a mailbox the next message still comes after the long text.
  Read read = readMail("From a Mon Mar 13 09:00:00 2023\n" + mail +
                       "From b Mon Mar 13 09:00:00 2023\n" + kHeader + "\nfour\n");
  EXPECT_EQ("one\ntwo\nthree\nfour\n", read.text);
  std::vector<std::string> senders;
  for (const MailMessage& m : read.messages) senders.push_back(m.sender);
  EXPECT_EQ((std::vector<std::string>{"hanna@lantern.example", "hanna@lantern.example"}), senders);
}

TEST(MailReader, ABigPartComesInPieces) {
  std::string body(3 << 20, 'x');
  body += "\n... PD001:BA\n";
  Read read = readMail(kHeader + std::string("\n") + body);
  EXPECT_EQ(body, read.text);
  EXPECT_GT(read.pieces.size(), 2u);
}

TEST(MailReader, AMailboxIsCutOnlyAtItsSeparatorLines) {
  const std::string tom = "From tom@harbour.example Mon Mar 13 09:00:00 2023\n";
  const std::string hanna = "From hanna@lantern.example Mon Mar 13 23:41:09 2023\n";
  const struct {
    std::string name;
    std::string mailbox;
    std::string text;
    std::vector<std::string> senders;
  } cases[] = {
      {"a body line that starts with From after an empty line",
       tom + "From: tom@harbour.example\n\nHi,\n\nFrom here on, my answers:\n... PD001:BA\n",
       "Hi,\n\nFrom here on, my answers:\n... PD001:BA\n",
       {"tom@harbour.example"}},
      {"a separator's shape in a paragraph",
       tom + "From: tom@harbour.example\n\nI wrote it on\n" + hanna + "and sent it.\n",
       "I wrote it on\n" + hanna + "and sent it.\n",
       {"tom@harbour.example"}},
      {"after an empty line a separator starts a message, a header or not",
       tom + "From: tom@harbour.example\n\none\n\n" + hanna + "\ntwo\n",
       "one\ntwo\n",
       {"tom@harbour.example", ""}},
      {"a separator right after a separator",
       tom + hanna + "From: hanna@lantern.example\n\ntwo\n",
       "two\n",
       {"hanna@lantern.example"}},
      {"DOS line ends",
       dos(tom + "From: tom@harbour.example\n\none\n\n" + hanna +
           "From: hanna@lantern.example\n\ntwo\n"),
       "one\r\ntwo\r\n",
       {"tom@harbour.example", "hanna@lantern.example"}},
      {"a separator of the longest length that ends the file",
       tom + "From: tom@harbour.example\n\none\n\nFrom " + std::string(970, 'x') +
           " Mon Mar 13 09:00:00 2023",
       "one\n",
       {"tom@harbour.example"}},
      {"DOS line ends, a separator after an empty line and no header",
       dos(tom + "From: tom@harbour.example\n\none\n\n" + hanna + "\ntwo\n"),
       "one\r\ntwo\r\n",
       {"tom@harbour.example", ""}},
  };
  for (const auto& c : cases) {
    Read read = readMail(c.mailbox);
    EXPECT_EQ(c.text, read.text) << c.name;
    EXPECT_EQ(c.senders, senders(read)) << c.name;
  }
}

// The mailbox is searched for separators in blocks of 64 KiB from the first
// separator line's end on, each block starting five bytes before the last
// one's end; a separator and the empty line before it may straddle two.
TEST(MailReader, ASeparatorAcrossBlocks) {
  const std::string tom =
      "From tom@harbour.example Mon Mar 13 09:00:00 2023\nFrom: tom@h.example\n\n";
  const std::string hanna = "From hanna@lantern.example Mon Mar 13 23:41:09 2023\n\ntwo\n";
  const std::size_t search_start = tom.find('\n');
  for (std::size_t blocks : {1, 2}) {
    std::size_t block_end = search_start + blocks * (std::size_t{1} << 16) - (blocks - 1) * 5;
    for (std::size_t before = 0; before < 10; ++before) {
      // The line end before "From " stands before bytes ahead of the block's end.
      std::string body(block_end - before - tom.size() - 1, 'x');
      for (std::size_t i = 70; i < body.size(); i += 71) body[i] = '\n';
      Read read = readMail(tom + body + "\n\n" + hanna);
      ASSERT_EQ(2u, read.messages.size()) << blocks << " " << before;
      EXPECT_EQ(body + "\ntwo\n", read.text) << blocks << " " << before;
    }
  }
}

// A mailing list's digest: its messages are messages of their own, and what
// follows them is the list's again.
TEST(MailReader, TheMessagesOfADigestAreMessages) {
  std::string digest = multipart(
      "digest",
      {"\nFrom: Tom <tom@harbour.example>\nDate: Mon, 13 Mar 2023 09:00:00 +0100\n\none\n",
       "\nFrom: hanna@lantern.example\n\ntwo\n", "Content-Type: text/plain\n\nnot a message\n"},
      "d");
  std::string mail =
      "From: list@polldeck.example\nDate: Tue, 14 Mar 2023 12:00:00 +0100\n"
      "MIME-Version: 1.0\n" +
      multipart("mixed", {part("text/plain", "intro\n"), digest, part("text/plain", "trailer\n")});
  Read read = readMail(mail);
  EXPECT_EQ("intro\none\ntwo\nnot a message\ntrailer\n", read.text);
  EXPECT_EQ((std::vector<std::string>{"list@polldeck.example", "tom@harbour.example",
                                      "hanna@lantern.example", "list@polldeck.example"}),
            senders(read));
  ASSERT_EQ(4u, read.messages.size());
  EXPECT_EQ(1678694400, read.messages[1].date);
  EXPECT_FALSE(read.messages[2].dated);
  EXPECT_EQ(read.messages[0].date, read.messages[3].date);
}

namespace {

// readMailText("-", sink) with bytes coming through a pipe as standard input.
bool readFromPipe(const std::string& bytes, MailSink& sink) {
  int ends[2];
  if (::pipe(ends) != 0) return false;
  int saved = ::dup(STDIN_FILENO);
  ::dup2(ends[0], STDIN_FILENO);
  ::close(ends[0]);
  std::thread writer([&] {
    for (std::size_t at = 0; at < bytes.size();) {
      ssize_t n = ::write(ends[1], bytes.data() + at, bytes.size() - at);
      if (n <= 0) break;
      at += static_cast<std::size_t>(n);
    }
    ::close(ends[1]);
  });
  bool read = readMailText("-", sink);
  writer.join();
  ::dup2(saved, STDIN_FILENO);
  ::close(saved);
  return read;
}

}  // namespace

TEST(MailSeam, StandardInputAndFilesThroughTheModule) {
  ASSERT_TRUE(haveMailReader());
  std::string body = std::string(3 << 20, 'y') + "\n... PD001:AB\n";
  std::string mail = kHeader + std::string("\n") + body;
  std::string text;
  MailSink sink{nullptr, [&text](std::string_view piece) {
                  text += piece;
                  return true;
                }};

  // A pipe of several blocks, and an empty one.
  EXPECT_TRUE(readFromPipe(mail, sink));
  EXPECT_EQ(body, text);
  text.clear();
  EXPECT_TRUE(readFromPipe("", sink));
  EXPECT_EQ("", text);

  ScratchDir dir;
  dir.write("mail.eml", mail);
  EXPECT_TRUE(readMailText(dir.file("mail.eml"), sink));
  EXPECT_EQ(body, text);
  EXPECT_FALSE(readMailText(dir.file("missing.eml"), sink));
  EXPECT_FALSE(readMailText(dir.path(), sink));
}

// The module hands over every piece of text and everything of each message as
// the reader gives them, and stops when the program's sink says so.
TEST(MailSeam, TheModuleHandsOverWhatTheReaderGives) {
  ASSERT_TRUE(haveMailReader());
  const std::string mailbox =
      "From tom@harbour.example Mon Mar 13 09:00:00 2023\n"
      "From: Tom Brecker <tom@harbour.example>\nDate: Mon, 13 Mar 2023 09:00:00 +0100\n"
      "MIME-Version: 1.0\n\none\n"
      "From someone Mon Mar 13 10:00:00 2023\nSubject: no sender, no date\n\ntwo\n"
      "From hanna@lantern.example Mon Mar 13 23:41:09 2023\n"
      "From: hanna@lantern.example\nDate: not a date\nMIME-Version: 1.0\n\nthree\n";
  for (std::size_t stop_after : {0, 1, 2}) {
    SCOPED_TRACE(stop_after);
    Read direct = readMail(mailbox, stop_after);
    Read seam = readMail(mailbox, stop_after, true);
    EXPECT_EQ(direct.pieces, seam.pieces);
    ASSERT_EQ(direct.messages.size(), seam.messages.size());
    for (std::size_t i = 0; i < seam.messages.size(); ++i) {
      EXPECT_EQ(direct.messages[i].sender, seam.messages[i].sender) << i;
      EXPECT_EQ(direct.messages[i].dated, seam.messages[i].dated) << i;
      EXPECT_EQ(direct.messages[i].date, seam.messages[i].date) << i;
      EXPECT_EQ(direct.messages[i].date_text, seam.messages[i].date_text) << i;
    }
  }
  EXPECT_EQ(3u, readMail(mailbox, 0, true).messages.size());
  EXPECT_EQ(1u, readMail(mailbox, 1, true).pieces.size());
}

// What the program's sink throws ends the reading and comes out of it; the
// module calls the program no more after that, though the first message has
// no text that could stop it.
TEST(MailSeam, WhatTheSinkThrowsComesThrough) {
  ASSERT_TRUE(haveMailReader());
  ScratchDir dir;
  dir.write("mail",
            "From a Mon Mar 13 09:00:00 2023\nMIME-Version: 1.0\n\n"
            "From b Mon Mar 13 09:00:00 2023\nMIME-Version: 1.0\n\ntwo\n"
            "From c Mon Mar 13 09:00:00 2023\nMIME-Version: 1.0\n\nthree\n");
  // A digest's messages start within one reading of the module: once the
  // sink has thrown, it hears of none of them.
  dir.write("digest", kHeader + multipart("digest",
                                          {"\nFrom: tom@harbour.example\n\none\n",
                                           "\nFrom: hanna@lantern.example\n\ntwo\n"},
                                          "d"));
  for (const char* file : {"mail", "digest"}) {
    for (bool in_text : {true, false}) {
      int messages = 0;
      int texts = 0;
      MailSink sink;
      sink.message = [&](const MailMessage&) {
        ++messages;
        if (!in_text) throw std::runtime_error("message");
      };
      sink.text = [&](std::string_view) {
        ++texts;
        if (in_text) throw std::runtime_error("text");
        return true;
      };
      EXPECT_THROW(readMailText(dir.file(file), sink), std::runtime_error) << file << in_text;
      EXPECT_EQ(in_text ? 2 : 1, messages) << file << in_text;
      EXPECT_EQ(in_text ? 1 : 0, texts) << file << in_text;
    }
  }
}

// Standard input that cannot be read (here a folder) is no mail, not an empty one.
TEST(MailSeam, StandardInputThatCannotBeReadIsNoMail) {
  ASSERT_TRUE(haveMailReader());
  ScratchDir dir;
  int folder = ::open(dir.root.c_str(), O_RDONLY | O_DIRECTORY);
  ASSERT_GE(folder, 0);
  int saved = ::dup(STDIN_FILENO);
  ::dup2(folder, STDIN_FILENO);
  ::close(folder);
  MailSink sink{nullptr, [](std::string_view) { return true; }};
  bool read = readMailText("-", sink);
  ::dup2(saved, STDIN_FILENO);
  ::close(saved);
  EXPECT_FALSE(read);
}

// Standard input is copied to a file in TMPDIR, or in /tmp where TMPDIR is
// unset or empty, and the copy is gone again at once. Each reading runs in a
// child that cannot write to "/", so that a copy put there fails.
TEST(MailSeam, StandardInputIsCopiedIntoTmpdirElseTmp) {
  ASSERT_TRUE(haveMailReader());  // loaded here, before the child drops root's rights
  ScratchDir dir;
  std::filesystem::permissions(dir.root, std::filesystem::perms::all);
  const std::string body = "... PD001:AB\n";
  const struct {
    const char* what;
    const char* tmpdir;  // null: unset
    bool read;
  } cases[] = {
      {"unset", nullptr, true},
      {"empty", "", true},
      {"a folder", dir.root.c_str(), true},
      {"a folder that is not there", "/nonexistent/polldeck", false},
  };
  for (const auto& c : cases) {
    pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      if (::geteuid() == 0 &&
          (::setgroups(0, nullptr) != 0 || ::setgid(65534) != 0 || ::setuid(65534) != 0))
        ::_exit(10);
      if (::access("/", W_OK) == 0 || ::access(dir.root.c_str(), W_OK) != 0) ::_exit(11);
      if (c.tmpdir)
        ::setenv("TMPDIR", c.tmpdir, 1);
      else
        ::unsetenv("TMPDIR");
      std::string text;
      MailSink sink{nullptr, [&text](std::string_view piece) {
                      text += piece;
                      return true;
                    }};
      bool read = readFromPipe(kHeader + std::string("\n") + body, sink);
      ::_exit(read && text == body ? 0 : read ? 2 : 1);
    }
    int status = 0;
    ASSERT_EQ(child, ::waitpid(child, &status, 0));
    ASSERT_TRUE(WIFEXITED(status)) << c.what;
    if (WEXITSTATUS(status) >= 10) GTEST_SKIP() << "cannot run a reading that may not write to /";
    EXPECT_EQ(c.read ? 0 : 1, WEXITSTATUS(status)) << c.what;
  }
  EXPECT_TRUE(std::filesystem::is_empty(dir.root));
}

#endif
