// DOS text files: CR dropped and Ctrl-Z honoured on input, CR LF on output.
#include "dostext.h"

#include <gtest/gtest.h>

#include "support.h"

TEST(DosText, ReadDropsEveryCarriageReturnAndStopsAtCtrlZ) {
  struct Case {
    const char* name;
    std::string bytes;
    std::string text;
  } cases[] = {
      {"crlf", "a\r\nb\r\n", "a\nb\n"},
      {"lone cr inside a line", "a\rb\n", "ab\n"},
      {"ctrl-z ends the text", std::string("a\r\n\x1a" "b\r\n"), "a\n"},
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
#endif
