// The questionnaire (CFG) file's layout, shared by the loader, the locator and
// the checker.
#pragma once

#include <cstddef>
#include <string>

// The header line: one free character, the questionnaire number at 1-3, '/'
// at 4, the question count at 5-7, '/' at 8, the line-index slot count at
// 9-12. The first question's '@' follows it.
inline constexpr std::size_t kNumberAt = 1;
inline constexpr std::size_t kNumberDigits = 3;
inline constexpr std::size_t kFirstSlashAt = 4;
inline constexpr std::size_t kQuestionsAt = 5;
inline constexpr std::size_t kQuestionDigits = 3;
inline constexpr std::size_t kSecondSlashAt = 8;
inline constexpr std::size_t kSlotsAt = 9;
inline constexpr std::size_t kSlotDigits = 4;
inline constexpr std::size_t kHeaderLength = kSlotsAt + kSlotDigits;

// The name of questionnaire number's file inside a questionnaire folder.
inline std::string questionnaireFileName(const std::string& number) {
  return "PD" + number + ".cfg";
}

// The datastring prefix a questionnaire's own strings carry, which the loader
// builds from its number for MAKE: "... PD", the number and a colon.
inline std::string madePrefix(const std::string& number) { return "... PD" + number + ":"; }
