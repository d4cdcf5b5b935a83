// Putting new answers into a file in the place of the datastring the locator
// found there, every other byte of the file kept as it was.
#pragma once

#include <string>
#include <string_view>

#include "datastring/datastring.h"

// Returns bytes (a file as stored) with the answers of found, the datastring
// READ and EDIT take from them, replaced by answers: each answer character in
// its own place, a CR between them kept, and characters past the old ones
// put right behind them. answers is found's answers changed and perhaps
// lengthened, never shortened. False when the bytes as they stand hold no
// such datastring (as a mail whose text had to be decoded to find it).
bool putAnswersInPlace(std::string_view bytes, const Datastring& found, const std::string& answers,
                       std::string& result);
