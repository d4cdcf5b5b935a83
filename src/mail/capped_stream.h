// The stream that GMime parses a mail file from.
#pragma once

#include <gmime/gmime.h>

#include <vector>

// One message of the seekable file fd, its bytes [start, end) (end -1: to the
// file's end), read as GMime is to parse it; fd stays open. Its bytes are the
// file's, with what is past the caps of header_caps.h overwritten; the parts'
// contents, taken from it as substreams, are read from the file itself. The
// stream reads through buffer, which must outlive it: a mailbox's messages,
// one after another, can all use the same.
GMimeStream* cappedMailStream(int fd, gint64 start, gint64 end, std::vector<char>& buffer);

// True when stream could not be read to its end because memory ran out.
bool cappedStreamRanOut(GMimeStream* stream);
