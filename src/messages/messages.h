// One way in for messages: a file, standard input or a folder of files
// becomes messages, whatever a file holds. Which kind a file is, its first
// bytes tell (see kinds.h); no mode asks.
#pragma once

#include <string>

#include "messages/sink.h"

// Hands sink the messages of the file at path, or with standard_input those
// on standard input (path then only names it). False when it cannot be read
// (a folder cannot), with the message that says so in failure.
bool readMessageFile(const std::string& path, bool standard_input, MessageSink& sink,
                     std::string& failure);

// The same for every message under path: "-" is standard input, a folder
// gives every file under it in turn (see walkFolder), each one a file as
// readMessageFile reads it. A file that is gone by the time the walk reaches
// it, as when a mail program has moved it meanwhile, is left out.
bool readMessagesUnder(const std::string& path, MessageSink& sink, std::string& failure);
