// What GMime is given of a mail file's header fields. GMime keeps each header
// block whole in memory and decodes address fields as it parses them, at up to
// ten times their size, so a hostile field of hundreds of MB would cost GBs.
// The bytes it is not to keep are overwritten before it sees them, with short
// lines that are no header field (which GMime passes over without keeping
// them): every offset stays as it is in the file, so the parts' contents are
// still read from the file itself, and mail within the caps below reaches
// GMime byte for byte as it is stored. Where the text around a multipart's
// parts runs past the caps, a boundary (or in a mailbox a "From " line) is
// written in its place, followed by a part that is no text, whose content
// GMime leaves in the file.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

// A real header field has a few hundred bytes, a long Received or DKIM field a
// few KB; this keeps any field with room to spare.
inline constexpr std::size_t kFieldCap = std::size_t{64} << 10;
// Real messages have a few KB of header fields, a digest of forwarded mail some
// hundred KB. Past this much in one message (its parts' and forwarded messages'
// fields together), only the first of each field this program uses in a header
// block is kept (From, Date and MIME-Version only in the message's own), and
// that cut to kLateFieldCap. The text around a multipart's parts, which no
// reader shows but GMime keeps whole, is held to the same caps.
inline constexpr std::size_t kMessageHeaderBudget = std::size_t{1} << 20;
inline constexpr std::size_t kLateFieldCap = 256;
// GMime builds a whole message's parts in memory, some KB each with their
// fields; past this many parts of one message, a boundary that would start
// another one is hidden, so that the rest of the multipart reads as the text
// of its last part.
inline constexpr std::size_t kPartCap = 5000;

// Follows the structure of a mail file as GMime will parse it (header blocks,
// the boundaries of multiparts, forwarded messages, and in a mailbox its "From "
// lines) and overwrites, in the bytes handed to it, what is past the caps.
class HeaderCaps {
 public:
  explicit HeaderCaps(bool mbox);

  // Takes the next n bytes of the file and returns how many of them are
  // settled, changed where they must be; the bytes after those must be handed
  // in again, at the start of the next call and followed by the file's next
  // bytes. at_end tells that the file ends with these bytes; then all are
  // settled. Fewer than kHeadRoom unsettled bytes are kept back at most.
  std::size_t take(char* bytes, std::size_t n, bool at_end);

  // True when GMime is to be given nothing after the bytes settled so far.
  bool finished() const { return finished_; }

  // The most bytes that take may keep back.
  static constexpr std::size_t kHeadRoom = kFieldCap + 64;

 private:
  enum class Part { header, body };
  enum class Rest { pass, header, fill };  // what becomes of the rest of a line

  struct Boundary {
    std::string text;
    bool digest;  // a multipart/digest, whose parts are messages by default
    bool followed;
  };

  bool lineStart(char* bytes, std::size_t at, std::size_t n, bool at_end);
  std::size_t lineRest(char* bytes, std::size_t at, std::size_t n, bool at_end);
  std::size_t endText(char* bytes, std::size_t at, std::size_t n, bool at_end);
  bool fillByte(char* bytes, std::size_t at, std::size_t n, bool at_end);
  // The level of the boundary that head (a line's start) is, or -1; final tells
  // whether it closes its multipart.
  int boundaryLevel(std::string_view head, bool complete, bool& final) const;
  void onBoundary(int level, bool final);
  void startMessage();
  void startBlock(bool parent_digest);
  void startField(std::string_view name);
  void endField();
  void endBlock();
  void push(const std::string& boundary, bool digest);
  void pop();

  bool mbox_;
  Part part_;
  bool at_line_start_ = true;
  Rest rest_ = Rest::pass;
  std::size_t run_ = 0;    // bytes since the last line end, as GMime will see them
  bool cut_here_ = false;  // a field's kept part ends right before the next byte

  // The message.
  std::size_t kept_ = 0;  // header bytes kept in it
  std::size_t parts_ = 0;
  bool finished_ = false;
  bool between_ = false;  // the body is the text before a multipart's parts or after them
  bool text_ = false;     // the line is of that text
  std::size_t text_run_ = 0;
  std::size_t text_kept_ = 0;  // of such text in the message
  bool own_boundary_ = false;  // the next line is a boundary written here
  std::vector<Boundary> stack_;
  std::unordered_map<std::string, std::vector<int>> levels_;

  // The header block.
  bool top_block_ = false;  // the message's own header block
  bool parent_digest_ = false;
  bool typed_ = false;    // a Content-Type was kept
  bool message_ = false;  // the block's content is a message
  std::vector<Boundary> boundaries_;
  unsigned seen_ = 0;  // which used fields were met, one bit each

  // The field.
  bool in_field_ = false;
  std::size_t field_left_ = 0;
  bool content_type_ = false;
  std::string value_;
};
