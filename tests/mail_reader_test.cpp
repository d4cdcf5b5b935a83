// Mail read through GMime as its reader shows it: which parts, in which order,
// what the sink hears of each message, and the way in for standard input.
#ifdef POLLDECK_MAIL

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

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
// pieces of text the sink asks to stop.
Read readMail(const std::string& bytes, std::size_t stop_after = 0) {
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
  int fd = ::open(dir.file("mail").c_str(), O_RDONLY);
  EXPECT_TRUE(readMailFile(fd, sink));
  ::close(fd);
  return read;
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

TEST(MailReader, ABigPartComesInPieces) {
  std::string body(3 << 20, 'x');
  body += "\n... PD001:BA\n";
  Read read = readMail(kHeader + std::string("\n") + body);
  EXPECT_EQ(body, read.text);
  EXPECT_GT(read.pieces.size(), 2u);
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

#endif
