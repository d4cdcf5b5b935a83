#include "questionnaire/questionnaire.h"

#include <cstring>
#include <filesystem>
#include <new>
#include <ostream>

#include "command.h"
#include "dostext.h"
#include "format.h"
#include "polldeck.h"

namespace {

// The header: questionnaire number at 1-3, '/' at 4, question count at 5-7,
// '/' at 8, line-index slot count at 9-12.
constexpr std::size_t kHeaderLength = 13;

bool isDigits(const std::string& text, std::size_t from, std::size_t count) {
  for (std::size_t i = from; i < from + count; ++i)
    if (text[i] < '0' || text[i] > '9') return false;
  return true;
}

int numberAt(const std::string& text, std::size_t from, std::size_t count) {
  int value = 0;
  for (std::size_t i = from; i < from + count; ++i) value = value * 10 + (text[i] - '0');
  return value;
}

[[noreturn]] void failWithMessage(const std::string& message) {
  printErrorLine(message);
  writeError(message);
  cleanExit(1);
}

bool headerIsSound(const std::string& text) {
  std::size_t end = text.find('\n');
  std::size_t length = end == std::string::npos ? text.size() : end;
  if (length < kHeaderLength) return false;
  return text[4] == '/' && text[8] == '/' && isDigits(text, 5, 3) && isDigits(text, 9, 4);
}

}  // namespace

void indexQuestionnaire(std::string& text, std::size_t length, std::size_t questions,
                        std::size_t slots, std::vector<std::size_t>& question_index,
                        std::vector<std::size_t>& line_index) {
  question_index.clear();
  line_index.clear();
  for (std::size_t i = 0; i < length; ++i) {
    if (text[i] == '@') {
      if (i + 1 < length) text[i + 1] = '\0';
      if (question_index.size() < questions) question_index.push_back(i + 2);
      i += 2;
      if (i >= length) break;
    }
    if (text[i] == '\n') {
      text[i] = '\0';
      if (line_index.size() < slots) line_index.push_back(i + 1);
    }
  }
}

void readCFG(const std::string& path) {
  ANSWERS = 0;
  QUESTIONS = 0;
  std::string text;
  try {
    if (!readDosFile(path, text))
      failWithMessage(format(
          "Can't open \"%s\"...\nAre you sure you've installed a cfg file for this PD-string?...\n",
          path.c_str()));
    if (!headerIsSound(text)) {
      *con_err << "Wrong CFG file!\n" << std::flush;
      cleanExit(20);
    }
    if (PREFIX.empty()) PREFIX = "... PD" + text.substr(1, 3) + ":";
    QUESTIONS = numberAt(text, 5, 3);
    ANSWERS = numberAt(text, 9, 4);
    std::size_t length = text.size();
    filebuffer = std::move(text);
    filebuffer.push_back('\0');
    qmem.reserve(static_cast<std::size_t>(QUESTIONS));
    umem.reserve(static_cast<std::size_t>(ANSWERS));
    indexQuestionnaire(filebuffer, length, static_cast<std::size_t>(QUESTIONS),
                       static_cast<std::size_t>(ANSWERS), qmem, umem);
  } catch (const std::bad_alloc&) {
    std::error_code ec;
    auto needed = std::filesystem::file_size(path, ec);
    failWithMessage(format("Not enough memory, Polldeck needs atleast %ld bytes!\n",
                           static_cast<long>(ec ? text.size() : needed)));
  }
}

const char* questionText(int q) {
  if (q < 0 || static_cast<std::size_t>(q) >= qmem.size()) return "";
  std::size_t at = qmem[static_cast<std::size_t>(q)];
  return at < filebuffer.size() ? filebuffer.c_str() + at : "";
}

const char* entryText(std::size_t k) {
  if (k >= umem.size()) return "";
  std::size_t at = umem[k];
  return at < filebuffer.size() ? filebuffer.c_str() + at : "";
}

bool isSeparator(std::size_t k) { return k < umem.size() && std::strcmp(entryText(k), "@") == 0; }

std::size_t nextAnswerGroup(std::size_t start) {
  std::size_t k = start;
  while (k < umem.size() && !isSeparator(k)) ++k;
  return k < umem.size() ? k + 1 : k;
}

std::size_t answerGroupStart(int q) {
  std::size_t k = 0;
  for (int g = 0; g < q && k < umem.size(); ++g) k = nextAnswerGroup(k);
  return k;
}

int answerCount(std::size_t start) {
  std::size_t k = start;
  while (k < umem.size() && !isSeparator(k)) ++k;
  return static_cast<int>(k - start);
}
