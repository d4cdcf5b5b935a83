// The page's questionnaire folder: the shipped questionnaires built in, and
// the user's own files, each of which takes the place of a built-in one of the
// same name.
#pragma once

#include <cstddef>
#include <map>
#include <string>
#include <string_view>

#include "questionnaire/layout.h"

// The folder the page's messages name questionnaire files in, so that its
// texts read as READ's do for that folder.
inline constexpr const char* kShelfFolder = "questionnaires/";

struct ShelfEntry {
  std::string name;  // the file name, PD<number>.cfg
  bool builtin = false;
  bool sound = false;  // its header is well formed
  Questionnaire cfg;   // loaded when sound
};

// By the number the file is named with, as a datastring names it.
using Shelf = std::map<std::string, ShelfEntry>;

// The number a questionnaire file name gives: "PD042.cfg" gives "042", in any
// case of its letters, as on DOS and Windows. Empty when name is not PD, three
// digits and ".cfg" (READ would never open such a file).
std::string shelfNumber(std::string_view name);

// Adds the questionnaire file name with its bytes as stored (CRs and a Ctrl-Z
// as in a file), in place of one of the same number. Returns the number, or
// empty when the name gives none; then nothing changed.
std::string addToShelf(Shelf& shelf, std::string_view name, std::string_view bytes, bool builtin);

// A shelf holding the built-in questionnaires only.
Shelf builtinShelf();

// The questionnaire numbered number, or nullptr when there is none.
const ShelfEntry* findOnShelf(const Shelf& shelf, const std::string& number);

// The sound questionnaires by number, as POLL counts against them.
std::map<std::string, Questionnaire> soundQuestionnaires(const Shelf& shelf);
