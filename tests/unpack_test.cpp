// Compressed files unpacked block by block: every kind made by its own tool,
// several members as one stream, and input that is cut short or damaged.
#include "unpack/unpack.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "blocks.h"
#include "support.h"
#include "unpack/decoders.h"

namespace {

struct Tool {
  int kind;
  const char* command;  // compresses standard input to standard output
};
const Tool kTools[] = {
    {kPackedGzip, "gzip -c"},
    {kPackedBzip2, "bzip2 -c"},
    {kPackedXz, "xz -c"},
    {kPackedZstd, "zstd -q -c"},
};

// The file at from compressed by command into to.
void compress(const std::string& command, const std::string& from, const std::string& to) {
  std::string line = command + " <'" + from + "' >'" + to + "'";
  ASSERT_EQ(0, std::system(line.c_str())) << line;
}

struct Unpacked {
  bool opened = false;
  std::string bytes;
  std::string failure;
  std::size_t largest_block = 0;
};

// Everything the file at path unpacks to, through the decoders linked in.
Unpacked unpackFile(const std::string& path) {
  Unpacked got;
  FileBlocks in;
  if (!in.open(path)) return got;
  std::string_view first = in.next();
  UnpackedBlocks blocks;
  got.opened = blocks.open([&in] { return in.next(); }, [&in] { return in.failed(); }, first,
                           packingOf(first), "name", unpackDecoders());
  for (std::string_view b = blocks.next(); !b.empty(); b = blocks.next()) {
    got.bytes += b;
    got.largest_block = std::max(got.largest_block, b.size());
  }
  got.failure = blocks.failure;
  return got;
}

// Text that compresses well but not to nothing, larger than one block out.
std::string someText() {
  std::string text;
  for (int i = 0; i < 40000; ++i) text += "Line " + std::to_string(i * 7919 % 10007) + " of it\n";
  return text;
}

}  // namespace

TEST(Unpack, TellsKindsByTheirFirstBytes) {
  struct Case {
    std::string bytes;
    int kind;
  } cases[] = {
      {"\x1f\x8b\x08\x00", kPackedGzip},
      {std::string("BZh91AY&SY\0", 11), kPackedBzip2},
      {"BZh9\x17\x72\x45\x38\x50\x90\0\0\0\0", kPackedBzip2},  // an empty stream
      {std::string("\xfd"
                   "7zXZ\0\0",
                   7),
       kPackedXz},
      {"\x28\xb5\x2f\xfd\x24", kPackedZstd},
      {"\x50\x2a\x4d\x18\x04\0\0\0", kPackedZstd},  // a skippable frame first
      // Text that begins as a header of one might.
      {"BZh1 is what I typed\n", 0},
      {"\x1f\x8b", 0},
      {std::string("\xfd"
                   "7zX",
                   4),
       0},
      {"From hanna@lantern.example", 0},
      {"", 0},
  };
  for (const Case& c : cases) EXPECT_EQ(c.kind, packingOf(c.bytes)) << c.bytes;
}

TEST(Unpack, EveryKindGivesBackWhatItsToolPacked) {
  ScratchDir dir;
  std::string text = someText();
  dir.write("text", text);
  for (const Tool& tool : kTools) {
    compress(tool.command, dir.file("text"), dir.file("packed"));
    std::string packed = dir.read("packed");
    EXPECT_EQ(tool.kind, packingOf(packed)) << tool.command;
    Unpacked got = unpackFile(dir.file("packed"));
    EXPECT_TRUE(got.opened) << tool.command;
    EXPECT_EQ("", got.failure) << tool.command;
    EXPECT_TRUE(got.bytes == text) << tool.command << ": " << got.bytes.size() << " bytes";
    EXPECT_LT(got.largest_block, text.size()) << tool.command << ": handed out in one piece";
  }
}

// Several members are one stream, however small each is; zero bytes may pad
// the end, anything else there is damage.
TEST(Unpack, MembersFollowOneAnother) {
  ScratchDir dir;
  dir.write("one", "first part\n");
  dir.write("two", someText());
  dir.write("empty", "");
  std::string want = "first part\n" + someText() + "first part\n";
  for (const Tool& tool : kTools) {
    for (const char* part : {"one", "empty", "two", "one"})
      compress(tool.command, dir.file(part), dir.file(std::string(part) + ".p"));
    std::string members =
        dir.read("one.p") + dir.read("empty.p") + dir.read("two.p") + dir.read("one.p");
    struct Case {
      const char* name;
      std::string bytes;
      std::string failure;
    } cases[] = {
        {"members", members, ""},
        {"zero padding", members + std::string(4096, '\0'), ""},
        {"garbage", members + "trailing words\n",
         std::string("\"name\" is damaged: its ") + packingName(tool.kind) +
             " data can't be unpacked."},
        {"garbage after padding", members + std::string(8, '\0') + "more words after the end\n",
         std::string("\"name\" is damaged: its ") + packingName(tool.kind) +
             " data can't be unpacked."},
    };
    for (const Case& c : cases) {
      dir.write("packed", c.bytes);
      Unpacked got = unpackFile(dir.file("packed"));
      EXPECT_EQ(c.failure, got.failure) << tool.command << ", " << c.name;
      if (c.failure.empty()) {
        EXPECT_TRUE(got.bytes == want) << tool.command << ", " << c.name;
      }
    }
  }
}

// A file cut anywhere, from inside its header to its last byte, says so.
TEST(Unpack, CutShortSaysSo) {
  ScratchDir dir;
  dir.write("text", someText());
  for (const Tool& tool : kTools) {
    compress(tool.command, dir.file("text"), dir.file("packed"));
    std::string packed = dir.read("packed");
    std::string want = std::string("\"name\" is cut short: its ") + packingName(tool.kind) +
                       " data ends before it is complete.";
    for (std::size_t keep : {std::size_t{12}, packed.size() / 2, packed.size() - 1}) {
      dir.write("cut", packed.substr(0, keep));
      Unpacked got = unpackFile(dir.file("cut"));
      EXPECT_EQ(want, got.failure) << tool.command << ", " << keep << " bytes of " << packed.size();
    }
  }
}

// Whatever came before the cut is handed out, up to where the data stops:
// gzip unpacks as it goes, so most of a small file is there.
TEST(Unpack, CutShortGivesWhatCameBefore) {
  ScratchDir dir;
  std::string text = someText().substr(0, 20000);
  dir.write("text", text);
  compress("gzip -c", dir.file("text"), dir.file("packed"));
  std::string packed = dir.read("packed");
  dir.write("cut", packed.substr(0, packed.size() * 3 / 4));
  Unpacked got = unpackFile(dir.file("cut"));
  EXPECT_EQ("\"name\" is cut short: its gzip data ends before it is complete.", got.failure);
  EXPECT_GT(got.bytes.size(), text.size() / 2);
  EXPECT_EQ(0u, text.compare(0, got.bytes.size(), got.bytes));
}

TEST(Unpack, DamageInsideTheDataSaysSo) {
  ScratchDir dir;
  dir.write("text", someText());
  for (const Tool& tool : kTools) {
    compress(tool.command, dir.file("text"), dir.file("packed"));
    std::string packed = dir.read("packed");
    for (std::size_t i = packed.size() / 3; i < packed.size() / 3 + 16; ++i) packed[i] ^= 0x55;
    dir.write("damaged", packed);
    Unpacked got = unpackFile(dir.file("damaged"));
    EXPECT_EQ(std::string("\"name\" is damaged: its ") + packingName(tool.kind) +
                  " data can't be unpacked.",
              got.failure)
        << tool.command;
  }
}

// A header may ask for any amount of memory; past the limit it is refused
// before any is taken.
TEST(Unpack, MemoryPastTheLimitIsRefused) {
  ScratchDir dir;
  dir.write("text", "small\n");
  struct Case {
    const char* command;
    const char* kind;
  } cases[] = {
      {"xz -c --lzma2=dict=1536MiB", "xz"},
      {"zstd -q -c --long=30", "zstd"},
  };
  for (const Case& c : cases) {
    compress(c.command, dir.file("text"), dir.file("packed"));
    Unpacked got = unpackFile(dir.file("packed"));
    EXPECT_EQ(std::string("\"name\" would need more than 256 MiB of memory to unpack its ") +
                  c.kind + " data.",
              got.failure)
        << c.command;
  }
}
