#include "datastring/marks.h"

#include <algorithm>
#include <string>

#include "datastring/locator.h"

namespace {

// A browser counts a string's length in UTF-16 code units: one for each
// character, two for one beyond U+FFFF (a four-byte sequence in UTF-8).
std::size_t utf16Length(std::string_view utf8) {
  std::size_t units = 0;
  for (char c : utf8) {
    auto byte = static_cast<unsigned char>(c);
    if ((byte & 0xC0) != 0x80) ++units;
    if (byte >= 0xF0) ++units;
  }
  return units;
}

bool quotes(std::string_view line) {
  std::size_t at = line.find_first_not_of(" \t");
  return at != std::string_view::npos && line[at] == '>';
}

// Where the chosen datastring starts in line: the scan keeps the line from its
// marker on, so normally it is the line's end; a line cut at the kept length
// is searched for it instead.
std::size_t startOf(std::string_view line, const std::string& kept, const Datastring& datastring) {
  if (kept.size() <= line.size() && line.substr(line.size() - kept.size()) == kept)
    return line.size() - kept.size();
  std::size_t at = line.find(datastring.prefix + datastring.answers);
  return at == std::string_view::npos ? 0 : at;
}

// Both markers start so: a line without it holds no datastring. A CR may
// stand inside a marker (it is dropped before the search), so a text with CRs
// has each of its lines searched.
constexpr std::string_view kMarkersStart = "... P";
static_assert(kMarker.substr(0, 5) == kMarkersStart && kMarker100.substr(0, 5) == kMarkersStart);

void markLine(std::string_view line, std::size_t line_number, std::vector<Mark>& marks) {
  MessageScan scan = scanText(line);
  Mark mark;
  if (!chooseDatastring(scan, mark.datastring)) return;
  // The chosen format's text starts with the datastring's prefix.
  bool current = scan.found &&
                 scan.text.compare(0, mark.datastring.prefix.size(), mark.datastring.prefix) == 0;
  const std::string& kept = current ? scan.text : scan.text100;
  std::size_t at = startOf(line, kept, mark.datastring);
  mark.line = line_number;
  mark.column = utf16Length(line.substr(0, at));
  mark.length =
      utf16Length(line.substr(at, mark.datastring.prefix.size() + mark.datastring.answers.size()));
  mark.quoted = quotes(line);
  marks.push_back(std::move(mark));
}

}  // namespace

std::vector<Mark> findMarks(std::string_view text) {
  std::vector<Mark> marks;
  bool every_line = text.find('\r') != std::string_view::npos;
  std::size_t line_number = 0;
  std::size_t counted = 0;  // lines are counted up to here
  for (std::size_t from = 0; from <= text.size();) {
    std::size_t hit = every_line ? from : text.find(kMarkersStart, from);
    if (hit == std::string_view::npos) break;
    std::size_t before = hit == 0 ? std::string_view::npos : text.rfind('\n', hit - 1);
    std::size_t start = before == std::string_view::npos ? 0 : before + 1;
    std::size_t end = text.find('\n', hit);
    if (end == std::string_view::npos) end = text.size();
    line_number += static_cast<std::size_t>(
        std::count(text.begin() + static_cast<std::ptrdiff_t>(counted),
                   text.begin() + static_cast<std::ptrdiff_t>(start), '\n'));
    counted = start;
    markLine(text.substr(start, end - start), line_number, marks);
    from = end + 1;
  }
  return marks;
}
