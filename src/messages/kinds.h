// The tables where the kinds of file are chosen, each told by a file's first
// bytes.
#pragma once

#include <string>

#include "messages/file_input.h"

// Reads the file in as its kind: the packings undone first, then the first
// message kind it is, plain text when it is none. False as FileKind::read.
bool readFileInput(FileInput& in, MessageSink& sink, std::string& failure);
