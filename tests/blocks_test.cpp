// Reading a file block by block: mapped windows, what happens when a mapping
// fails or the file is cut shorter under the reader.
#include "blocks.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>

#include "support.h"

#ifndef _WIN32
#include <unistd.h>

TEST(FileBlocksDeathTest, MappedFileCutShorterWhileReadEndsTheRunWithAMessage) {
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

TEST(FileBlocks, MappedReadGoesOnFromTheRightPlaceWhenAMappingFails) {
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
TEST(FileBlocks, ReadFindsTheLastDatastringWhenAMappingFails) {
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
