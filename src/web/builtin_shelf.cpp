/*
 * Puts the built-in files on a new shelf in table order, taking each one's length from its size
 * field.
 */
#include "shelf/shelf.h"
#include "web/builtin.h"

Shelf builtinShelf() {
  Shelf shelf;
  for (std::size_t i = 0; i < kBuiltinQuestionnaireCount; ++i) {
    const BuiltinFile& file = kBuiltinQuestionnaires[i];
    addToShelf(shelf, file.name, std::string_view(file.bytes, file.size), true);
  }
  return shelf;
}
