// The shipped questionnaire files, built into the library at build time.
#pragma once

#include <cstddef>

struct BuiltinFile {
  const char* name;
  const char* bytes;  // as stored in the file
  std::size_t size;
};

extern const BuiltinFile kBuiltinQuestionnaires[];
extern const std::size_t kBuiltinQuestionnaireCount;
