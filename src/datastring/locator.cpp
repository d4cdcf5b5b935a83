#include "datastring/locator.h"

#include <cstring>
#include <string_view>
#include <vector>

#include "command.h"
#include "datastring/datastring.h"
#include "dostext.h"
#include "format.h"
#include "polldeck.h"
#include "questionnaire/questionnaire.h"

namespace {

// How much of a line is kept from its marker on. Far more than any answer
// string a questionnaire can hold, and bounded however long the line is.
constexpr std::size_t kKeep = 4096;

// A marker that ends a piece of a line may still be completed by the next
// piece; the longest such unfinished marker has this many characters.
constexpr std::size_t kCarry = kMarker100.size() - 1;

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// One format's search state.
struct Search {
  Search(std::string_view m, std::size_t d) : marker(m), digits(d) {}
  std::string_view marker;
  std::size_t digits;  // decimal digits that must follow the marker
  bool in_line = false;
  std::string line_text;
  bool found = false;
  std::string text;
};

// Finds the first marker in window that is followed by its digits. A marker
// whose digits have not arrived yet is not found now; the carry brings it into
// the next window, where its digits follow.
std::size_t findQualifying(std::string_view window, const Search& s) {
  std::size_t at = window.find(s.marker);
  while (at != std::string_view::npos) {
    std::size_t need = at + s.marker.size() + s.digits;
    if (need > window.size()) return std::string_view::npos;
    bool digits = true;
    for (std::size_t i = at + s.marker.size(); i < need; ++i) digits = digits && isDigit(window[i]);
    if (digits) return at;
    at = window.find(s.marker, at + 1);
  }
  return std::string_view::npos;
}

struct Scanner {
  Search searches[2] = {Search(kMarker, 3), Search(kMarker100, 0)};
  std::string carry;  // the last characters of the current line seen so far
  std::string window;

  // Takes the next piece of the current line.
  void feed(std::string_view piece, bool line_ends) {
    window.assign(carry);
    window.append(piece);
    for (Search& s : searches) {
      if (s.in_line) {
        if (s.line_text.size() < kKeep)
          s.line_text.append(piece.substr(0, kKeep - s.line_text.size()));
        continue;
      }
      std::size_t at = findQualifying(window, s);
      if (at != std::string_view::npos) {
        s.in_line = true;
        s.line_text.assign(std::string_view(window).substr(at, kKeep));
      }
    }
    if (line_ends) {
      endLine();
    } else {
      std::size_t keep = window.size() < kCarry ? window.size() : kCarry;
      carry.assign(window, window.size() - keep, keep);
    }
  }

  void endLine() {
    for (Search& s : searches) {
      if (s.in_line) {
        s.found = true;
        s.text.swap(s.line_text);
      }
      s.in_line = false;
      s.line_text.clear();
    }
    carry.clear();
  }
};

// Splits a remembered text into PREFIX and amem. The text is a terminated
// string, so a NUL ends it; the answers end at the first blank or tab.
void takeDatastring(std::string text, std::size_t prefix_length) {
  std::size_t nul = text.find('\0');
  if (nul != std::string::npos) text.resize(nul);
  PREFIX = text.substr(0, prefix_length);
  amem.clear();
  for (std::size_t i = prefix_length; i < text.size() && !endsAnswers(text[i]); ++i)
    amem.push_back(text[i]);
}

[[noreturn]] void failToOpen(const std::string& path) {
  std::string message = format("Can't open \"%s\"...\n", path.c_str());
  printErrorLine(message);
  writeError(message);
  cleanExit(1);
}

std::string useCurrent(const MessageScan& scan) {
  if (!scan.found) return "000";
  takeDatastring(scan.text, kPrefixLength);
  return scan.text.substr(kMarker.size(), 3);
}

std::string use100(const MessageScan& scan) {
  if (!scan.found100) {
    const char* message = "No Polldeck datastring was found!";
    printErrorLine(message);
    writeError(std::string(message) + "\n");
    cleanExit(1);
  }
  takeDatastring(scan.text100, kPrefix100Length);
  return kNumber100;
}

}  // namespace

MessageScan scanMessage(const std::string& path) {
  MessageScan scan;
  DosInput in;
  if (!in.open(path)) return scan;
  Scanner scanner;
  std::vector<char> block(1 << 16);
  bool line_open = false;
  while (std::size_t n = in.read(block.data(), block.size())) {
    std::string_view rest(block.data(), n);
    while (!rest.empty()) {
      std::size_t nl = rest.find('\n');
      bool ends = nl != std::string_view::npos;
      scanner.feed(rest.substr(0, nl), ends);
      line_open = !ends;
      rest.remove_prefix(ends ? nl + 1 : rest.size());
    }
  }
  if (in.failed()) return scan;
  if (line_open) scanner.feed({}, true);
  scan.opened = true;
  scan.found = scanner.searches[0].found;
  scan.text = std::move(scanner.searches[0].text);
  scan.found100 = scanner.searches[1].found;
  scan.text100 = std::move(scanner.searches[1].text);
  return scan;
}

std::string findPDString(const std::string& path) {
  MessageScan scan = scanMessage(path);
  if (!scan.opened) failToOpen(path);
  return useCurrent(scan);
}

std::string findPD100String(const std::string& path) {
  MessageScan scan = scanMessage(path);
  if (!scan.opened) failToOpen(path);
  return use100(scan);
}

void loadDatastring(const std::string& message_path, const std::string& folder) {
  MessageScan scan = scanMessage(message_path);
  if (!scan.opened) failToOpen(message_path);
  std::string number = useCurrent(scan);
  if (number == "000") number = use100(scan);
  readCFG(folder + "PD" + number + ".cfg");
}
