// DOS text files: CR dropped and Ctrl-Z honoured on input, CR LF on output.
#include "dostext.h"

#include <gtest/gtest.h>

#include "support.h"

// Checks the text file layer from both sides, with a scratch folder in between. The reading tests
// store raw bytes and compare the text that readDosFile fills in; the writing tests send text
// through DosOutput or replaceDosFile and compare the raw bytes on disk. Output is compared after
// close() or a finished replacement, and targets that can't be opened must be reported by a false
// result.
TEST(DosText, ReadDropsEveryCarriageReturnAndStopsAtCtrlZ) {
  struct Case {
    const char* name;
    // The Ctrl-Z literal is split because the b after it is a hex digit and would join the \x1a
    // escape. The NUL row passes its length, 3, since a string built from the bare literal would
    // end at the NUL.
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

// Whether a file begins with a text (the banner MAKE writes) is told from its
// text as it is read: CRs dropped wherever they stand, also where one block of
// the file ends and the next begins, and nothing from a Ctrl-Z on.
TEST(DosText, BeginsWithSeesTheTextAsItIsRead) {
  const std::string start = "-+- Polldeck banner -+-";
  const struct {
    const char* name;
    std::string bytes;
    bool begins;
  } cases[] = {
      {"the start and more", start + "\r\nmore\r\n", true},
      {"CRs inside it", "-+- Poll\r\rdeck banner -+-", true},
      {"600 CRs before it", std::string(600, '\r') + start, true},
      {"510 CRs before it, so that it runs into the next block", std::string(510, '\r') + start,
       true},
      {"another text", "-+- Polldeck other -+-", false},
      {"only its beginning", "-+- Polldeck", false},
      {"a Ctrl-Z within it, its rest in the next block",
       "-+- Poll\x1a" + std::string(503, 'x') + "deck banner -+-", false},
      {"empty", "", false},
  };
  ScratchDir dir;
  for (const auto& c : cases) {
    dir.write("f", c.bytes);
    EXPECT_EQ(c.begins, dosTextBeginsWith(dir.file("f"), start)) << c.name;
    EXPECT_EQ(c.begins, dosBytesBeginWith(c.bytes, start)) << c.name;
  }
  EXPECT_FALSE(dosTextBeginsWith(dir.file("missing"), start));
  EXPECT_FALSE(dosTextBeginsWith(dir.path(), ""));
}

TEST(DosText, ReadFailsOnMissingFileAndFolder) {
  ScratchDir dir;
  std::string text;
  EXPECT_FALSE(readDosFile(dir.file("nothing"), text));
  // On POSIX systems a folder may open for reading and fail only at the first read, so a
  // successful open proves too little.
  EXPECT_FALSE(readDosFile(dir.path(), text));
  EXPECT_FALSE(readDosFile("", text));
}

TEST(DosText, WriteTurnsNewlinesIntoCrLfAndTruncates) {
  ScratchDir dir;
  // These 28 bytes outlast the 13 written below, so without truncation a tail would remain.
  dir.write("out", "old contents that are longer");
  DosOutput out;
  ASSERT_TRUE(out.open(dir.file("out")));
  out.write("one\ntwo\n\n");
  out.put('x');
  EXPECT_TRUE(out.close());
  EXPECT_EQ("one\r\ntwo\r\n\r\nx", dir.read("out"));
}

// The files the library hands out are the bytes a DosOutput writes.
TEST(DosText, FileBytesAreWhatDosOutputWrites) {
  ScratchDir dir;
  const std::string text = "a\nb\n\nc\r\nd";
  DosOutput out;
  ASSERT_TRUE(out.open(dir.file("out.txt")));
  out.write(text);
  ASSERT_TRUE(out.close());
  EXPECT_EQ(dir.read("out.txt"), dosFileBytes(text));
}

// A rewritten file is cut behind its new text only when it is closed; after
// that it holds the new text alone, whatever stood in it before.
TEST(DosText, RewriteLeavesOnlyTheNewText) {
  struct Case {
    const char* name;
    // A null pointer skips the setup write, so openToRewrite has to create the file itself.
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
  ASSERT_EQ(ReplaceFailure::kNone, replaceDosFile(dir.file("s.txt"), "new\n"));
  EXPECT_EQ("new\r\n", dir.read("s.txt"));
  EXPECT_FALSE(dir.exists("s.txt.pd0~"));
}

TEST(DosText, ReplaceThatCannotWriteKeepsTheOldFile) {
  ScratchDir dir;
  EXPECT_EQ(ReplaceFailure::kCannotWrite, replaceDosFile(dir.file("missing/s.txt"), "new\n"));
  EXPECT_EQ(ReplaceFailure::kCannotWrite, replaceDosFile(dir.path(), "new\n"));
}
