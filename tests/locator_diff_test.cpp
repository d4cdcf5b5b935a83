// The locator against a plain model of what it must find: drop every CR, cut
// the text at the first Ctrl-Z, split it into lines and search each line.
#include <gtest/gtest.h>

#include <fstream>
#include <random>
#include <string>
#include <string_view>

#ifndef _WIN32
#include <sys/stat.h>

#include <thread>
#endif

#include "datastring/locator.h"
#include "datastring/scanner.h"
#include "support.h"

namespace {

// How much of a line the locator keeps from its marker on.
constexpr std::size_t kKept = 4096;

struct Expected {
  bool found = false;
  std::string text;
  bool found100 = false;
  std::string text100;
};

void searchLine(const std::string& line, std::string_view marker, std::size_t digits, bool& found,
                std::string& text) {
  for (std::size_t at = line.find(marker); at != std::string::npos;
       at = line.find(marker, at + 1)) {
    std::size_t end = at + marker.size() + digits;
    if (end > line.size()) return;
    bool all = true;
    for (std::size_t i = at + marker.size(); i < end; ++i)
      all = all && line[i] >= '0' && line[i] <= '9';
    if (all) {
      found = true;
      text = line.substr(at, kKept);
      return;
    }
  }
}

Expected model(std::string_view bytes) {
  std::string text;
  for (char c : bytes) {
    if (c == '\x1a') break;
    if (c != '\r') text += c;
  }
  Expected e;
  std::size_t start = 0;
  for (;;) {
    std::size_t nl = text.find('\n', start);
    std::string line = text.substr(start, nl == std::string::npos ? nl : nl - start);
    searchLine(line, "... PD", 3, e.found, e.text);
    searchLine(line, "... Polldeck1.00:", 0, e.found100, e.text100);
    if (nl == std::string::npos) break;
    start = nl + 1;
  }
  return e;
}

// Random messages built from the pieces that matter: markers whole, cut short
// or with CRs inside, digits, blanks, line ends, Ctrl-Z, NUL and long runs.
std::string randomMessage(std::mt19937& rng) {
  static const char* const pieces[] = {
      "... PD",
      "... PD0",
      "... PD001:",
      "... PD12",
      "... PD123",
      "... Polldeck1.00:",
      "... Polldeck1.0",
      "... P",
      "... ",
      "..",
      ".",
      " ",
      "P",
      "D",
      "o",
      "0",
      "7",
      "42",
      "ABC",
      ":",
      "\t",
      "\n",
      "\n",
      "\n",
      "\r\n",
      "\r",
      "Polldeck1.00:",
      // Text that talks about datastrings: "PD" after dots and blanks that
      // are not the marker's, and markers that differ from it in one place.
      "PD-string",
      "PDF",
      "e.g. PD",
      ". A PDF",
      "..x PD001:",
      "...xPD001:",
      ".. PD001:",
      "... pD001:",
      ". . PD001:",
  };
  constexpr std::size_t kPieces = sizeof pieces / sizeof pieces[0];
  auto pick = [&](std::size_t n) { return static_cast<std::size_t>(rng() % n); };
  std::string text;
  std::size_t count = 1 + pick(40);
  for (std::size_t i = 0; i < count; ++i) {
    std::size_t kind = pick(100);
    if (kind < 2) {
      text += '\x1a';
    } else if (kind < 4) {
      text += '\0';
    } else if (kind < 6) {
      text += std::string(1 + pick(kKept + 200), "BQ "[pick(3)]);
    } else if (kind < 16) {
      // A marker with CRs in it, which still counts once they are dropped.
      std::string marker = pick(2) ? "... PD001:" : "... Polldeck1.00:";
      for (std::size_t crs = 1 + pick(3); crs > 0; --crs)
        marker.insert(pick(marker.size() + 1), "\r");
      text += marker;
    } else {
      text += pieces[pick(kPieces)];
    }
  }
  return text;
}

void expectSame(const Expected& want, const MessageScan& got, const std::string& bytes) {
  ASSERT_TRUE(got.opened);
  EXPECT_EQ(want.found, got.found) << testing::PrintToString(bytes);
  EXPECT_EQ(want.text, got.text) << testing::PrintToString(bytes);
  EXPECT_EQ(want.found100, got.found100) << testing::PrintToString(bytes);
  EXPECT_EQ(want.text100, got.text100) << testing::PrintToString(bytes);
}

// The message cut into blocks of random sizes up to most, and each block with
// a CR cleaned in pieces of random sizes, so that markers straddle both.
MessageScan scanInBlocks(const std::string& bytes, std::mt19937& rng, std::size_t most) {
  MarkerScanner scanner;
  scanner.clean_block = 1 + rng() % 40;
  std::string_view rest(bytes);
  while (!rest.empty()) {
    std::size_t n = 1 + rng() % most;
    if (!scanner.feed(rest.substr(0, n))) break;
    rest.remove_prefix(std::min(n, rest.size()));
  }
  MessageScan scan;
  scanner.finish(scan);
  scan.opened = true;
  return scan;
}

}  // namespace

TEST(LocatorDiff, RandomMessagesInRandomBlocks) {
  std::mt19937 rng(19950805);
  for (int i = 0; i < 3000; ++i) {
    std::string bytes = randomMessage(rng);
    Expected want = model(bytes);
    for (std::size_t most : {1, 3, 20, 100, 5000})
      expectSame(want, scanInBlocks(bytes, rng, most), bytes);
    if (testing::Test::HasFailure()) return;
  }
}

// Each width of vectors the processor offers, and the plain loop, find the
// same in the same messages.
TEST(LocatorDiff, EveryVectorWidthFindsTheSame) {
  struct Width {
    explicit Width(int bytes) { MarkerScanner::vector_bytes = bytes; }
    ~Width() { MarkerScanner::vector_bytes = 0; }
  };
  for (int bytes : {1, 16, 32, 64}) {
    if (bytes > MarkerScanner::widestVectors()) continue;
    Width width(bytes);
    std::mt19937 rng(20260111);
    for (int i = 0; i < 1500; ++i) {
      std::string message = randomMessage(rng);
      Expected want = model(message);
      for (std::size_t most : {7, 200, 5000})
        expectSame(want, scanInBlocks(message, rng, most), message);
      if (testing::Test::HasFailure()) {
        ADD_FAILURE() << "with vectors of " << bytes << " bytes";
        return;
      }
    }
  }
}

TEST(LocatorDiff, RandomMessagesFromFiles) {
  std::mt19937 rng(20240314);
  ScratchDir dir;
  for (int i = 0; i < 1500; ++i) {
    std::string bytes = randomMessage(rng);
    dir.write("m.txt", bytes);
    expectSame(model(bytes), scanMessage(dir.file("m.txt")), bytes);
    if (testing::Test::HasFailure()) return;
  }
}

// Markers that straddle the places where large files are cut into blocks.
TEST(LocatorDiff, MarkersAcrossBlockEndsInLargeFiles) {
  ScratchDir dir;
  const std::size_t ends[] = {std::size_t{1} << 16, std::size_t{1} << 20, std::size_t{4} << 20};
  const std::string markers[] = {"... PD007:ABC", "... Polldeck1.00:XY", "..\r. P\rD0\r07:A\r\n"};
  for (std::size_t end : ends) {
    for (const std::string& marker : markers) {
      for (std::size_t shift : {1, 5, 9, 16, 17}) {
        std::string bytes(end - shift, 'x');
        for (std::size_t i = 100; i < bytes.size(); i += 100) bytes[i] = '\n';
        bytes[bytes.size() - 40] = '\n';
        bytes += marker;
        bytes += " tail\nmore text\n";
        dir.write("big.txt", bytes);
        expectSame(model(bytes), scanMessage(dir.file("big.txt")), bytes.substr(end - 64));
        if (testing::Test::HasFailure()) return;
      }
    }
  }
}

#ifndef _WIN32
// A file that cannot be mapped, such as a pipe, is read through a buffer; the
// datastring straddles the buffer's end.
TEST(LocatorDiff, MessageThroughAPipe) {
  ScratchDir dir;
  std::string bytes((std::size_t{1} << 20) - 4, 'x');
  bytes += "\r\n... PD007:ABC\r\n... Polldeck1.00:XY\r\n";
  std::string path = dir.file("pipe");
  ASSERT_EQ(0, mkfifo(path.c_str(), 0600));
  std::thread writer([&] { std::ofstream(path, std::ios::binary) << bytes; });
  MessageScan scan = scanMessage(path);
  writer.join();
  expectSame(model(bytes), scan, bytes.substr(bytes.size() - 64));
  EXPECT_EQ("... PD007:ABC", scan.text);
}
#endif
