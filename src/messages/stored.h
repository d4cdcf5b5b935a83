// Stored FidoNet messages, one N.msg file each (the *.MSG folders of Fido and
// Opus): a 190-byte header, then the text up to a NUL.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "messages/base.h"

// The N.msg files of folder (their letters in either case), in the order of
// their numbers; empty when it holds none.
std::vector<std::string> storedMessagesIn(const std::string& folder);

// True when path's name is N.msg, its letters in either case.
bool isStoredMessageName(const std::string& path);

// True when first, a file's first bytes, begins as a stored message's header
// does: a from-name that ends within its field and a date of either layout.
bool looksLikeStoredMessage(std::string_view first);

// True when folder holds stored messages: its first N.msg looks like one.
bool isStoredFolder(const std::string& folder);

// Hands sink the stored message whose bytes next gives, its area named area.
// A file shorter than the header is left out as damaged.
void readStoredMessage(NextBlock next, const std::string& area, const BaseSink& sink,
                       BaseReading& reading);

// Every message of the folder in the order of their numbers, the folder's
// name as their area, each file's path told to opening first (may be empty).
// A file that cannot be read is left out as damaged.
void readStoredFolder(const std::string& folder, const BaseSink& sink, BaseReading& reading,
                      const std::function<void(const std::string&)>& opening = {});

// The folder's own name, which its messages take as their area.
std::string folderNameOf(const std::string& path);
