// How far a long POLL has come, shown on a terminal while it reads: one line
// on the error console, drawn over and over, and cleared at the end. Pipes
// and files never see it.
#pragma once

#include <chrono>
#include <cstddef>
#include <iosfwd>
#include <string>

#include "messages/sink.h"

// The line for so_far, with the totals where they are known (-1 where not):
// "POLL: 3 of 10 files, 1.2 of 4.0 GiB, 812 messages".
std::string progressLine(const ReadSoFar& so_far, long long files_total,
                         long long bytes_total);

struct Progress {
  using Clock = std::chrono::steady_clock;
  // Nothing shows before a reading has taken this long, nor more often.
  static constexpr Clock::duration kFirstAfter = std::chrono::seconds(1);
  static constexpr Clock::duration kEvery = std::chrono::milliseconds(250);

  // Shows the line for so_far on out when it is due at now.
  void show(const ReadSoFar& so_far, Clock::time_point now);
  // Takes the line off the screen again, if it was shown.
  void clear();

  std::ostream* out = nullptr;  // null: nothing is shown
  Clock::time_point started;
  long long files_total = -1;
  long long bytes_total = -1;
  Clock::time_point drawn;  // when the line was drawn last
  std::size_t width = 0;    // its length then; 0 while none is shown
};
