// Questionnaire sets: the shelf of a folder or of files added one by one.
#include <filesystem>
#include <system_error>

#include "exit.h"
#include "lib/handles.h"
#include "questionnaire/questionnaire.h"

// Brings numbers and texts in line with the shelf after number was added. The number must already
// be on the shelf, as the lookup below is dereferenced unchecked.
void refreshSet(polldeck_set& set, const std::string& number) {
  // Erased first for two reasons: a file replaced by an unsound one must leave no old texts, and
  // the pushes below must start from empty. Without it, adding a file of 5 questions twice would
  // list 10.
  set.texts.erase(number);
  set.numbers.clear();
  for (const auto& [n, entry] : set.shelf.entries) set.numbers.push_back(n);
  const ShelfEntry& entry = *findOnShelf(set.shelf, number);
  // An unsound questionnaire stays in numbers but has no texts, so it is counted while
  // polldeck_set_questions gives -1 for it.
  if (!entry.sound) return;
  SetTexts& texts = set.texts[number];
  const Questionnaire& cfg = entry.cfg;
  for (int q = 0; q < cfg.questions; ++q) {
    texts.questions.push_back(inUtf8(questionText(cfg, q)));
    // Made before the inner loop, so a question without answers still gets its empty slot and
    // answers[q] stays beside questions[q].
    std::vector<std::string>& answers = texts.answers.emplace_back();
    for (int a = 0; a < answerGroup(cfg, q).count; ++a)
      answers.push_back(inUtf8(answerText(cfg, q, a)));
  }
}

namespace {

int add(polldeck_set& set, const std::string& name, std::string_view bytes) {
  std::string number = addToShelf(set.shelf, name, bytes, false);
  if (number.empty())
    return fail(set.error, POLLDECK_BAD_NAME,
                "Not a questionnaire file name (PD<number>.cfg): " + name);
  // Comes before the soundness check, so that a malformed file also updates the list and drops the
  // texts of the file it replaced.
  refreshSet(set, number);
  if (!findOnShelf(set.shelf, number)->sound)
    return fail(set.error, POLLDECK_MALFORMED, kWrongCfgMessage);
  return POLLDECK_OK;
}

// Null covers a missing set or number, a number not on the shelf, and an unsound questionnaire
// alike.
const SetTexts* textsOf(const polldeck_set* set, const char* number) {
  if (!set || !number) return nullptr;
  auto found = set->texts.find(number);
  return found == set->texts.end() ? nullptr : &found->second;
}

}  // namespace

extern "C" {

polldeck_set* polldeck_set_new(void) { return new (std::nothrow) polldeck_set; }

void polldeck_set_free(polldeck_set* set) { delete set; }

const char* polldeck_set_error(const polldeck_set* set) { return set ? set->error.c_str() : ""; }

const char* polldeck_set_notices(const polldeck_set* set) {
  return set ? set->notices.c_str() : "";
}

// Works in two passes, listing first and reading second, so a folder that cannot be listed leaves
// the shelf as it was. A file that cannot be read stops the second pass, and those added before it
// stay.
int polldeck_set_load_folder(polldeck_set* set, const char* folder) {
  if (!set || !folder) return POLLDECK_INVALID;
  return guarded(set->error, [&] {
    namespace fs = std::filesystem;
    std::error_code ec;
    // An empty folder name means the current directory, so "" is opened as ".".
    fs::directory_iterator files(fs::path(*folder ? folder : "."), ec);
    if (ec) return fail(set->error, POLLDECK_UNREADABLE, cantOpenMessage(folder));
    // Only the names READ opens: on a system that tells cases apart, pd001.CFG is not PD001.cfg.
    std::map<std::string, fs::path> found;
    for (; files != fs::directory_iterator(); files.increment(ec)) {
      std::string name = files->path().filename().string();
      std::string number = shelfNumber(name);
      if (!number.empty() && name == questionnaireFileName(number)) found[name] = files->path();
    }
    // When increment fails, it sets ec and turns files into the end iterator, so the loop just
    // stops. Only this check tells a broken listing from a finished one.
    if (ec) return fail(set->error, POLLDECK_UNREADABLE, cantOpenMessage(folder));
    set->shelf.folder = questionnaireFolder(folder);
    // The map gives the files in name order, whereas a directory iterator promises no order.
    for (const auto& [name, path] : found) {
      std::string bytes;
      if (!readWholeFile(path.string().c_str(), bytes))
        return fail(set->error, POLLDECK_UNREADABLE,
                    missingQuestionnaireMessage(set->shelf.folder + name));
      // The status is dropped on purpose: a malformed file does not stop the load, and the error
      // text it leaves is cleared after the loop.
      add(*set, name, bytes);
    }
    set->error.clear();
    return static_cast<int>(POLLDECK_OK);
  });
}

int polldeck_set_add(polldeck_set* set, const char* name, const char* bytes, size_t size) {
  if (!set || !name || (!bytes && size)) return POLLDECK_INVALID;
  return guarded(set->error, [&] { return add(*set, name, bytesOf(bytes, size)); });
}

size_t polldeck_set_count(const polldeck_set* set) { return set ? set->numbers.size() : 0; }

// The list is rebuilt at each add, so an index may then mean another questionnaire, and a pointer
// got earlier no longer holds.
const char* polldeck_set_number(const polldeck_set* set, size_t i) {
  return set && i < set->numbers.size() ? set->numbers[i].c_str() : nullptr;
}

int polldeck_set_questions(const polldeck_set* set, const char* number) {
  const SetTexts* texts = textsOf(set, number);
  return texts ? static_cast<int>(texts->questions.size()) : -1;
}

// Adding a file of the same number again destroys the string returned here.
const char* polldeck_set_question_text(const polldeck_set* set, const char* number, int q) {
  const SetTexts* texts = textsOf(set, number);
  if (!texts || q < 0 || static_cast<std::size_t>(q) >= texts->questions.size()) return nullptr;
  return texts->questions[static_cast<std::size_t>(q)].c_str();
}

int polldeck_set_answers(const polldeck_set* set, const char* number, int q) {
  const SetTexts* texts = textsOf(set, number);
  if (!texts || q < 0 || static_cast<std::size_t>(q) >= texts->answers.size()) return -1;
  return static_cast<int>(texts->answers[static_cast<std::size_t>(q)].size());
}

// A bad set, number or q makes answers -1, and then even a = 0 is refused, as 0 >= -1. Past that
// check textsOf cannot be null and q is in range.
const char* polldeck_set_answer_text(const polldeck_set* set, const char* number, int q, int a) {
  int answers = polldeck_set_answers(set, number, q);
  if (a < 0 || a >= answers) return nullptr;
  return textsOf(set, number)
      ->answers[static_cast<std::size_t>(q)][static_cast<std::size_t>(a)]
      .c_str();
}

}  // extern "C"
