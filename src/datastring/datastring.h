// The datastring: a marker prefix followed by one answer character per question.
#pragma once

#include <string>
#include <string_view>

// The current format: "... PD", three digits of the questionnaire number and
// one more character (a colon in every string Polldeck writes).
inline constexpr std::string_view kMarker = "... PD";
inline constexpr std::size_t kPrefixLength = 10;

// The version-1.00 format, always read with questionnaire 100.
inline constexpr std::string_view kMarker100 = "... Polldeck1.00:";
inline constexpr std::size_t kPrefix100Length = 17;
inline constexpr const char* kNumber100 = "100";

// How much of a line the locator keeps from its marker on. Far more than any
// answer string a questionnaire can hold, and bounded however long the line is.
inline constexpr std::size_t kKeptLength = 4096;

// In the last question's place, '0' starts a registration tail of this many
// characters at most.
inline constexpr char kRegistrationMark = '0';
inline constexpr std::size_t kRegistrationLength = 9;

// The character that stands for answer number n (counted from 0).
inline char answerChar(int n) { return static_cast<char>('A' + n); }

// The answer number a character stands for; negative or past the answers
// when the string was tampered with. Codes 128 and up read as negative.
inline int answerNumber(char c) { return static_cast<signed char>(c) - 'A'; }

// True for the blank and the tab, which end an answer string.
inline bool endsAnswers(char c) { return c == ' ' || c == '\t'; }

// A datastring as found in a message.
struct Datastring {
  std::string prefix;   // the marker prefix exactly as found
  std::string answers;  // the answer string, a registration tail included
  std::string number;   // the questionnaire it names; "100" for version 1.00
};
