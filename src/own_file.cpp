#include "own_file.h"

#include <string_view>

#include "ascii.h"
#include "dostext.h"
#include "exit.h"
#include "format.h"
#include "polldeck.h"
#include "safe_text.h"

namespace {

// Enough for the banner, and for an error copy's first line that names a
// path as long as a system allows.
constexpr std::size_t kLookedAt = 8192;

// An error copy of a file that could not be opened: "Can't open \"...\"...".
bool isCantOpenLine(std::string_view line) {
  constexpr std::string_view kStart = "Can't open \"";
  constexpr std::string_view kEnd = "\"...";
  return line.size() >= kStart.size() + kEnd.size() && startsWith(line, kStart) &&
         line.substr(line.size() - kEnd.size()) == kEnd;
}

bool beginsAsPolldecksOwn(std::string_view text) {
  // POLL's results quoted for a reply begin with the banner quoted.
  static const std::string quoted_banner = quoted(PD_SIGN);
  if (startsWith(text, PD_SIGN) || startsWith(text, quoted_banner)) return true;
  std::size_t end = text.find('\n');
  if (end == std::string_view::npos) return false;
  std::string_view line = text.substr(0, end + 1);
  for (const char* own : {kProductBannerLine, kHtmlResultsFirstLine, kCsvResultsFirstLine})
    if (line == own) return true;
  line.remove_suffix(1);
  return line == kNotFoundMessage || isCantOpenLine(line);
}

}  // namespace

bool mayWriteOver(const std::string& path) {
  if (!fileHasBytes(path)) return true;
  std::string text;
  return dosTextStart(path, kLookedAt, text) && beginsAsPolldecksOwn(text);
}

void refuseAForeignFile(const std::string& path, const std::string& message) {
  if (mayWriteOver(path)) return;
  printErrorLine(message);
  cleanExit(1);
}

std::string notPolldecksFileMessage(const std::string& path, const char* mode) {
  return format("\"%s\" is not a file Polldeck wrote; %s will not write over it...",
                safeText(path).c_str(), mode);
}
