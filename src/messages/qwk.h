// QWK mail packets and their REP replies: MESSAGES.DAT (in a reply,
// BBSID.MSG) holds 128-byte blocks, the first the packet's own, then each
// message's header block followed by its text blocks, 0xE3 ending its lines;
// CONTROL.DAT names the conferences.
#pragma once

#include <map>
#include <string>
#include <string_view>

#include "messages/base.h"

// The conferences CONTROL.DAT names, by their numbers.
std::map<unsigned, std::string> qwkConferences(std::string_view control);

// Hands sink every message of the messages file whose bytes next gives, not
// those marked killed; the area is the conference's name where conferences
// names it, its number otherwise. A header block that makes no sense is
// left out as damaged with the blocks after it up to the next that does.
void readQwkMessages(NextBlock next, const std::map<unsigned, std::string>& conferences,
                     const BaseSink& sink, BaseReading& reading);
