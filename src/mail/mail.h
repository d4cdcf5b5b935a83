// Internet mail and mailboxes, read as a mail reader shows them: the one place
// where a message's text comes from mail rather than from the bytes of a file.
// The reading itself lives in a module of its own that the program loads the
// first time it meets mail, so that a plain message costs nothing of it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

struct BlockSource;

// A message of a mailbox as it starts: who wrote it and when.
struct MailMessage {
  std::string sender;     // the first address in From; empty when there is none
  bool dated = false;     // whether Date could be read as a point in time
  std::int64_t date = 0;  // that time, in seconds since 1970 UTC
  std::string date_text;  // the Date field as written; empty when there is none
};

// Where the text of the mail goes, in the order a mail reader shows it.
struct MailSink {
  // Called as each message starts, the forwarded ones inside it excepted. May be empty.
  std::function<void(const MailMessage&)> message;
  // Takes the next piece of visible text and returns false to stop the reading.
  std::function<bool(std::string_view)> text;
  // Set by a reader that wants only what comes last: a mailbox's messages then
  // come last first (see readMailboxMessages), and after each one message_read,
  // when there is one, says whether to go on to the message before it.
  bool last_first = false;
  // (Initialised, so that a sink written as {message, text} needs no more.)
  std::function<bool()> message_read = nullptr;
  // When set, a reading last first offers, after each message it goes on
  // from, the messages before it to read_earlier: the bytes [0, before) of
  // the file fd, whose last separator line ends there (read them with
  // readMailboxPiece, the same messages again, each whole). It returns
  // whether it took them, and then sets read to whether they could be read,
  // which the reading returns without reading them itself.
  std::function<bool(int fd, std::int64_t before, bool& read)> read_earlier = nullptr;
  // When set, a mailbox that comes as a stream (a pipe, what a decoder gives)
  // is not read here: piece is handed each piece of its copy, the bytes
  // [from, to) of the file copy, starting at a separator line, as soon as it
  // has been written (pieces of about piece_size bytes, the last as the copy
  // ends); then copied hears whether all of it could be copied, while copy is
  // still open.
  std::function<void(int copy, std::int64_t from, std::int64_t to)> piece = nullptr;
  std::function<void(bool all)> copied = nullptr;
  std::int64_t piece_size = 0;
};

// True when bytes, the start of a file, are Internet mail: a header block
// (field lines, folded or not, up to an empty line, which bytes must hold)
// with a MIME-Version field among them, or a mailbox: an mbox separator line
// (see mail/separator.h) followed by a header block, MIME or not. Anything
// else is read as plain text: a message whose first lines look like header
// fields without declaring MIME, mail without MIME (its text is plain text
// anyway) and a header block that does not end.
bool looksLikeMail(std::string_view bytes);

// The same told from a file's bytes as they come, in pieces of any size.
class MailStart {
 public:
  // Looks at the next bytes of the file; false once the answer is known.
  bool feed(std::string_view bytes);
  // Whether the file is mail; at the end of the file also when feed has not
  // told (a header block without an end is no mail).
  bool mail() const { return mail_; }

 private:
  enum class State {
    mbox_start,
    mbox_line,
    line_start,
    carriage_return,
    name,
    blanks,
    rest,
    known
  };
  void step(char c);
  void nameStep(char c);
  void endName();
  void know(bool mail);

  State state_ = State::mbox_start;
  std::size_t matched_ = 0;  // of the mbox line's start
  std::string mbox_line_;    // the mbox line so far
  bool mbox_ = false;        // it is a separator: the file is a mailbox
  std::size_t name_ = 0;     // the length of the field name so far
  bool mime_name_ = false;   // which is MIME-Version so far
  bool fields_ = false;
  bool mime_ = false;
  bool mail_ = false;
};

// The same for the file whose bytes source gives, however long its header
// block: first is the block that source gave first. Where first does not tell,
// the file is looked at further, where it lies; bytes that cannot be read
// twice (standard input, a pipe, a decoder's) are first copied to a temporary
// file, which source then reads from its start, first being its first block.
// Where no copy can be made, first alone tells, as it did before anything was
// read after it.
bool isMail(BlockSource& source, std::string_view& first);

// True when this program can read mail: its mail module is there, whole and
// where it may be loaded from. It is loaded only once a message needs it.
bool haveMailReader();

// How mail met in path (which looksLikeMail) is read. True: as mail, this
// program having a mail reader. False: as plain text, without one (a build
// without it, or no module that may be loaded), notice then holding what the
// error console is to hear of it unless told says it heard so already (told
// is set); or not at all when fault is set, the module found being no whole
// shared library, which the reading then fails with. A module that does not
// load or is of another make fails the reading of the first message that
// needs it, which then says why.
bool readAsMail(const std::string& path, bool& told, std::string& notice, std::string& fault);

// What to say of the mail in path when it is not to be read as plain text
// and this program has no mail reader: why the module found can't be used,
// or that there is none.
std::string noMailReaderMessage(const std::string& path);

// What to say when a reading of mail failed: why the mail module can't be
// used when that is why (it is loaded only when a message first needs it, and
// a module found whole may still not load or be of another make), otherwise.
std::string mailReadingFailure(const std::string& otherwise);

// Hands sink the visible text of the mail in path ("-" is standard input),
// message by message, with a newline between parts and between messages so
// that their lines do not run together. Decoded bytes are passed on as they
// are. False when the file cannot be opened or read, or there is no mail
// reader.
bool readMailText(const std::string& path, MailSink& sink);

// The same for the file whose bytes source gives; first is the block it gave
// first, if any. Bytes that cannot be read again (standard input, a pipe, what
// a decoder gives) are copied to a temporary file on the way, so that their
// mail is read in bounded memory however large it is.
bool readMailText(BlockSource& source, std::string_view first, MailSink& sink);

// Where a mailbox in the seekable file fd may be cut into pieces that are
// read on their own (see readMailPiece): 0, then the first separator line at
// or after each further multiple of piece, while one is left. False when fd
// holds no mailbox that this program reads as mail, or cannot be read.
bool mailboxPieces(int fd, std::int64_t piece, std::vector<std::int64_t>& starts);

// The messages of one piece of such a mailbox, whose separator lines start in
// [from, to), as readMailText gives them there. False as readMailText.
bool readMailPiece(int fd, std::int64_t from, std::int64_t to, MailSink& sink);
