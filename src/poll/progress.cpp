/*
 * Builds a one-line account of the reading and redraws it in place with a carriage return. show
 * decides whether a line is due and remembers its width and time; clear uses that width to blank
 * it, so other console output should come after clear.
 */
#include "poll/progress.h"

#include <ostream>

#include "format.h"

namespace {

// The unit a number of bytes reads best in, and its size.
struct Unit {
  const char* name;
  double size;
};

Unit unitFor(unsigned long long bytes) {
  const Unit units[] = {{"TiB", 1099511627776.0}, {"GiB", 1073741824.0}, {"MiB", 1048576.0},
                        {"KiB", 1024.0}};
  // Largest unit first, so the first that fits wins: 1536 bytes give KiB and read as "1.5".
  for (const Unit& unit : units)
    if (static_cast<double>(bytes) >= unit.size) return unit;
  return {"bytes", 1.0};
}

std::string amount(unsigned long long bytes, const Unit& unit) {
  if (unit.size == 1.0) return std::to_string(bytes);
  return format("%.1f", static_cast<double>(bytes) / unit.size);
}

}  // namespace

std::string progressLine(const ReadSoFar& so_far, long long files_total, long long bytes_total) {
  std::string line = "POLL: " + std::to_string(so_far.files);
  if (files_total >= 0) line += " of " + std::to_string(files_total);
  line += so_far.files == 1 && files_total < 0 ? " file, " : " files, ";
  if (bytes_total >= 0) {
    // The total picks the unit for both amounts, so that early on a 4 GiB reading shows "0.0 of
    // 4.0 GiB".
    Unit unit = unitFor(static_cast<unsigned long long>(bytes_total));
    line += amount(so_far.bytes, unit) + " of " +
            amount(static_cast<unsigned long long>(bytes_total), unit) + " " + unit.name;
  } else {
    Unit unit = unitFor(so_far.bytes);
    line += amount(so_far.bytes, unit) + " " + unit.name;
  }
  return line + ", " + std::to_string(so_far.messages) +
         (so_far.messages == 1 ? " message" : " messages");
}

void Progress::show(const ReadSoFar& so_far, Clock::time_point now) {
  // drawn counts only while a line is shown; after clear the next line need not wait for kEvery.
  if (!out || now - started < kFirstAfter || (width > 0 && now - drawn < kEvery)) return;
  std::string line = progressLine(so_far, files_total, bytes_total);
  std::size_t drawn_width = line.size();
  // A shorter line than the last one leaves none of that one's end behind.
  if (line.size() < width) line.append(width - line.size(), ' ');
  *out << '\r' << line << std::flush;
  // The length without the padding: after 50 columns, a line of 45 writes five blanks but leaves
  // 45 to cover.
  width = drawn_width;
  drawn = now;
}

void Progress::clear() {
  if (!out || width == 0) return;
  *out << '\r' << std::string(width, ' ') << '\r' << std::flush;
  width = 0;
}
