// DOS text files: CR dropped and Ctrl-Z honoured on input, CR LF on output.
#include "dostext.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>

#include "support.h"

TEST(DosText, ReadDropsEveryCarriageReturnAndStopsAtCtrlZ) {
  struct Case {
    const char* name;
    std::string bytes;
    std::string text;
  } cases[] = {
      {"crlf", "a\r\nb\r\n", "a\nb\n"},
      {"lone cr inside a line", "a\rb\n", "ab\n"},
      {"ctrl-z ends the text",
       std::string("a\r\n\x1a"
                   "b\r\n"),
       "a\n"},
      {"no newline at the end", "last", "last"},
      {"nul kept", std::string("a\0b", 3), std::string("a\0b", 3)},
      {"empty", "", ""},
  };
  ScratchDir dir;
  for (const Case& c : cases) {
    dir.write("f", c.bytes);
    std::string text;
    ASSERT_TRUE(readDosFile(dir.file("f"), text)) << c.name;
    EXPECT_EQ(c.text, text) << c.name;
  }
}

TEST(DosText, ReadFailsOnMissingFileAndFolder) {
  ScratchDir dir;
  std::string text;
  EXPECT_FALSE(readDosFile(dir.file("nothing"), text));
  EXPECT_FALSE(readDosFile(dir.path(), text));
  EXPECT_FALSE(readDosFile("", text));
}

TEST(DosText, WriteTurnsNewlinesIntoCrLfAndTruncates) {
  ScratchDir dir;
  dir.write("out", "old contents that are longer");
  DosOutput out;
  ASSERT_TRUE(out.open(dir.file("out")));
  out.write("one\ntwo\n\n");
  out.put('x');
  EXPECT_TRUE(out.close());
  EXPECT_EQ("one\r\ntwo\r\n\r\nx", dir.read("out"));
}

// A rewritten file is cut behind its new text only when it is closed; after
// that it holds the new text alone, whatever stood in it before.
TEST(DosText, RewriteLeavesOnlyTheNewText) {
  struct Case {
    const char* name;
    const char* old;  // nullptr: no file yet
    const char* text;
    const char* bytes;
  } cases[] = {
      {"longer old text", "old contents that are much longer", "one\ntwo\n", "one\r\ntwo\r\n"},
      {"shorter old text", "old", "one\ntwo\n", "one\r\ntwo\r\n"},
      {"no file yet", nullptr, "new\n", "new\r\n"},
      {"nothing written", "old contents", "", ""},
  };
  ScratchDir dir;
  for (const Case& c : cases) {
    std::string path = dir.file(c.name);
    if (c.old) dir.write(c.name, c.old);
    DosOutput out;
    ASSERT_TRUE(out.openToRewrite(path)) << c.name;
    out.write(c.text);
    EXPECT_TRUE(out.close()) << c.name;
    EXPECT_EQ(c.bytes, dir.read(c.name)) << c.name;
  }
  DosOutput out;
  EXPECT_FALSE(out.openToRewrite(dir.path()));
  EXPECT_FALSE(out.openToRewrite(dir.file("no/such/folder/file")));
}

TEST(DosText, WriteFailsOnFolder) {
  ScratchDir dir;
  DosOutput out;
  EXPECT_FALSE(out.open(dir.path()));
  EXPECT_FALSE(out.open(dir.file("no/such/folder/file")));
}

TEST(DosText, ReplaceWritesWholeFileAndLeavesNothingBeside) {
  ScratchDir dir;
  dir.write("s.txt", "old\r\n");
  ASSERT_TRUE(replaceDosFile(dir.file("s.txt"), "new\n"));
  EXPECT_EQ("new\r\n", dir.read("s.txt"));
  EXPECT_FALSE(dir.exists("s.txt.pd0~"));
}

TEST(DosText, ReplaceThatCannotWriteKeepsTheOldFile) {
  ScratchDir dir;
  EXPECT_FALSE(replaceDosFile(dir.file("missing/s.txt"), "new\n"));
  EXPECT_FALSE(replaceDosFile(dir.path(), "new\n"));
}

#ifndef _WIN32
#include <unistd.h>

TEST(DosTextDeathTest, MappedFileCutShorterWhileReadEndsTheRunWithAMessage) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  ScratchDir dir;
  dir.write("big", std::string(8 << 20, 'x'));
  auto readAfterCut = [&] {
    FileBlocks in;
    in.shrunk_message = "gone\n";
    if (!in.open(dir.file("big"))) std::_Exit(3);
    std::string_view block = in.next();
    if (::truncate(dir.file("big").c_str(), 0) != 0) std::_Exit(4);
    volatile char last = block[block.size() - 1];
    (void)last;
    std::_Exit(0);
  };
  EXPECT_EXIT(readAfterCut(), testing::ExitedWithCode(1), "gone");
}

namespace {

// Ten MiB: the mapped reader takes them in windows at 0, 4 and 8 MiB.
constexpr std::size_t kTenMiB = std::size_t{10} << 20;

// While it lives, mapping fails after the given number of windows.
struct MappingFails {
  explicit MappingFails(int after) { FileBlocks::mappings_before_failure = after; }
  ~MappingFails() { FileBlocks::mappings_before_failure = -1; }
};

// Every 8 bytes name their own offset, so a block read from the wrong place
// shows.
std::string numberedBytes(std::size_t size) {
  std::string bytes;
  bytes.reserve(size);
  char group[16];
  for (std::size_t at = 0; at < size; at += 8) {
    std::snprintf(group, sizeof group, "%07zx\n", at);
    bytes.append(group, 8);
  }
  return bytes;
}

}  // namespace

TEST(DosText, MappedReadGoesOnFromTheRightPlaceWhenAMappingFails) {
  ScratchDir dir;
  const std::string bytes = numberedBytes(kTenMiB);
  dir.write("big", bytes);
  for (int mapped : {0, 1, 2}) {
    MappingFails fails(mapped);
    FileBlocks in;
    ASSERT_TRUE(in.open(dir.file("big")));
    std::string read;
    for (std::string_view block = in.next(); !block.empty(); block = in.next()) read.append(block);
    EXPECT_FALSE(in.failed()) << mapped;
    EXPECT_EQ(-1, FileBlocks::mappings_before_failure) << mapped << ": no mapping failed";
    EXPECT_EQ(bytes.size(), read.size()) << mapped;
    std::size_t differs =
        std::mismatch(bytes.begin(), bytes.end(), read.begin(), read.end()).first - bytes.begin();
    EXPECT_EQ(bytes.size(), differs) << mapped << ": the blocks read differ from the file here";
  }
}

// The datastring that counts is the last one, and it straddles the start of
// the third window.
TEST(DosText, ReadFindsTheLastDatastringWhenAMappingFails) {
  const std::size_t boundary = std::size_t{8} << 20;
  std::string message = "... PD042:AA\r\n";
  message.resize(boundary - 6, 'x');
  message += "... PD042:BA\r\n";
  message.resize(kTenMiB, 'y');
  ScratchDir dir;
  dir.write("PD042.cfg", ageSmokeQuestionnaire("042"));
  dir.write("msg.txt", message);
  for (int mapped : {0, 1, 2}) {
    MappingFails fails(mapped);
    RunResult r =
        runInProcess({"READ", dir.path(), dir.file("msg.txt"), dir.file("out.txt"), "NOANSI"});
    EXPECT_EQ(0, r.status) << mapped;
    EXPECT_EQ("", r.err) << mapped;
    EXPECT_EQ(-1, FileBlocks::mappings_before_failure) << mapped << ": no mapping failed";
    EXPECT_EQ(dos(banner() + "What is your age?\n20 or over\n\nDo you smoke?\nYes\n\n"),
              dir.read("out.txt"))
        << mapped;
  }
}
#endif
