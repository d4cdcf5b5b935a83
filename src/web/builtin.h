// The shipped questionnaire files, built into the page at build time.
#pragma once

#include <cstddef>

#include "shelf/shelf.h"

struct BuiltinFile {
  const char* name;
  const char* bytes;  // as stored in the file
  std::size_t size;
};

extern const BuiltinFile kBuiltinQuestionnaires[];
extern const std::size_t kBuiltinQuestionnaireCount;

// A shelf holding the built-in questionnaires only.
Shelf builtinShelf();
