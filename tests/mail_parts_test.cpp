// The walk over a mail's parts, on parts built by hand as either MIME parser
// could give them: what a reader sees, and which contents are ever read.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "mail/parts.h"

namespace {

using Shape = MailPart::Shape;

// Parts with their contents, which the walk reads by number.
struct Parts {
  std::vector<std::string> contents;

  MailPart leaf(const std::string& type, const std::string& body,
                const std::string& disposition = "") {
    MailPart part;
    part.type = type.substr(0, type.find('/'));
    part.subtype = type.substr(type.find('/') + 1);
    part.disposition = disposition;
    part.content = contents.size();
    contents.push_back(body);
    return part;
  }
};

MailPart multipart(const std::string& subtype, std::vector<MailPart> parts) {
  MailPart part;
  part.shape = Shape::kMultipart;
  part.type = "multipart";
  part.subtype = subtype;
  part.parts = std::move(parts);
  return part;
}

// A message from sender; with no body, one its parser could not read.
MailPart message(const std::string& sender, std::vector<MailPart> body = {},
                 const std::string& disposition = "") {
  MailPart part;
  part.disposition = disposition;
  part.shape = Shape::kMessage;
  part.type = "message";
  part.subtype = "rfc822";
  part.start.sender = sender;
  part.parts = std::move(body);
  return part;
}

struct Shown {
  std::string log;                // <sender> as each message starts, then its text
  std::vector<std::size_t> read;  // the contents read, in turn
};

// What walking messages, the messages of one file, shows; the sink stops the
// reading after stop_after pieces of text.
Shown show(const Parts& parts, const std::vector<MailPart>& messages, std::size_t stop_after = 0) {
  Shown shown;
  std::size_t pieces = 0;
  MailSink sink;
  sink.message = [&](const MailMessage& m) { shown.log += "<" + m.sender + ">"; };
  sink.text = [&](std::string_view text) {
    shown.log += text;
    return ++pieces != stop_after;
  };
  MailWalk walk(sink, [&](const MailPart& leaf, MailWalk& to) {
    shown.read.push_back(leaf.content);
    to.take(parts.contents[leaf.content]);
  });
  for (const MailPart& m : messages)
    if (!walk.show(m)) break;
  return shown;
}

}  // namespace

TEST(MailWalk, WhatAReaderSeesOfEachShape) {
  Parts p;
  const struct {
    const char* name;
    MailPart body;
    std::string log;
  } cases[] = {
      {"types and dispositions in any case",
       multipart("MIXED", {p.leaf("TEXT/Plain", "one"), p.leaf("text/plain", "no", "ATTACHMENT"),
                           p.leaf("Text/HTML", "t<b>w</b>o")}),
       "<h>one\ntwo"},
      {"an alternative's plain part, wherever it stands",
       multipart("alternative", {p.leaf("text/html", "rich"), p.leaf("text/plain", "plain")}),
       "<h>plain"},
      {"else the first other text, multipart or message",
       multipart("alternative",
                 {p.leaf("image/png", "PNG"), message("f", {p.leaf("text/plain", "forwarded")}),
                  p.leaf("text/html", "rich")}),
       "<h>forwarded"},
      // A forwarded message its parser could not read still stands instead of
      // the HTML after it, as a part that could hold text.
      {"an unreadable message instead",
       multipart("alternative", {message("f"), p.leaf("text/html", "rich")}), "<h>"},
      {"a forwarded message where it stands, not a message of its own",
       multipart("mixed", {p.leaf("text/plain", "a\n"), message("f", {p.leaf("text/plain", "b\n")}),
                           message("g", {p.leaf("text/plain", "c\n")}, "attachment")}),
       "<h>a\nb\n"},
      {"a digest's messages, and the holder again after them",
       multipart("mixed",
                 {multipart("digest", {message("t", {p.leaf("text/plain", "one")}),
                                       message("unread"), p.leaf("text/plain", "not a message")}),
                  p.leaf("text/plain", "after")}),
       "<h><t>one\nnot a message\n<h>after"},
      {"a digest without messages starts none", multipart("digest", {p.leaf("text/plain", "x")}),
       "<h>x"},
      {"flowed text joined, delsp in any case",
       [&] {
         MailPart flowed = p.leaf("text/plain", "a \nb \nc\n");
         flowed.format = "Flowed";
         flowed.delsp = "YES";
         return flowed;
       }(),
       "<h>abc\n"},
  };
  for (const auto& c : cases) {
    MailPart m = message("h", {c.body});
    EXPECT_EQ(c.log, show(p, {m}).log) << c.name;
  }
}

// Contents stay where their parser keeps them until they are shown: nothing
// is read of a part that is not, nor of what follows once the sink stops. The
// same walk lists what it would read, messages not yet taken apart included.
TEST(MailWalk, OnlyTheContentsShownAreRead) {
  Parts p;
  MailPart m = message(
      "h",
      {multipart("mixed",
                 {p.leaf("text/plain", "0"), p.leaf("application/pdf", "1"),
                  p.leaf("text/plain", "2", "attachment"),
                  multipart("alternative", {p.leaf("text/html", "3"), p.leaf("text/plain", "4")}),
                  message("f", {p.leaf("text/enriched", "5")}), message("unread"),
                  message("attached", {}, "attachment"), p.leaf("text/plain", "6")})});
  EXPECT_EQ((std::vector<std::size_t>{0, 4, 5, 6}), show(p, {m}).read);
  std::vector<std::string> listed;
  MailWalk::shownParts(m, [&](const MailPart& part) {
    listed.push_back(part.shape == Shape::kMessage ? part.start.sender
                                                   : std::to_string(part.content));
  });
  EXPECT_EQ((std::vector<std::string>{"0", "4", "5", "unread", "6"}), listed);

  Shown stopped = show(p, {m, message("next", {p.leaf("text/plain", "7")})}, 2);
  EXPECT_EQ((std::vector<std::size_t>{0}), stopped.read);
  EXPECT_EQ("<h>0\n", stopped.log);
}

// The messages of a file follow one another, each on a line of its own.
TEST(MailWalk, MessagesOfAFileStartOnLinesOfTheirOwn) {
  Parts p;
  Shown shown = show(p, {message("a", {p.leaf("text/plain", "one")}), message("b"),
                         message("c", {p.leaf("text/plain", "three\n")})});
  EXPECT_EQ("<a>one\n<b><c>three\n", shown.log);
}

TEST(MailWalk, NothingDeeperThanTheDeepestPart) {
  for (int depth : {kDeepestPart, kDeepestPart + 1}) {
    Parts p;
    MailPart nested = p.leaf("text/plain", "deep");
    for (int i = 0; i < depth; ++i) {
      std::vector<MailPart> one(1);
      one[0] = std::move(nested);
      nested = multipart("mixed", std::move(one));
    }
    EXPECT_EQ(depth <= kDeepestPart ? "<h>deep" : "<h>", show(p, {message("h", {nested})}).log)
        << depth;
  }
}
