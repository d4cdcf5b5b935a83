// EDIT: changing single answers of a datastring and saving it again.
#pragma once

#include <string>

// Puts answer in question q's place of answers. A short string is padded
// with the first answer so the new one lands in its place.
void setAnswer(std::string& answers, int q, char answer);

// The whole file EDIT saves for a datastring (its prefix and answers).
std::string editedFileText(const std::string& datastring);

// Lets the user pick questions and answer them again, then rewrites
// out_file_name with the new datastring. Returns after saving; ends the run
// with status 1 when the file cannot be written or the keyboard input ends.
void editDatastring();
