// Message bases as the messages module meets them: which paths name one,
// and what is said of one that is damaged.
#pragma once

#include <string>

#include "messages/base.h"
#include "messages/sink.h"

// What kind of message base path names, as messages call it: "JAM message
// base", "folder of stored messages", "FidoNet packet", "zip archive";
// empty when it names none. Only a file's first bytes are read.
std::string messageBaseKind(const std::string& path);

// The line the error console gets once a base is read that was damaged or
// could not be read whole; empty when it was read whole.
std::string baseDamage(const std::string& path, const BaseReading& reading);

// Reads the base that path names by its name alone, where the kinds table
// cannot tell it by its bytes: a JAM base by its .jdt, .jdx or .jlr, a stored
// message N.msg. Only such names are looked at on the disk. handled tells
// whether path named one; the rest as readMessageFile.
bool readBaseByName(const std::string& path, MessageSink& sink, std::string& failure,
                    bool& handled);

// The same for a path that is no file to read: a JAM base by its name, a
// folder of stored messages.
bool readBaseInPlaceOf(const std::string& path, MessageSink& sink, std::string& failure,
                       bool& handled);

// True for a file of a JAM base other than its header file, which a folder's
// walk passes over: the header file's reading reads them.
bool isJamCompanion(const std::string& path);
