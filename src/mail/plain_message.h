// Mail that needs no decoding, read without the mail module: a message whose
// header declares a single part of plain text, stored as it is shown, is that
// text after its header. Parsing it costs GMime far more than reading it, and
// most of a mailing list's mail is such mail. Whatever in a header might be
// read otherwise by the mail module is left to the module.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "mail/mail.h"
#include "mail/mailbox.h"

// The most of a message's start that is held to find its header block. A
// longer header is left to the mail module, whose caps keep huge fields safe;
// one within this reaches GMime uncut, so the two readings see the same bytes.
inline constexpr std::size_t kPlainHeaderLimit = std::size_t{32} << 10;

// What a header block tells that the mail module would read as one plain text
// part with nothing to decode.
struct PlainHeader {
  MailMessage start;     // its sender and date, as the mail module gives them
  std::size_t body = 0;  // where the body starts, after the empty line that ends the block
};

enum class PlainVerdict {
  plain,      // header holds what the block tells
  not_plain,  // the mail module is to read the message
  more,       // bytes end before the block does
};

// Looks at bytes, the start of a message. A block is plain when every line is
// a field (a name of letters, digits, '-', '_' or '.', a colon and a value
// without NUL or a lone CR; fields this program does not use may be folded)
// up to an empty line, and the fields read here are each there once at most,
// unfolded and in plain ASCII: From a single address, bare or in angle
// brackets after a plain name; Date of the form "Mon, 2 Jan 2023 10:00:00
// +0100" (weekday and seconds optional); Content-Type text/plain with at most
// a charset of us-ascii, utf-8 or iso-8859-1; Content-Transfer-Encoding 7bit
// or 8bit; and no Content-Disposition.
PlainVerdict readPlainHeader(std::string_view bytes, PlainHeader& header);

enum class PlainReading { read, not_plain, unreadable };

// Reads the message [start, end) of fd (to the file's end when end is -1) into
// sink when its header is plain: the message's start, then the bytes after the
// header as they are stored, as the mail module gives them. not_plain when the
// module is to read it, before sink has heard anything; unreadable when fd
// cannot be read.
PlainReading readPlainMessage(int fd, std::int64_t start, std::int64_t end, MailSink& sink);

// Reads the message [start, end) of fd into sink as readPlainMessage does when
// its header is plain, and through otherwise when it is not.
bool readPlainOr(int fd, std::int64_t start, std::int64_t end, MailSink& sink,
                 ReadMailMessage otherwise);
