// How the file was written, byte by byte: things Polldeck's reading quietly
// drops or stops at.
#include <algorithm>
#include <string_view>
#include <vector>

#include "charset.h"
#include "checker/checks.h"
#include "dostext.h"
#include "format.h"
#include "questionnaire/layout.h"
#include "safe_text.h"

namespace {

// True when nothing but line ends and further Ctrl-Z follow; an editor may
// leave those after the end mark.
bool onlyEndMarks(std::string_view rest) {
  return rest.find_first_not_of("\r\n\x1a") == std::string_view::npos;
}

std::string withoutCR(std::string_view text) {
  std::string plain;
  for (char c : text)
    if (c != '\r') plain += c;
  return plain;
}

// path as one word for a POSIX shell.
std::string shellWord(const std::string& path) {
  if (!path.empty() && path.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"
                                              "0123456789_./+,:=%@-") == std::string::npos)
    return path;
  std::string quoted = "'";
  for (char c : path) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

// Where the converted copy of path goes: PD042.cfg becomes PD042.utf8.cfg.
std::string convertedName(const std::string& path) {
  const std::string ending = ".cfg";
  if (path.size() > ending.size() &&
      path.compare(path.size() - ending.size(), ending.size(), ending) == 0)
    return path.substr(0, path.size() - ending.size()) + ".utf8" + ending;
  return path + ".utf8";
}

// What the author is told about the control character at column.
std::string controlFinding(std::string_view control, std::size_t column) {
  std::string where = "column " + std::to_string(column) + " holds ";
  if (control == "\t")
    return where + "a tab: Polldeck shows it as \"?\" on the console; use blanks";
  std::string name;
  for (char c : control) name += format("\\x%02x", static_cast<unsigned char>(c));
  return where + "the control character " + name +
         ", which a terminal may obey: Polldeck shows it as \"?\" on the console, and report "
         "files keep it";
}

}  // namespace

void checkBytes(const std::string& bytes, Findings& findings) {
  std::size_t end = bytes.find(kCtrlZ);
  if (end == std::string::npos) end = bytes.size();
  std::size_t line = 1;
  std::size_t line_start = 0;
  bool cr_told = false;
  bool nul_told = false;
  std::size_t crlf = 0;
  std::vector<std::size_t> lf_only;
  for (std::size_t i = 0; i < end; ++i) {
    char c = bytes[i];
    if (c == '\n') {
      if (i > 0 && bytes[i - 1] == '\r')
        ++crlf;
      else
        lf_only.push_back(line);
      ++line;
      line_start = i + 1;
      cr_told = nul_told = false;
    } else if (c == '\r') {
      // A run of CRs counts as one; it is harmless when an LF ends it.
      std::size_t next = std::min(bytes.find_first_not_of('\r', i), end);
      if (next < end && bytes[next] != '\n' && !cr_told) {
        findings.push_back({line,
                            "a CR without LF: Polldeck drops it, so the text on both sides of it "
                            "reads as one line"});
        cr_told = true;
      }
      i = next - 1;
    } else if (c == '\0' && !nul_told) {
      std::string before = withoutCR(std::string_view(bytes).substr(line_start, i - line_start));
      findings.push_back(
          {line, "a NUL byte cuts this line short: Polldeck reads only " + shown(before)});
      nul_told = true;
    }
  }
  if (crlf > 0 && crlf >= lf_only.size())
    for (std::size_t at : lf_only)
      findings.push_back(
          {at, "this line ends in LF only, where the rest of the file uses CR LF", true});
  if (end < bytes.size() && !onlyEndMarks(std::string_view(bytes).substr(end + 1)))
    findings.push_back({line, "a Ctrl-Z ends the text here: Polldeck ignores the " +
                                  counted(bytes.size() - end - 1, "byte") + " after it"});
}

void checkControls(const std::string& bytes, Findings& findings) {
  std::string_view text = std::string_view(bytes).substr(0, bytes.find(kCtrlZ));
  std::size_t line = 1;
  for (std::size_t start = 0; start < text.size(); ++line) {
    std::size_t end = std::min(text.find('\n', start), text.size());
    std::string_view row = text.substr(start, end - start);
    // A line in a DOS code page has a character in every byte; C2 80 there
    // is two letters, not a C1 control.
    bool utf8 = utf8ErrorAt(row) == std::string_view::npos;
    // The header's own columns are judged by the header's check.
    std::size_t i = line == 1 ? std::min(kHeaderLength, row.size()) : 0;
    for (std::size_t column = i + 1; i < row.size(); ++column) {
      std::size_t control = controlLengthAt(row, i);
      if ((control == 1 && row[i] != '\r' && row[i] != '\0') || (control == 2 && utf8))
        findings.push_back({line, controlFinding(row.substr(i, control), column)});
      // The header's columns may end inside a UTF-8 character.
      std::size_t length = utf8 ? utf8LengthAt(row, i) : 1;
      i += length > 0 ? length : 1;
    }
    start = end + 1;
  }
}

void checkCharacterSet(const std::string& bytes, const std::string& path,
                       const std::string& charset, Findings& findings) {
  std::string_view text = std::string_view(bytes).substr(0, bytes.find(kCtrlZ));
  std::size_t at = utf8ErrorAt(text);
  if (at == std::string_view::npos) return;
  std::size_t line =
      1 + static_cast<std::size_t>(std::count(text.begin(), text.begin() + at, '\n'));
  std::string from = sourceCharset(charset);
  findings.push_back({line,
                      "this is the first line that is not valid UTF-8: on a UTF-8 terminal "
                      "Polldeck shows the text converted from " +
                          from + "; to convert the file, run iconv -f " + from + " -t UTF-8 " +
                          shellWord(path) + " > " + shellWord(convertedName(path)) +
                          " and use that file in this one's place",
                      true});
}
