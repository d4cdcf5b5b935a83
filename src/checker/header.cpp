// The header line and the file name: what MAKE, READ and EDIT need to find
// and load the questionnaire at all.
#include <string_view>

#include "checker/checks.h"
#include "format.h"
#include "paths.h"
#include "questionnaire/layout.h"

namespace {

// A sound header, as authors see it.
constexpr const char* kExample = "\"/001/002/0006@\"";

bool isDigits(std::string_view text) {
  for (char c : text)
    if (c < '0' || c > '9') return false;
  // An empty field has no wrong character to stop the loop, yet it is no number.
  return !text.empty();
}

std::string_view firstLine(const std::string& text) {
  return std::string_view(text).substr(0, text.find('\n'));
}

// The questionnaire number from the header, or "" when it is not three digits.
std::string headerNumber(const std::string& text) {
  std::string_view line = firstLine(text);
  // The length is tested first, because substr throws when it starts past the end and returns
  // fewer characters when the line stops inside the number.
  if (line.size() < kNumberAt + kNumberDigits || !isDigits(line.substr(kNumberAt, kNumberDigits)))
    return "";
  return std::string(line.substr(kNumberAt, kNumberDigits));
}

// The file's own name, the part of path after its folders.
std::string fileName(const std::string& path) {
  // Walks back from the end to the last separator. A path without one is returned whole, and one
  // that ends in a separator gives an empty name.
  std::size_t at = path.size();
  while (at > 0 && !isPathSeparator(path[at - 1])) --at;
  return path.substr(at);
}

void add(Findings& findings, std::string text) { findings.push_back({1, std::move(text)}); }

// The offset at counts from 0 and must lie inside line, which checkHeader's length test ensures;
// the message counts columns from 1.
void checkSlash(std::string_view line, std::size_t at, Findings& findings) {
  if (line[at] != '/')
    add(findings, format("column %d of the header must be \"/\", not %s", static_cast<int>(at + 1),
                         shown(line.substr(at, 1)).c_str()));
}

void checkCount(std::string_view line, std::size_t at, std::size_t digits, const char* what,
                Findings& findings) {
  std::string_view count = line.substr(at, digits);
  if (!isDigits(count))
    add(findings, format("the %s in columns %d-%d must be %s digits, not %s", what,
                         static_cast<int>(at + 1), static_cast<int>(at + digits),
                         digits == 3 ? "three" : "four", shown(count).c_str()));
}

}  // namespace

void checkHeader(const std::string& text, bool loaded, Findings& findings) {
  std::string_view line = firstLine(text);
  if (text.empty()) {
    add(findings,
        std::string("the file is empty; a questionnaire starts with a header such as ") + kExample);
    return;
  }
  // Earlier checks may have added problems to the same findings, so only a rise above this count
  // shows that the slash and count checks found something.
  std::size_t before = findings.problems;
  if (line.size() < kHeaderLength) {
    add(findings, "the header " + shown(line) +
                      " is too short: it needs 13 characters, such as \"/001/002/0006\", before "
                      "the first question's \"@\"");
    return;
  }
  checkSlash(line, kFirstSlashAt, findings);
  checkSlash(line, kSecondSlashAt, findings);
  checkCount(line, kQuestionsAt, kQuestionDigits, "question count", findings);
  checkCount(line, kSlotsAt, kSlotDigits, "answer line count", findings);
  // The general message is for a rejection that none of the checks above explains. The number is
  // checked after this, so a complaint about it does not hold the message back.
  if (!loaded && findings.problems == before) add(findings, "Polldeck rejects this header");
  std::string_view number = line.substr(kNumberAt, kNumberDigits);
  if (!isDigits(number))
    add(findings, "the questionnaire number in columns 2-4 must be three digits, not " +
                      shown(number) + ": READ finds no datastring made with it");
  else if (number == "000")
    add(findings,
        "the questionnaire number 000 cannot be used: READ takes \"... PD000\" for no datastring");
}

void checkFileName(const std::string& path, const std::string& text, Findings& findings) {
  std::string name = fileName(path);
  std::string number = headerNumber(text);
  // For PD042.cfg this is "042". The name is then rebuilt from those digits and compared whole,
  // which tests the prefix and the ending too; PD42.cfg gives "42." and fails as not all digits.
  // The size test keeps substr from starting past the end of a very short name.
  std::string digits = name.size() > 2 ? name.substr(2, kNumberDigits) : "";
  bool sound =
      digits.size() == kNumberDigits && isDigits(digits) && name == questionnaireFileName(digits);
  if (!sound) {
    // A name can be proposed only when the header itself holds a three-digit number.
    std::string advice =
        number.empty() ? "" : ": this one should be " + questionnaireFileName(number);
    add(findings, "the file name " + shown(name) +
                      " is not of the form PD<three digits>.cfg that READ looks for" + advice);
  } else if (!number.empty() && name != questionnaireFileName(number)) {
    add(findings, "the file name " + shown(name) + " disagrees with the header's number " + number +
                      ": MAKE writes \"... PD" + number + ":\" strings, and READ reads them with " +
                      questionnaireFileName(number));
  }
}
