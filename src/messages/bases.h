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

// The header file of the JAM base whose .jdt, .jdx or .jlr path is, which
// is read in the companion's place; empty for any other path. Only such names
// are looked at on the disk.
std::string jamHeaderOfCompanion(const std::string& path);

// Reads the base that path names by its name alone, where the kinds table
// cannot tell it by its bytes: a stored message N.msg (a JAM base's companion
// is read as its header file, see jamHeaderOfCompanion). Only such names are
// looked at on the disk. handled tells whether path named one; the rest as
// readMessageFile.
bool readBaseByName(const std::string& path, MessageSink& sink, std::string& failure,
                    bool& handled);

// The same for a path that is no file to read: a folder of stored messages
// (a JAM base named without an ending is read as its header file, see
// jamBaseOf).
bool readBaseInPlaceOf(const std::string& path, MessageSink& sink, std::string& failure,
                       bool& handled);

// True for a file of a JAM base other than its header file, which a folder's
// walk passes over: the header file's reading reads them.
bool isJamCompanion(const std::string& path);
