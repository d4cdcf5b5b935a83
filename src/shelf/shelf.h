// A questionnaire folder held in memory: the files READ, MAKE, EDIT and POLL
// would find in one folder, each loaded once, so that the modes can run on it
// again and again as values (the browser page's built-in and added files, a
// library caller's folder).
#pragma once

#include <cstddef>
#include <map>
#include <string>
#include <string_view>

#include "polldeck.h"
#include "questionnaire/questionnaire.h"

// The folder a shelf's messages name questionnaire files in unless it was
// loaded from one, so that its texts read as READ's do for that folder.
inline constexpr const char* kShelfFolder = "questionnaires/";

struct ShelfEntry {
  std::string name;  // the file name, PD<number>.cfg
  bool builtin = false;
  bool sound = false;  // its header is well formed
  Questionnaire cfg;   // loaded when sound
};

struct Shelf {
  // As READ is given it: the file names follow it directly.
  std::string folder = kShelfFolder;
  // By the number the file is named with, as a datastring names it.
  std::map<std::string, ShelfEntry> entries;
};

// The number a questionnaire file name gives: "PD042.cfg" gives "042", in any
// case of its letters, as on DOS and Windows. Empty when name is not PD, three
// digits and ".cfg" (READ would never open such a file).
std::string shelfNumber(std::string_view name);

// Adds the questionnaire file name with its bytes as stored (CRs and a Ctrl-Z
// as in a file), in place of one of the same number. Returns the number, or
// empty when the name gives none; then nothing changed.
std::string addToShelf(Shelf& shelf, std::string_view name, std::string_view bytes, bool builtin);

// The questionnaire numbered number, or nullptr when there is none.
const ShelfEntry* findOnShelf(const Shelf& shelf, const std::string& number);

// The sound questionnaires by number.
std::map<std::string, Questionnaire> soundQuestionnaires(const Shelf& shelf);

// What loading entry's file from a folder would give: unreadable when there is
// no such entry, malformed when its header is not sound.
LoadResult loadFromShelf(const ShelfEntry* entry);
