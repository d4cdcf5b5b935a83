// Message bases as the messages module meets them: which paths name one,
// and what is said of one that is damaged.
#pragma once

#include <string>

#include "messages/base.h"

// What kind of message base path names, as messages call it: "JAM message
// base", "folder of stored messages", "FidoNet packet", "zip archive";
// empty when it names none. Only a file's first bytes are read.
std::string messageBaseKind(const std::string& path);

// The line the error console gets once a base is read that was damaged or
// could not be read whole; empty when it was read whole.
std::string baseDamage(const std::string& path, const BaseReading& reading);
