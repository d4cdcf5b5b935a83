// The stream that GMime parses a mail file from.
#pragma once

#include <gmime/gmime.h>

// The mail in the seekable file fd, which the stream then owns, read from its
// start as GMime is to parse it: a mailbox when mbox is set. Its bytes are
// the file's, with what is past the caps of header_caps.h overwritten; the
// parts' contents, taken from it as substreams, are read from the file itself.
GMimeStream* cappedMailStream(int fd, bool mbox);

// True when stream could not be read to its end because memory ran out.
bool cappedStreamRanOut(GMimeStream* stream);
