// FidoNet packets (*.pkt): a 58-byte header of type 2, 2+ or 2.2, then
// packed messages one after another, each a short header, four NUL-ended
// fields and the text up to a NUL.
#pragma once

#include <string_view>

#include "messages/base.h"

// True when first, a file's first bytes, begins as a packet does.
bool isPacket(std::string_view first);

// Hands sink every packed message of the packet whose bytes next gives, the
// area from its AREA line. A packet cut short gives the messages before the
// cut; the one it cuts is left out as damaged.
void readPacket(NextBlock next, const BaseSink& sink, BaseReading& reading);
