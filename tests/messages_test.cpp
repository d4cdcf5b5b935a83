// The one way in for messages: what a sink is handed from files and folders.
#include "messages/messages.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "support.h"

namespace fs = std::filesystem;

namespace {

// What a sink heard: each message's start as "plain" or "mail <sender>", and
// its text.
struct Heard {
  std::string messages;
  std::string text;
  ReadSoFar read;
};

MessageSink sinkInto(Heard& heard) {
  MessageSink sink;
  sink.message = [&heard](const MessageStart& start) {
    heard.messages += start.mail ? "mail " + start.sender + "\n" : "plain\n";
  };
  sink.text = [&heard](std::string_view text) {
    heard.text += text;
    return true;
  };
  return sink;
}

}  // namespace

TEST(Messages, AFolderGivesEveryFileAsItsOwnMessagesWithHowFarTheReadingCame) {
  ScratchDir dir;
  fs::create_directories(dir.file("box/cur"));
  dir.write("box/cur/1", "one\r\n");
  dir.write("box/cur/2",
            "two\x1a"
            "after");
  dir.write("box/cur/3", "");
  Heard heard;
  MessageSink sink = sinkInto(heard);
  std::string failure;
  ASSERT_TRUE(readMessagesUnder(dir.file("box"), sink, failure)) << failure;
  EXPECT_EQ("plain\nplain\nplain\n", heard.messages);
  // A plain message's bytes as stored: the scanner drops the CR and stops at the Ctrl-Z.
  EXPECT_EQ(
      "one\r\ntwo\x1a"
      "after",
      heard.text);
  EXPECT_EQ(3, sink.read.files);
  EXPECT_EQ(14u, sink.read.bytes);
  EXPECT_EQ(3, sink.read.messages);
}

TEST(Messages, AFileGoneSinceTheFolderWasListedIsLeftOut) {
  ScratchDir dir;
  fs::create_directories(dir.file("Maildir/new"));
  dir.write("Maildir/new/1", "... PD002:AA\n");
  dir.write("Maildir/new/2", "... PD002:BB\n");
  dir.write("Maildir/new/3", "... PD002:AB\n");
  Heard heard;
  MessageSink sink = sinkInto(heard);
  // As a mail program moves a message from new/ to cur/ while POLL reads.
  sink.opening = [&dir](const std::string& path) {
    if (path == dir.file("Maildir/new/2")) fs::remove(path);
  };
  std::string failure;
  ASSERT_TRUE(readMessagesUnder(dir.file("Maildir"), sink, failure)) << failure;
  EXPECT_EQ("... PD002:AA\n... PD002:AB\n", heard.text);
  EXPECT_EQ(2, sink.read.messages);
}

TEST(Messages, WhatCannotBeReadIsSaid) {
  ScratchDir dir;
  fs::create_directories(dir.file("box"));
  Heard heard;
  MessageSink sink = sinkInto(heard);
  struct Case {
    std::string path;
    bool under;  // readMessagesUnder rather than readMessageFile
    std::string failure;
  } cases[] = {
      {dir.file("box"), false, "\"" + dir.file("box") + "\" is a folder, not a message file..."},
      {dir.file("gone.txt"), false, "Can't open \"" + dir.file("gone.txt") + "\"...\n"},
      {dir.file("gone.txt"), true, "Can't open \"" + dir.file("gone.txt") + "\"...\n"},
      {dir.file("box"), true, ""},
  };
  for (const Case& c : cases) {
    std::string failure;
    bool read = c.under ? readMessagesUnder(c.path, sink, failure)
                        : readMessageFile(c.path, false, sink, failure);
    EXPECT_EQ(c.failure.empty(), read) << c.path;
    EXPECT_EQ(c.failure, failure) << c.path;
  }
  EXPECT_EQ("", heard.messages);
}
