/*
 * Turns a path, standard input, bytes in memory or a piece of a mailbox into messages for a sink.
 * A whole file goes through readMessageFile, which tries the bases known by name, then opens the
 * file and gives its first block to readFileInput; a folder's walk calls it file by file. A large
 * mailbox can instead be cut by mailboxPiecesOf and read with readMailboxPiece. The running totals
 * in sink.read are shared by these paths, so they are added to and not reset.
 */
#include "messages/messages.h"

#include "blocks.h"
#include "dostext.h"
#include "exit.h"
#include "format.h"
#include "mail/mail.h"
#include "mail/mailbox.h"
#include "messages/bases.h"
#include "messages/file_input.h"
#include "messages/folder.h"
#include "messages/jam.h"
#include "messages/kinds.h"
#include "messages/stored.h"
#include "safe_text.h"
#include "unpack/packing.h"

namespace {

std::string folderMessage(const std::string& path) {
  return format("\"%s\" is a folder, not a message file...", safeText(path).c_str());
}

}  // namespace

bool readMessageFile(const std::string& path, bool standard_input, MessageSink& sink,
                     std::string& failure) {
  // Tells whether a base reader took the path, apart from whether the reading succeeded: a base
  // that fails ends the call too, and is not tried again as an ordinary file.
  bool base = false;
  if (!standard_input) {
    std::string header = jamHeaderOfCompanion(path);
    if (!header.empty()) return readMessageFile(header, false, sink, failure);
    bool read = readBaseByName(path, sink, failure, base);
    if (base) return read;
  }
  if (sink.opening) sink.opening(path);
  FileBlocks file;
  if (!(standard_input ? file.openStandardInput() : file.open(path))) {
    // A path that does not open may still stand for a base: NAME for its NAME.jhr, or a folder of
    // stored messages.
    std::string header, text;
    if (!standard_input && jamBaseOf(path, header, text))
      return readMessageFile(header, false, sink, failure);
    bool read = !standard_input && readBaseInPlaceOf(path, sink, failure, base);
    if (base) return read;
    failure = !standard_input && isFolder(path) ? folderMessage(path) : cantOpenMessage(path);
    return false;
  }
  file.shrunk_message = cantOpenMessage(path) + "\n";
  ++sink.read.files;
  tellProgress(sink);
  BlockSource blocks = blocksOf(file);
  // Counts each block as it is drawn. This has to be in place before the first next() below, or
  // the first block would be missing from the total. It holds file and sink by reference, so
  // blocks must not outlive this call.
  blocks.next = [&file, &sink] {
    std::string_view block = file.next();
    sink.read.bytes += block.size();
    tellProgress(sink);
    return block;
  };
  unsigned long long before = sink.read.bytes;
  FileInput in{path, blocks, blocks.next()};
  bool read = readFileInput(in, sink, failure);
  // Asked before read is looked at: a file that was cut short fails even when its reader was
  // content.
  if (file.cutShort()) {
    failure = cantOpenMessage(path);
    return false;
  }
  if (!read) return false;
  // A reader that reads the file by itself (the mail reader) is through it now.
  if (file.regular && before + file.size > sink.read.bytes) {
    // With 1000 bytes counted before, a 500-byte file and 64 bytes drawn through blocks, the total
    // goes from 1064 to 1500.
    sink.read.bytes = before + file.size;
    tellProgress(sink);
  }
  return true;
}

bool readMessageBytes(const std::string& name, std::string_view bytes, MessageSink& sink,
                      std::string& failure) {
  ++sink.read.files;
  sink.read.bytes += bytes.size();
  tellProgress(sink);
  BlockSource blocks;
  // The bytes are handed over whole as the first block, so the source behind them is at its end
  // from the start.
  blocks.next = [] { return std::string_view(); };
  blocks.failed = [] { return false; };
  FileInput in{name, blocks, bytes, 0, true};
  return readFileInput(in, sink, failure);
}

bool readMessagesUnder(const std::string& path, MessageSink& sink, std::string& failure) {
  // A folder of stored messages is one base and is read as such, not walked file by file.
  if (isStandardStream(path) || !isFolder(path) || isStoredFolder(path))
    return readMessageFile(path, isStandardStream(path), sink, failure);
  bool read = true;
  std::string unreadable;
  bool walked = walkFolder(
      path,
      [&](const std::string& file) {
        if (isJamCompanion(file)) return true;
        // A file that has gone may leave its text in failure; that counts only when this function
        // returns false.
        if (readMessageFile(file, false, sink, failure) || isGone(file)) return true;
        read = false;
        return false;
      },
      unreadable);
  if (!walked) failure = cantOpenMessage(unreadable);
  return walked && read;
}

bool mailboxPiecesOf(const std::string& path, std::int64_t piece,
                     std::vector<std::int64_t>& starts) {
  // A base named by its files' names is read as the base, whatever it holds.
  if (isJamCompanion(path) || isStoredMessageName(path)) return false;
  FileBlocks file;
  // With a piece of 1000 bytes, a file of 1999 is refused and one of 2000 goes on.
  if (!file.open(path) || !file.regular || file.size < 2 * static_cast<unsigned long long>(piece))
    return false;
  BlockSource blocks = blocksOf(file);
  std::string_view first = blocks.next();
  // Pieces are read by their offsets in the file, so its bytes must be seekable and not packed.
  if (blocks.seekable_fd < 0 || isPacked(first) || !isMail(blocks, first)) return false;
  return mailboxPieces(blocks.seekable_fd, piece, starts);
}

bool readMailboxPiece(const std::string& path, std::int64_t from, std::int64_t to,
                      MessageSink& sink, std::string& failure) {
  if (from == 0 && sink.opening) sink.opening(path);
  FileBlocks file;
  if (!file.open(path)) {
    failure = cantOpenMessage(path);
    return false;
  }
  // Only the piece at 0 counts the file, so that a mailbox read in many pieces adds one to the
  // total.
  if (from == 0) {
    ++sink.read.files;
    tellProgress(sink);
  }
  BlockSource blocks = blocksOf(file);
  FileInput in{path, blocks, {}};
  MailSink mail = mailSinkOf(sink);
  std::string fault;
  // Whether the file is read as mail is asked once, with the piece at 0; later pieces go straight
  // to their messages, so a notice is not repeated.
  bool read = (from != 0 || mailIsRead(path, sink, fault)) &&
              readMailPiece(blocks.seekable_fd, from, to, mail);
  // The piece was all there when it was cut; the file has been cut shorter since.
  if (file.sizeNow() >= 0 && file.sizeNow() < to) {
    failure = cantOpenMessage(path);
    return false;
  }
  if (read) {
    // Pieces [0, 1000) and [1000, 2500) add 1000 and 1500, together the 2500 bytes of the whole
    // file.
    sink.read.bytes += static_cast<unsigned long long>(to - from);
    tellProgress(sink);
    return true;
  }
  failure = fault.empty() ? mailReadingFailure(readFailure(in)) : fault;
  return false;
}

bool readCopyPiece(const std::string& path, const std::string& name, std::int64_t from,
                   std::int64_t to, MessageSink& sink, std::string& failure) {
  FileBlocks file;
  MailSink mail = mailSinkOf(sink);
  // The copy is opened at path, but a failure speaks of name, the stream that the user knows.
  if (file.open(path) && readMailPiece(blocksOf(file).seekable_fd, from, to, mail)) return true;
  failure = mailReadingFailure(cantOpenMessage(name));
  return false;
}

void openMailboxPieces(int fd, std::int64_t before, std::int64_t piece,
                       std::vector<std::int64_t>& starts) {
  // A mailbox that cannot be cut becomes one piece from 0. Starts at or past before are then
  // dropped, though the first one stays: 0, 400 and 900 with before at 900 leave 0 and 400.
  if (!mailboxPieces(fd, piece, starts)) starts.assign(1, 0);
  while (starts.size() > 1 && starts.back() >= before) starts.pop_back();
}

bool readOpenMailboxPiece(int fd, std::int64_t from, std::int64_t to, MessageSink& sink) {
  MailSink mail = mailSinkOf(sink);
  return readMailPiece(fd, from, to, mail);
}

int openMailboxAgain(int fd) { return openAgain(fd); }
bool mailboxOpensAgain(int fd) { return opensAgain(fd); }

bool comesAsStream(const std::string& path) {
  FileBlocks file;
  return file.open(path) && isPacked(file.next());
}

bool fileBytes(const std::string& path, std::string& bytes, int& packing, std::string& failure) {
  bytes.clear();
  FileBlocks file;
  if (!file.open(path)) {
    failure = isFolder(path) ? folderMessage(path) : cantOpenMessage(path);
    return false;
  }
  BlockSource blocks = blocksOf(file);
  FileInput in{path, blocks, blocks.next()};
  packing = packingOf(in.first);
  BlockSource held;
  if (packing && !unpackPacked(in, held, failure)) return false;
  // Binds to whichever source was chosen, so the loop and the failed() check below ask the same
  // one. Its first block is already drawn and is therefore appended first.
  FileInput inside{path, packing ? held : blocks, packing ? held.next() : in.first, 1};
  for (std::string_view block = inside.first; !block.empty(); block = inside.blocks.next())
    bytes.append(block);
  // An empty block ends the loop at a failure as well as at the end, and only this tells them
  // apart; after a failure, bytes keeps what was read so far.
  if (!inside.blocks.failed()) return true;
  failure = readFailure(inside);
  return false;
}
