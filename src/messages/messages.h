// One way in for messages: a file, standard input or a folder of files
// becomes messages, whatever a file holds. Which kind a file is, its first
// bytes tell (see kinds.h); no mode asks.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "messages/sink.h"

// Hands sink the messages of the file at path, or with standard_input those
// on standard input (path then only names it). False when it cannot be read
// (a folder cannot), with the message that says so in failure.
bool readMessageFile(const std::string& path, bool standard_input, MessageSink& sink,
                     std::string& failure);

// The same for a file's bytes given in memory, named name in messages, read
// as a file holding them is; only a message base's companion files, which
// such bytes have none of, are not looked for.
bool readMessageBytes(const std::string& name, std::string_view bytes, MessageSink& sink,
                      std::string& failure);

// The same for every message under path: "-" is standard input, a folder
// gives every file under it in turn (see walkFolder), each one a file as
// readMessageFile reads it. A file that is gone by the time the walk reaches
// it, as when a mail program has moved it meanwhile, is left out.
bool readMessagesUnder(const std::string& path, MessageSink& sink, std::string& failure);

// Where the file at path, when it is a mailbox read as mail and at least two
// pieces long, may be cut into pieces of about piece bytes that are read one
// by one (see readMailboxPiece), each starting at a message's separator line:
// the first at 0. False for any other file.
bool mailboxPiecesOf(const std::string& path, std::int64_t piece,
                     std::vector<std::int64_t>& starts);

// Hands sink the messages of the piece [from, to) of that mailbox, as
// readMessageFile gives them there; the piece at 0 is where the file begins,
// which sink is told as readMessageFile tells it. Pieces read one after
// another, the last up to the file's size, give exactly what readMessageFile
// gives for the whole file.
bool readMailboxPiece(const std::string& path, std::int64_t from, std::int64_t to,
                      MessageSink& sink, std::string& failure);

// The same for a piece of a stream's copy (see MessageSink::mailbox_piece),
// opened at path and named name in messages: only its messages, the copy's
// start and bytes having been told as its stream's.
bool readCopyPiece(const std::string& path, const std::string& name, std::int64_t from,
                   std::int64_t to, MessageSink& sink, std::string& failure);

// For a mailbox handed over open (see MessageSink::read_earlier), the same in
// processes forked since, which share fd: where its bytes [0, before) may be
// cut into pieces of about piece bytes (starts, the first at 0), and the
// messages of one piece [from, to) of them.
void openMailboxPieces(int fd, std::int64_t before, std::int64_t piece,
                       std::vector<std::int64_t>& starts);
bool readOpenMailboxPiece(int fd, std::int64_t from, std::int64_t to, MessageSink& sink);
// Such a mailbox opened anew, for a process of its own to read (see openAgain
// in mail/mailbox.h); -1 when it cannot be. And whether it can be.
int openMailboxAgain(int fd);
bool mailboxOpensAgain(int fd);

// The bytes the file at path holds, a compressed file's unpacked, for a
// reader that takes them whole (the page's mail reader); packing is its
// compression (see unpack/packing.h), 0 for none. False when it cannot be read
// to its end, with what POLL says then in failure.
bool fileBytes(const std::string& path, std::string& bytes, int& packing, std::string& failure);

// True when the bytes of the file at path come through a decoder (a
// compressed file): as a stream, which cannot be read from where one likes.
bool comesAsStream(const std::string& path);
