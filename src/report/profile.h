// Decoding an answer string against its questionnaire: what READ's report
// shows, as a value that can be made again and again in one run.
#pragma once

#include <string>
#include <vector>

#include "polldeck.h"

struct ProfileAnswer {
  int question;               // counted from 0
  int answer;                 // counted from 0
  const char* question_text;  // inside the questionnaire's text
  const char* answer_text;
};

struct Profile {
  enum class Verdict {
    kComplete,  // every question answered, or all but the last and a registration tail
    kShort,     // fewer answer characters than questions
    kTampered,  // a character that names no answer of its question
  };
  Verdict verdict = Verdict::kComplete;
  // The questions answered, in order; up to the tampered one when tampered.
  std::vector<ProfileAnswer> answers;
  bool registered = false;
  // The registration tail as it stands in the string, at most nine characters.
  std::string registration;
};

// Decodes answers (the answer string after the prefix) against cfg. The texts
// it points at live as long as cfg does.
Profile decodeProfile(const Questionnaire& cfg, const std::string& answers);
