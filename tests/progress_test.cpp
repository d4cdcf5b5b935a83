// POLL's progress line on a terminal: what it says, and when it is drawn.
#include <gtest/gtest.h>

#include <sstream>

#include "poll/progress.h"

// Checks the text progressLine builds from counts and totals, and the moments at which a Progress
// writes such text to its stream. The second test sets the stream and start time by hand and
// passes each moment in, so nothing sleeps. A total of -1 drops the "of" part; a known byte total
// sets the unit for both sizes, so 5000 bytes reads as 0.0 of 700.0 MiB.
TEST(Progress, TheLineSaysWhatIsDoneOfWhatIsKnown) {
  struct Case {
    ReadSoFar so_far;
    long long files_total;
    long long bytes_total;
    const char* line;
  } cases[] = {
      {{3, 1288490188, 812}, 10, 4294967296LL, "POLL: 3 of 10 files, 1.2 of 4.0 GiB, 812 messages"},
      {{1, 5000, 1}, 1, 734003200, "POLL: 1 of 1 files, 0.0 of 700.0 MiB, 1 message"},
      {{1, 700, 1}, -1, -1, "POLL: 1 file, 700 bytes, 1 message"},
      {{43120, 327155712, 43120}, -1, -1, "POLL: 43120 files, 312.0 MiB, 43120 messages"},
      {{2, 1536, 0}, 2, -1, "POLL: 2 of 2 files, 1.5 KiB, 0 messages"},
      {{0, 0, 0}, -1, -1, "POLL: 0 files, 0 bytes, 0 messages"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(c.line, progressLine(c.so_far, c.files_total, c.bytes_total)) << c.line;
}

TEST(Progress, DrawnAfterASecondAtMostFourTimesASecondAndClearedAtTheEnd) {
  using std::chrono::milliseconds;
  std::ostringstream screen;
  Progress progress;
  progress.out = &screen;
  Progress::Clock::time_point start{};
  progress.started = start;
  ReadSoFar so_far{1, 100, 1};
  progress.show(so_far, start + milliseconds(999));
  EXPECT_EQ("", screen.str());
  progress.show(so_far, start + milliseconds(1000));
  EXPECT_EQ("\rPOLL: 1 file, 100 bytes, 1 message", screen.str());
  so_far = {12, 2048, 12};
  // Only 249 ms after the last drawing, so the new counts wait for 1250.
  progress.show(so_far, start + milliseconds(1249));
  EXPECT_EQ("\rPOLL: 1 file, 100 bytes, 1 message", screen.str());
  progress.show(so_far, start + milliseconds(1250));
  EXPECT_EQ(
      "\rPOLL: 1 file, 100 bytes, 1 message"
      "\rPOLL: 12 files, 2.0 KiB, 12 messages",
      screen.str());
  // A shorter line covers the end of the longer one before it.
  screen.str("");
  // The line before had 36 characters and this one has 34, hence two trailing blanks.
  progress.show({13, 2, 1}, start + milliseconds(1500));
  EXPECT_EQ("\rPOLL: 13 files, 2 bytes, 1 message  ", screen.str());
  screen.str("");
  progress.clear();
  EXPECT_EQ("\r" + std::string(34, ' ') + "\r", screen.str());
  screen.str("");
  // Nothing is left to wipe, so a second clear writes nothing.
  progress.clear();
  EXPECT_EQ("", screen.str());
}
