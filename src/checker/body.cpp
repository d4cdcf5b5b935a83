// The body of a questionnaire as Polldeck indexes it: the header's counts
// against what the text holds, an '@' where it does harm, and each question
// with its answers.
#include <climits>
#include <cstdint>
#include <string_view>

#include "checker/checks.h"
#include "format.h"
#include "questionnaire/layout.h"
#include "questionnaire/questionnaire.h"

namespace {

// Answer 64 and later are written as characters that READ takes for tampering.
constexpr int kMostAnswers = 63;

bool isBlank(std::string_view text) {
  return text.find_first_not_of(" \t\n") == std::string::npos;
}

// What the body holds: the text indexed without the header's limits.
struct Body {
  std::string scanned;                 // the text with the loader's terminators
  std::vector<std::size_t> questions;  // where each '@' would start a question text
  std::vector<std::size_t> entries;    // every line-index entry
  std::size_t question_count = 0;      // questions the body holds
  std::size_t slot_count = 0;          // line-index slots the body fills
};

const char* textAt(const Body& body, std::size_t at) {
  return at < body.scanned.size() ? body.scanned.c_str() + at : "";
}

// The last '@' only closes the last question's answers when nothing but blank
// lines follows it; then it opens no question and its line is the last slot.
Body indexBody(const std::string& text) {
  Body body;
  body.scanned = text;
  body.scanned.push_back('\0');
  indexQuestionnaire(body.scanned, text.size(), SIZE_MAX, SIZE_MAX, body.questions, body.entries);
  std::size_t last = body.questions.empty() ? 0 : body.questions.back();
  bool closing = !body.questions.empty() &&
                 (last >= text.size() || isBlank(std::string_view(text).substr(last)));
  body.question_count = body.questions.size() - (closing ? 1 : 0);
  for (std::size_t k = 0; k < body.entries.size(); ++k) {
    if (closing ? body.entries[k] <= last - 2 : !isBlank(textAt(body, body.entries[k])))
      body.slot_count = k + 1;
  }
  return body;
}

// Where the author's line for a question starts: its text, or its '@' when the
// text is past the end.
std::size_t questionLine(const std::string& text, const LineMap& lines, std::size_t at) {
  return lines.lineOf(at < text.size() ? at : at - 2);
}

std::string splitMessage(const Body& body, const LineMap& lines, std::size_t line, std::size_t j) {
  std::size_t at = body.questions[j] - 2;
  std::size_t start = body.scanned.rfind('\0', at);
  start = start == std::string::npos ? 0 : start + 1;
  std::string message = "the '@' in " + shown(lines.lineText(line)) +
                        " starts a question: Polldeck reads " + shown(textAt(body, start));
  if (j < body.question_count)
    message += ", and " + shown(textAt(body, body.questions[j])) + " becomes question " +
               std::to_string(j + 1);
  return message;
}

// An '@' belongs at the start of a line, or once in the header after the counts.
// The character after it is dropped, so it should be the newline or a blank.
// Returns true when an '@' stands anywhere else.
bool checkMarkers(const std::string& text, const LineMap& lines, const Body& body,
                  int header_questions, Findings& findings) {
  bool header_marker = false;
  bool stray = false;
  for (std::size_t j = 0; j < body.questions.size(); ++j) {
    std::size_t at = body.questions[j] - 2;
    std::size_t line = lines.lineOf(at);
    std::size_t column = at - lines.startOf(line);
    bool proper = line == 1 ? !header_marker && column >= kHeaderLength : column == 0;
    if (line == 1 && proper) header_marker = true;
    char dropped = at + 1 < text.size() ? text[at + 1] : '\n';
    if (!proper) {
      findings.push_back({line, splitMessage(body, lines, line, j)});
      stray = true;
    } else if (dropped != '\n' && dropped != ' ' && dropped != '\t' && dropped != '\0') {
      std::string message =
          "the " + shown(std::string_view(&dropped, 1)) + " right after the \"@\" is dropped";
      if (j < body.question_count)
        message += format(", so question %d reads ", static_cast<int>(j + 1)) +
                   shown(textAt(body, body.questions[j]));
      findings.push_back({line, message});
    }
  }
  if (!header_marker && (header_questions > 0 || body.question_count > 0))
    findings.push_back(
        {1, "the header line has no \"@\" after its counts to open the first question"});
  return stray;
}

// The questionnaire as the loader would have indexed it from a header with
// the right counts: the body's own indexes.
Questionnaire rightlyCounted(Body& body) {
  Questionnaire cfg;
  cfg.text = std::move(body.scanned);
  cfg.question_index.assign(
      body.questions.begin(),
      body.questions.begin() + static_cast<std::ptrdiff_t>(body.question_count));
  cfg.line_index.assign(body.entries.begin(),
                        body.entries.begin() + static_cast<std::ptrdiff_t>(body.slot_count));
  cfg.questions = static_cast<int>(body.question_count < INT_MAX ? body.question_count : INT_MAX);
  cfg.slots = static_cast<int>(body.slot_count < INT_MAX ? body.slot_count : INT_MAX);
  return cfg;
}

// How the questions came out, for the findings that depend on all of them.
struct Shape {
  bool stray = false;         // an '@' read as text where a marker was meant
  bool closed = true;         // the last question's answers end with "@"
  std::size_t open_line = 0;  // where the last question's answers end otherwise
};

// Question q's text; returns how the findings name the question.
std::string checkQuestionText(const Questionnaire& cfg, int q, std::size_t line,
                              const LineMap& lines, Shape& shape, Findings& findings) {
  std::string_view question = questionText(cfg, q);
  std::string name = format("question %d", q + 1);
  if (isBlank(question)) {
    bool empty_line = lines.lineText(line).empty();
    findings.push_back(
        {line,
         name + " has an empty text" +
             (empty_line ? ": an empty line right after an \"@\" is taken for the question" : "")});
    return name;
  }
  if (question[0] == '@') {
    findings.push_back({line,
                        "this \"@\" comes right after another \"@\" and is read as text, not as "
                        "a marker: " +
                            name + " reads " + shown(question)});
    shape.stray = true;
  }
  return name + " (" + shown(question) + ")";
}

// The answers of question q, in the group that starts at entry group.
void checkAnswers(const Questionnaire& cfg, int q, std::size_t group, std::size_t line,
                  const std::string& name, const LineMap& lines, Shape& shape, Findings& findings) {
  int count = answerCount(cfg, group);
  if (count == 0) findings.push_back({line, name + " has no answers; MAKE would ask it forever"});
  if (count > kMostAnswers)
    findings.push_back({line, name + format(" has %d answers, but only %d can be read back: READ "
                                            "takes answer %d or later for tampering",
                                            count, kMostAnswers, kMostAnswers + 1)});
  for (int n = 0; n < count; ++n) {
    std::size_t k = group + static_cast<std::size_t>(n);
    if (isBlank(entryText(cfg, k)))
      findings.push_back({lines.lineOf(cfg.line_index[k]),
                          format("answer %d of question %d is empty", n + 1, q + 1)});
  }
  std::size_t end = group + static_cast<std::size_t>(count);
  shape.closed = end < cfg.line_index.size();
  shape.open_line = count > 0 ? lines.lineOf(cfg.line_index[end - 1]) : line;
}

// Each question as MAKE and READ see it.
Shape checkQuestions(const Questionnaire& cfg, const std::string& text, const LineMap& lines,
                     Findings& findings) {
  Shape shape;
  std::size_t group = 0;
  for (int q = 0; q < cfg.questions; ++q) {
    std::size_t line = questionLine(text, lines, cfg.question_index[static_cast<std::size_t>(q)]);
    std::string name = checkQuestionText(cfg, q, line, lines, shape, findings);
    checkAnswers(cfg, q, group, line, name, lines, shape, findings);
    group = nextAnswerGroup(cfg, group);
  }
  if (group < cfg.line_index.size())
    findings.push_back({lines.lineOf(cfg.line_index[group]),
                        "from this line on, the text belongs to no question: Polldeck never "
                        "shows it"});
  return shape;
}

std::string countMismatch(const char* what, int header, int digits, const char* columns,
                          std::size_t right, const std::string& holds) {
  std::string message = format("the %s is %0*d, but ", what, digits, header) + holds;
  std::size_t most = digits == 3 ? 999 : 9999;
  if (right > most) return message + ", more than the header can count";
  return message +
         format(": columns %s should read %0*d", columns, digits, static_cast<int>(right));
}

}  // namespace

void checkBody(const std::string& text, const LineMap& lines, const Questionnaire& loaded,
               Findings& findings) {
  int header_questions = loaded.questions;
  int header_slots = loaded.slots;
  Body body = indexBody(text);
  bool stray = checkMarkers(text, lines, body, header_questions, findings);
  std::size_t question_count = body.question_count;
  std::size_t slot_count = body.slot_count;
  Shape shape = checkQuestions(rightlyCounted(body), text, lines, findings);
  // A stray '@' makes questions of its own; how they end and count is no
  // advice for the questionnaire the author meant.
  if (stray || shape.stray) return;
  if (!shape.closed)
    findings.push_back({shape.open_line,
                        "the last question's answers are not closed by a line holding only \"@\""});
  if (static_cast<std::size_t>(header_questions) != question_count)
    findings.push_back(
        {1, countMismatch("question count", header_questions, 3, "6-8", question_count,
                          "the body holds " + counted(question_count, "question"))});
  // A missing final "@" is to be added, and counted.
  std::size_t slots = slot_count + (shape.closed ? 0 : 1);
  if (static_cast<std::size_t>(header_slots) != slots)
    findings.push_back(
        {1, countMismatch("answer line count", header_slots, 4, "10-13", slots,
                          std::string(shape.closed ? "" : "with the missing final \"@\" ") +
                              "the body holds " + counted(slots, "answer and \"@\" line"))});
}
