// The mail module's reading: Internet mail and mailboxes through GMime.
#pragma once

#include <cstdint>

#include "mail/mail.h"

// Hands sink the visible text of the mail in the seekable file fd, read from
// its start and left open: a mailbox when the file starts with an mbox "From "
// line, one message otherwise. Each message's parts come in the order a mail
// reader shows them: text parts decoded from their transfer encoding (format=
// flowed joined, HTML reduced to its text); of a multipart/alternative its
// plain part, or what stands instead of one when there is none; forwarded
// messages where they stand; no attachments (parts marked as such, or not of a
// text type) and no header fields. Deeper than 1024 levels of nesting nothing
// is read. False when fd cannot be read.
bool readMailFile(int fd, MailSink& sink);

// The same for one message, the bytes [start, end) of fd (to its end when end
// is -1), however it starts.
bool readMailMessage(int fd, std::int64_t start, std::int64_t end, MailSink& sink);
