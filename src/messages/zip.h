// Zip archives of message bases: a QWK packet or its REP reply (CONTROL.DAT
// with MESSAGES.DAT, or BBSID.MSG), or a bundle of FidoNet packets. The zip
// itself is read by the zip module (zip/module.h).
#pragma once

#include <string>
#include <string_view>

#include "messages/base.h"
#include "zip/module.h"

// True when first, a file's first bytes, begins as a zip archive does.
bool isZip(std::string_view first);

// An archive unpacks to at most this many times its stored size: past that
// it is taken for a zip bomb and read no further. Text packs to a tenth of
// its size at best, the most repetitive a few hundredth.
inline constexpr unsigned long long kZipMostUnpacked = 200;

// Hands sink the messages of every QWK messages file and every packet in
// the zip archive whose bytes next gives; other entries are passed over. The
// conferences' names are those of a CONTROL.DAT that comes before the
// messages. What stops the reading before the archive's end (damage, a zip
// bomb) is said in reading.trouble.
void readZipBase(const PolldeckZip& zip, NextBlock next, const BaseSink& sink,
                 BaseReading& reading);
