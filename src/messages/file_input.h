// What the kinds of file that the messages module reads have in common: a
// file as they get it, the forms of their rows in the tables, and the kinds
// themselves, each in a file of its own.
#pragma once

#include <string>
#include <string_view>

#include "blocks.h"
#include "messages/sink.h"

// A file as its kind gets it: its first block already read.
struct FileInput {
  const std::string& path;  // names the file in messages
  BlockSource& blocks;      // the rest of its bytes, after first
  std::string_view first;   // its first block; empty for an empty file
  int depth = 0;            // how many packings were undone to get here
  bool in_memory = false;   // bytes given without a file: nothing is looked up by path
};

// A kind of file that holds messages: whether a file is one, told from its
// start (first, and where that does not tell, what follows; is may change how
// in reads on, as long as it gives the same bytes from first on), and how its
// messages are read. read returns false when the file cannot be read, with the
// message that says so in failure.
struct FileKind {
  bool (*is)(FileInput& in);
  bool (*read)(FileInput& in, MessageSink& sink, std::string& failure);
};

// A way of packing a file (a compression): whether a file's first block
// shows it, and the source of what the packed file holds, which reads in's
// blocks (first among them) as it goes; false, with why in failure, when
// this build or this system cannot unpack it. What it holds is then told and
// read as any file is, one level deeper.
struct Packing {
  bool (*is)(std::string_view first);
  bool (*unpack)(FileInput& in, BlockSource& held, std::string& failure);
};

// The packing: gzip, bzip2, xz and zstd, told by their first bytes.
bool isPacked(std::string_view first);
bool unpackPacked(FileInput& in, BlockSource& held, std::string& failure);

// What to say when in could not be read to its end.
std::string readFailure(const FileInput& in);

// The kinds: Internet mail and mailboxes, and plain text, which every file can
// be read as and the kind of any file that is no other.
bool isMailInput(FileInput& in);
bool readMailInput(FileInput& in, MessageSink& sink, std::string& failure);
bool readPlainInput(FileInput& in, MessageSink& sink, std::string& failure);
// Whether mail met in path is read as mail (see MessageSink::mail_met and
// readAsMail); when not, the sink has heard why, and fault is set when it is
// not to be read at all.
bool mailIsRead(const std::string& path, MessageSink& sink, std::string& fault);
// The mail reader's sink that hands sink what it reads.
struct MailSink mailSinkOf(MessageSink& sink);
// Message bases that a file's first bytes tell (see messages/bases.h).
bool isJamInput(FileInput& in);
bool readJamInput(FileInput& in, MessageSink& sink, std::string& failure);
bool isPacketInput(FileInput& in);
bool readPacketInput(FileInput& in, MessageSink& sink, std::string& failure);
bool isZipInput(FileInput& in);
bool readZipInput(FileInput& in, MessageSink& sink, std::string& failure);
