/*
 * Holds parsed questionnaires in a map keyed by the three digits of their file names. addToShelf
 * gets the number from shelfNumber, then converts and parses the bytes. A file that fails to parse
 * still gets an entry, which findOnShelf returns, loadFromShelf reports as malformed and
 * soundQuestionnaires leaves out.
 */
#include "shelf/shelf.h"

#include <cctype>

#include "dostext.h"
#include "questionnaire/questionnaire.h"

std::string shelfNumber(std::string_view name) {
  auto lower = [](char c) {
    return static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  };
  // The length is tested first so that the indexing and both substr calls stay in range: 2
  // letters, 3 digits and 4 characters of ending make 9.
  if (name.size() != 9 || lower(name[0]) != 'p' || lower(name[1]) != 'd') return "";
  std::string number(name.substr(2, 3));
  for (char c : number)
    if (c < '0' || c > '9') return "";
  std::string_view ending = name.substr(5);
  std::string lowered;
  for (char c : ending) lowered += lower(c);
  return lowered == ".cfg" ? number : "";
}

std::string addToShelf(Shelf& shelf, std::string_view name, std::string_view bytes, bool builtin) {
  std::string number = shelfNumber(name);
  if (number.empty()) return "";
  std::string text(bytes.size(), '\0');
  bool ends = false;
  text.resize(toDosText(bytes.data(), bytes.size(), text.data(), ends));
  ShelfEntry entry;
  entry.name = questionnaireFileName(number);
  entry.builtin = builtin;
  entry.sound = parseQuestionnaire(std::move(text), entry.cfg);
  shelf.entries[number] = std::move(entry);
  return number;
}

const ShelfEntry* findOnShelf(const Shelf& shelf, const std::string& number) {
  auto found = shelf.entries.find(number);
  return found == shelf.entries.end() ? nullptr : &found->second;
}

std::map<std::string, Questionnaire> soundQuestionnaires(const Shelf& shelf) {
  std::map<std::string, Questionnaire> sound;
  for (const auto& [number, entry] : shelf.entries)
    if (entry.sound) sound.emplace(number, entry.cfg);
  return sound;
}

LoadResult loadFromShelf(const ShelfEntry* entry) {
  if (!entry) return LoadResult::kUnreadable;
  return entry->sound ? LoadResult::kLoaded : LoadResult::kMalformed;
}
