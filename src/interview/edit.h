// EDIT: changing single answers of a datastring and saving it again.
#pragma once

#include <string>
#include <string_view>

#include "datastring/datastring.h"
#include "held_file.h"

// Puts answer in question q's place of answers. A short string is padded
// with the first answer so the new one lands in its place.
void setAnswer(std::string& answers, int q, char answer);

// The whole file EDIT saves for a datastring (its prefix and answers).
std::string editedFileText(const std::string& datastring);

// How EDIT saves over the file it read.
enum class EditSave {
  kAnew,       // a file as MAKE and EDIT write it, which begins with the banner
  kInPlace,    // any other (a signature, a mail): every byte kept but the answers
  kElsewhere,  // begins with the banner but does not hold the datastring: not its file
  kUnplaced,   // the datastring shows only once decoded: it cannot change where it stands
};

// The bytes EDIT saves over a file whose bytes as stored are read, once
// found's answers are changed to answers, and how; bytes is empty unless the
// file is written anew or in place.
EditSave editedBytes(std::string_view read, const Datastring& found, const std::string& answers,
                     std::string& bytes);

// Ends the run with status 1 and a message, before anything is read, when the
// file at path is one EDIT must not replace: another user's symbolic link
// in a shared folder (see findSpot), a named pipe or a device (looked at
// without opening it, so a pipe is never waited for), or one of several names
// of a file (hard links), which a new file would split.
void refuseWhatEditCannotReplace(const std::string& path);

// Holds path for editing (see HeldFile), first saying so on the error
// console when another run holds it and waiting for that one. A file that
// cannot be held is left alone: reading it will tell why. Ends the run as
// refuseWhatEditCannotReplace does for a file that became such a one.
void holdToEdit(const std::string& path, HeldFile& held);

// Lets the user pick questions and answer them again, then saves the new
// datastring into the held file, which must be the one it was read from:
// a file that begins with the banner is written anew, any other keeps every
// byte but the answers. Returns after saving; ends the run with status 1 when
// the file cannot be written, was changed by someone else in the meantime,
// or the keyboard input ends.
void editDatastring(HeldFile& held);
