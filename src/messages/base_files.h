// A base's files as stored, for the readers of message bases: in order, block
// by block, or from any place in them.
#pragma once

#include <string>

#include "messages/base.h"
#include "messages/jam.h"

// True when path names a regular file (through a symbolic link too).
bool isRegularFile(const std::string& path);

// The file's bytes block by block in bounded memory; false when it cannot be
// opened. The file stays open for as long as next is kept.
bool fileBlocksOf(const std::string& path, NextBlock& next);

// The file's bytes from any place; false when it cannot be opened. The file
// stays open for as long as bytes is kept.
bool placedBytesOf(const std::string& path, PlacedBytes& bytes);
