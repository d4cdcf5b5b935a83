// MAKE: the interview that writes a new datastring file.
#pragma once

#include <string>
#include <string_view>

// What MAKE's file holds before the answer characters (the banner, the
// advice and prefix), and after them.
std::string madeFileHead(const std::string& prefix);
inline constexpr const char* kMadeFileTail = "\n\n";

// MAKE's whole file for prefix and the answer characters given so far: with
// its tail once complete, as an interview that stops early leaves it else.
std::string madeFileText(const std::string& prefix, const std::string& answers, bool complete);

// True when the file at path begins with the banner that MAKE and EDIT write
// first, as a datastring file of theirs does; its CRs do not count.
bool beginsWithBanner(const std::string& path);

// The same for a file's bytes as stored.
bool bytesBeginWithBanner(std::string_view bytes);

// Shows "Can't write" for path and the datastring (PREFIX and amem) it could
// not take on the error console, so it can be copied by hand, then ends the
// run with status 1.
[[noreturn]] void showUnsavedDatastring(const std::string& path);

// Asks every question and writes the datastring file at path: a new or empty
// file as the answers come, an earlier one replaced by the new one whole once
// it is complete. Never returns: ends the run with status 0, or 1 when the
// file cannot be written, after showing the datastring on the error console.
[[noreturn]] void makeDatastring(const std::string& path);
