#include "datastring/placement.h"

#include <cstring>
#include <vector>

#include "ascii.h"
#include "datastring/locator.h"
#include "dostext.h"

namespace {

// Where the first qualifying marker of format (0 current, 1 version 1.00)
// stands in a line of text, or npos.
std::size_t firstMarker(const std::string& line, int format) {
  std::string_view marker = format == 0 ? kMarker : kMarker100;
  for (std::size_t at = line.find(marker); at != std::string::npos;
       at = line.find(marker, at + 1)) {
    if (format == 1) return at;
    std::size_t digits = at + marker.size();
    if (digits + 3 <= line.size() && isDigit(line[digits]) && isDigit(line[digits + 1]) &&
        isDigit(line[digits + 2]))
      return at;
  }
  return std::string::npos;
}

// The last line that holds a qualifying marker of one format: where the line
// starts in the stored bytes, the line with its CRs dropped, and where the
// marker stands in that.
struct Found {
  bool found = false;
  std::size_t start = 0;
  std::string line;
  std::size_t marker = 0;
};

}  // namespace

bool putAnswersInPlace(std::string_view bytes, const Datastring& found, const std::string& answers,
                       std::string& result) {
  // The text ends at the first Ctrl-Z; what follows it is no line of it.
  std::size_t end = bytes.find(kCtrlZ);
  if (end == std::string_view::npos) end = bytes.size();
  Found last[2];
  std::string line;
  for (std::size_t start = 0; start <= end;) {
    std::size_t nl = bytes.substr(0, end).find('\n', start);
    std::size_t stop = nl == std::string_view::npos ? end : nl;
    line.clear();
    for (std::size_t i = start; i < stop; ++i)
      if (bytes[i] != kCarriageReturn) line += bytes[i];
    for (int format = 0; format < 2; ++format) {
      std::size_t marker = firstMarker(line, format);
      if (marker != std::string::npos) last[format] = {true, start, line, marker};
    }
    if (nl == std::string_view::npos) break;
    start = nl + 1;
  }
  // The choice the locator makes: the current format unless its number is
  // 000, else version 1.00.
  Datastring here;
  int format = 0;
  for (; format < 2; ++format) {
    const Found& f = last[format];
    if (f.found && datastringOfLine(format, f.line.substr(f.marker, kKeptLength), here)) break;
  }
  if (format == 2 || here.prefix != found.prefix || here.answers != found.answers) return false;
  // The stored places of the answer characters, CRs skipped.
  const Found& f = last[format];
  std::size_t first = f.marker + here.prefix.size();
  std::vector<std::size_t> places;
  std::size_t last_place = 0;
  std::size_t text_at = 0;
  for (std::size_t i = f.start; text_at < first + here.answers.size(); ++i) {
    if (bytes[i] == kCarriageReturn) continue;
    if (text_at >= first) places.push_back(i);
    last_place = i;
    ++text_at;
  }
  result.assign(bytes);
  for (std::size_t i = 0; i < places.size(); ++i) result[places[i]] = answers[i];
  if (answers.size() > places.size())
    result.insert(last_place + 1, answers, places.size(), std::string::npos);
  return true;
}
