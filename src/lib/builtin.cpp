// The questionnaires built into the library, and what a set tells of each of
// its files beside their texts.
#include "lib/builtin.h"

#include "lib/handles.h"
#include "questionnaire/questionnaire.h"

namespace {

// Loads the compiled-in questionnaires into a set's shelf and answers lookups by number. The
// lookups share one null-tolerant search, so a NULL set, a NULL number and an unknown number all
// come out as "no entry", which each caller turns into its own NULL or -1.
const ShelfEntry* entryOf(const polldeck_set* set, const char* number) {
  return set && number ? findOnShelf(set->shelf, number) : nullptr;
}

}  // namespace

extern "C" {

int polldeck_set_add_builtin(polldeck_set* set) {
  if (!set) return POLLDECK_INVALID;
  return guarded(set->error, [&] {
    for (std::size_t i = 0; i < kBuiltinQuestionnaireCount; ++i) {
      const BuiltinFile& file = kBuiltinQuestionnaires[i];
      // The shelf is filled first, because refreshSet needs the number that addToShelf gives back
      // for the texts it renews.
      refreshSet(*set,
                 addToShelf(set->shelf, file.name, std::string_view(file.bytes, file.size), true));
    }
    return static_cast<int>(POLLDECK_OK);
  });
}

int polldeck_file_number(const char* name, char** number) {
  if (!name || !number) return POLLDECK_INVALID;
  std::string found = shelfNumber(name);
  if (found.empty()) return POLLDECK_BAD_NAME;
  return handOut(found, number) ? POLLDECK_OK : POLLDECK_NO_MEMORY;
}

const char* polldeck_set_name(const polldeck_set* set, const char* number) {
  const ShelfEntry* entry = entryOf(set, number);
  return entry ? entry->name.c_str() : nullptr;
}

int polldeck_set_builtin(const polldeck_set* set, const char* number) {
  const ShelfEntry* entry = entryOf(set, number);
  return entry ? entry->builtin : -1;
}

const char* polldeck_set_problem(const polldeck_set* set, const char* number) {
  const ShelfEntry* entry = entryOf(set, number);
  // NULL covers both a sound entry and an absent one; polldeck_set_builtin tells them apart with
  // -1.
  return entry && !entry->sound ? kWrongCfgMessage : nullptr;
}

}  // extern "C"
