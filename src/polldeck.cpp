/*
 * Holds the one questionnaire a run works on, with the datastring, report flags, banner texts and
 * console streams beside it. The short names are references into that object, not copies. A load
 * therefore shows through them at once.
 */
#include "polldeck.h"

#include <iostream>

Questionnaire questionnaire;
std::string& filebuffer = questionnaire.text;
std::vector<std::size_t>& qmem = questionnaire.question_index;
std::vector<std::size_t>& umem = questionnaire.line_index;
int& QUESTIONS = questionnaire.questions;
int& ANSWERS = questionnaire.slots;

std::string PREFIX;
std::string amem;
std::string out_file_name;

int ANSI = 0;
int MAIL = 0;
int NOANSI = 0;

// POLLDECK_VERSION comes from the build: the project's version in CMakeLists.txt.
const char* const PD_SIGN = "                           -+- Polldeck v" POLLDECK_VERSION
                            " -+-\n"
                            "\n"
                            "                   -+- Written by the Polldeck developers -+-\n"
                            "\n";

const char* const kProductBannerLine =
    "-+- Polldeck v" POLLDECK_VERSION " -+- Written by the Polldeck developers -+-\n";

const char* const vers = "$VER: Polldeck " POLLDECK_VERSION " (05.08.95)";

std::istream* con_in = &std::cin;
std::ostream* con_out = &std::cout;
std::ostream* con_err = &std::cerr;

void resetState() {
  // Assigning into the existing object keeps the references above bound to its members, so they
  // read empty and zero afterwards.
  questionnaire = Questionnaire();
  PREFIX.clear();
  amem.clear();
  out_file_name.clear();
  ANSI = MAIL = NOANSI = 0;
}
