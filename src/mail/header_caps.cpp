#include "mail/header_caps.h"

#include <gmime/gmime.h>

#include <algorithm>
#include <cstring>
#include <string_view>

#include "ascii.h"

namespace {

// GMime nests no deeper than 1024 multiparts; boundaries deeper than that are
// not followed either.
constexpr std::size_t kDeepestBoundary = 2048;
// GMime finds a boundary line of up to about 4 KB; a longer boundary is not
// followed here, and the multipart's text is cut off by the boundary around it.
constexpr std::size_t kLongestBoundary = 4000;
// The overwritten bytes are lines of this length at most.
constexpr std::size_t kFillerLine = 64;
constexpr std::size_t kLongestName = 998;

// The fields this program reads; their order gives their bits in seen_.
constexpr std::string_view kUsed[] = {"from",
                                      "date",
                                      "mime-version",
                                      "content-type",
                                      "content-transfer-encoding",
                                      "content-disposition"};
constexpr int kContentType = 3;

bool blank(char c) { return c == ' ' || c == '\t'; }
bool nameChar(char c) { return c > ' ' && c < 127 && c != ':'; }

// Whether text starts with lower, a word in lower case, in any case.
bool startsWithWord(std::string_view text, std::string_view lower) {
  if (text.size() < lower.size()) return false;
  for (std::size_t i = 0; i < lower.size(); ++i)
    if (g_ascii_tolower(text[i]) != lower[i]) return false;
  return true;
}

int usedField(std::string_view name) {
  for (int i = 0; i < static_cast<int>(std::size(kUsed)); ++i)
    if (name.size() == kUsed[i].size() && startsWithWord(name, kUsed[i])) return i;
  return -1;
}

// Only a multipart or a message has parts to follow: a Content-Type that
// names neither is not parsed at all.
bool mayShapeParts(std::string_view value) {
  for (std::size_t at = 0; at < value.size(); ++at) {
    if (value[at] != 'm' && value[at] != 'M') continue;
    std::string_view rest = value.substr(at);
    if (startsWithWord(rest, "message") || startsWithWord(rest, "multipart")) return true;
  }
  return false;
}

}  // namespace

HeaderCaps::HeaderCaps(bool mbox) : mbox_(mbox), part_(Part::body) {
  // A mailbox's first message starts with its "From " line.
  if (!mbox) startMessage();
}

std::size_t HeaderCaps::take(char* bytes, std::size_t n, bool at_end) {
  std::size_t at = 0;
  while (at < n) {
    if (at_line_start_) {
      if (!lineStart(bytes, at, n, at_end)) return at;
    } else {
      std::size_t next = lineRest(bytes, at, n, at_end);
      if (finished_ || (next == at && (text_ || rest_ != Rest::pass))) return at;
      at = next;
    }
  }
  return n;
}

// Settles what the line at bytes[at] is, once enough of it is there.
bool HeaderCaps::lineStart(char* bytes, std::size_t at, std::size_t n, bool at_end) {
  // Of a body, only the lines that may end it matter.
  char first = bytes[at];
  bool may_end = (first == '-' && !stack_.empty()) || (mbox_ && first == 'F');
  if (part_ == Part::body && !may_end) {
    rest_ = Rest::pass;
    text_ = between_;
    at_line_start_ = false;
    return true;
  }
  std::size_t look = std::min(n - at, kHeadRoom);
  const void* end = std::memchr(bytes + at, '\n', look);
  bool complete = end != nullptr || (at_end && n - at < kHeadRoom);
  if (!complete && look < kHeadRoom) return false;
  std::size_t length =
      end ? static_cast<std::size_t>(static_cast<const char*>(end) - bytes) - at + 1 : look;
  std::string_view head(bytes + at, length);
  at_line_start_ = false;
  rest_ = Rest::pass;
  text_ = false;
  bool own = own_boundary_;
  own_boundary_ = false;

  if (mbox_ && startsWith(head, "From ")) {
    startMessage();
    return true;
  }
  bool final = false;
  int level = startsWith(head, "--") ? boundaryLevel(head, complete, final) : -1;
  if (level >= 0 && (final || parts_ < kPartCap || own)) {
    endField();
    onBoundary(level, final);
    return true;
  }
  if (level >= 0) {
    // Hidden: GMime sees a line that is no header field, or text.
    if (part_ == Part::header) {
      endField();
      in_field_ = true;
      field_left_ = 0;
    }
    rest_ = part_ == Part::header ? Rest::header : Rest::fill;
    return true;
  }
  if (part_ == Part::body) {
    text_ = between_;
    return true;
  }

  if (head == "\n" || head == "\r\n") {
    endField();
    endBlock();
    return true;
  }
  rest_ = Rest::header;
  if (blank(first)) {
    if (!in_field_) startField({});  // folded lines without a field
    return true;
  }
  std::size_t name = 0;
  while (name < head.size() && name < kLongestName && nameChar(head[name])) ++name;
  std::size_t colon = name;
  while (colon < head.size() && blank(head[colon])) ++colon;
  bool field = name > 0 && colon < head.size() && head[colon] == ':';
  startField(field ? head.substr(0, name) : std::string_view());
  return true;
}

// Passes, keeps or overwrites the rest of the line that starts at or before
// bytes[at], up to its end or the end of bytes. Returns where it stopped.
std::size_t HeaderCaps::lineRest(char* bytes, std::size_t at, std::size_t n, bool at_end) {
  if (rest_ == Rest::pass) {
    std::size_t stop = n;
    if (text_) {
      std::size_t cap = text_kept_ < kMessageHeaderBudget ? kFieldCap : kLateFieldCap;
      if (text_run_ >= cap) return endText(bytes, at, n, at_end);
      stop = std::min(n, at + (cap - text_run_));
    }
    const void* end = std::memchr(bytes + at, '\n', stop - at);
    std::size_t next =
        end ? static_cast<std::size_t>(static_cast<const char*>(end) - bytes) + 1 : stop;
    if (text_) {
      text_run_ += next - at;
      text_kept_ += next - at;
    }
    run_ = end ? 0 : run_ + (next - at);
    at_line_start_ = end != nullptr;
    return next;
  }
  std::size_t none = 0;
  std::size_t& left = rest_ == Rest::header ? field_left_ : none;
  while (at < n) {
    if (left > 0) {
      // Kept up to the line's end or the cap, whichever comes first.
      std::size_t stop = std::min(n, at + left);
      const void* end = std::memchr(bytes + at, '\n', stop - at);
      std::size_t next =
          end ? static_cast<std::size_t>(static_cast<const char*>(end) - bytes) + 1 : stop;
      left -= next - at;
      kept_ += next - at;
      if (content_type_) value_.append(bytes + at, next - at);
      if (end) {
        at_line_start_ = true;
        run_ = 0;
        return next;
      }
      run_ += next - at;
      at = next;
      cut_here_ = left == 0;
      continue;
    }
    char c = bytes[at];
    if (c == '\n') {
      at_line_start_ = true;
      run_ = 0;
      cut_here_ = false;
      return at + 1;
    }
    if (!fillByte(bytes, at, n, at_end)) return at;
    ++at;
  }
  return at;
}

// Ends at bytes[at] the text around a multipart's parts, which GMime keeps
// whole: what follows becomes a part of its own (or in a mailbox a message
// without a sender) that is no text and whose content stays in the file, as
// GMime reads the bytes written here. The text after the outermost multipart
// of a lone message is where GMime is given the file's end. Returns where the
// reading goes on: at, or n to keep back what is left.
std::size_t HeaderCaps::endText(char* bytes, std::size_t at, std::size_t n, bool at_end) {
  std::string start = run_ > 0 ? "\n" : "";
  auto around = std::find_if(stack_.rbegin(), stack_.rend(),
                             [](const Boundary& boundary) { return boundary.followed; });
  if (around != stack_.rend()) {
    start += "--" + around->text + "\n";
  } else if (mbox_) {
    start += "From \n";
  } else {
    finished_ = true;
    return at;
  }
  start += "Content-Type: application/octet-stream\n\n";
  text_ = false;
  if (n - at < start.size()) {
    if (!at_end) {
      text_ = true;  // again once more bytes are there
      return at;
    }
    return n;  // the file ends first
  }
  std::memcpy(bytes + at, start.data(), start.size());
  own_boundary_ = true;
  text_run_ = 0;
  // At the start of a line, the written boundary is that line.
  at_line_start_ = run_ == 0;
  return at;
}

// Overwrites bytes[at], a byte GMime is not to keep: with a line end where
// one is due (so that GMime keeps no long line either), else with an x, which
// also starts each overwritten line, so that it is neither a folded line nor
// empty. False when it needs the next two bytes to tell.
bool HeaderCaps::fillByte(char* bytes, std::size_t at, std::size_t n, bool at_end) {
  bool due = run_ > 0 && (run_ >= kFillerLine || cut_here_);
  if (due) {
    if (!at_end && at + 2 >= n) return false;
    char next = at + 1 < n ? bytes[at + 1] : 'x';
    bool line_ends = next == '\n' || (next == '\r' && at + 2 < n && bytes[at + 2] == '\n');
    if (!line_ends) {
      bytes[at] = '\n';
      run_ = 0;
      cut_here_ = false;
      return true;
    }
  }
  // Where the field's kept part would get one more character, a blank does
  // least harm: GMime drops it at the end of a value.
  bytes[at] = cut_here_ ? ' ' : 'x';
  cut_here_ = false;
  ++run_;
  return true;
}

int HeaderCaps::boundaryLevel(std::string_view head, bool complete, bool& final) const {
  std::string_view text = head;
  text.remove_prefix(2);
  if (complete && !text.empty() && text.back() == '\n') text.remove_suffix(1);
  while (!text.empty() && (blank(text.back()) || text.back() == '\r')) text.remove_suffix(1);
  auto innermost = [this](std::string_view boundary) {
    auto found = levels_.find(std::string(boundary));
    return found == levels_.end() ? -1 : found->second.back();
  };
  int level = innermost(text);
  final = false;
  if (text.size() >= 2 && text.substr(text.size() - 2) == "--") {
    int closed = innermost(text.substr(0, text.size() - 2));
    if (closed > level) {
      level = closed;
      final = true;
    }
  }
  return level;
}

void HeaderCaps::onBoundary(int level, bool final) {
  while (static_cast<int>(stack_.size()) > level + 1) pop();
  text_run_ = 0;
  if (final) {
    pop();
    part_ = Part::body;
    between_ = true;
    return;
  }
  between_ = false;
  ++parts_;
  part_ = Part::header;
  startBlock(stack_.back().digest);
}

void HeaderCaps::startMessage() {
  kept_ = 0;
  text_kept_ = 0;
  text_run_ = 0;
  between_ = false;
  parts_ = 0;
  stack_.clear();
  levels_.clear();
  part_ = Part::header;
  startBlock(false);
  top_block_ = true;
}

void HeaderCaps::startBlock(bool parent_digest) {
  top_block_ = false;
  parent_digest_ = parent_digest;
  typed_ = false;
  message_ = false;
  boundaries_.clear();
  seen_ = 0;
  in_field_ = false;
  content_type_ = false;
  value_.clear();
}

// A field named name starts, or a line that is no field when name is empty.
void HeaderCaps::startField(std::string_view name) {
  endField();
  in_field_ = true;
  int used = name.empty() ? -1 : usedField(name);
  bool first = used >= 0 && !(seen_ & (1u << used)) && (used >= kContentType || top_block_);
  if (used >= 0) seen_ |= 1u << used;
  if (kept_ < kMessageHeaderBudget)
    field_left_ = kFieldCap;
  else
    field_left_ = first ? kLateFieldCap : 0;
  content_type_ = used == kContentType && field_left_ > 0;
  cut_here_ = false;
}

// A kept Content-Type tells what follows the block, read as GMime reads it.
void HeaderCaps::endField() {
  if (in_field_ && content_type_) typed_ = true;
  if (in_field_ && content_type_ && mayShapeParts(value_)) {
    std::size_t colon = value_.find(':');
    GMimeContentType* type = g_mime_content_type_parse(
        nullptr, value_.c_str() + (colon == std::string::npos ? 0 : colon + 1));
    if (type) {
      const char* boundary = g_mime_content_type_get_parameter(type, "boundary");
      if (g_mime_content_type_is_type(type, "multipart", "*") && boundary && *boundary)
        boundaries_.push_back(
            {boundary, g_mime_content_type_is_type(type, "multipart", "digest") != 0, true});
      message_ = message_ || g_mime_content_type_is_type(type, "message", "rfc822") ||
                 g_mime_content_type_is_type(type, "message", "news") ||
                 g_mime_content_type_is_type(type, "message", "global");
      g_object_unref(type);
    }
  }
  in_field_ = false;
  content_type_ = false;
  value_.clear();
}

// The empty line after a header block: a multipart's boundaries come into
// force, and a forwarded message's header block follows.
void HeaderCaps::endBlock() {
  std::size_t depth = stack_.size();
  for (const Boundary& boundary : boundaries_) push(boundary.text, boundary.digest);
  text_run_ = 0;
  between_ = false;
  if (message_ || (!typed_ && parent_digest_)) {
    startBlock(false);
  } else {
    part_ = Part::body;
    between_ = stack_.size() > depth;  // before a multipart's first part
  }
}

void HeaderCaps::push(const std::string& boundary, bool digest) {
  if (stack_.size() >= kDeepestBoundary) return;
  bool followed = boundary.size() <= kLongestBoundary;
  if (followed) levels_[boundary].push_back(static_cast<int>(stack_.size()));
  stack_.push_back({boundary, digest, followed});
}

void HeaderCaps::pop() {
  if (stack_.empty()) return;
  if (stack_.back().followed) {
    auto found = levels_.find(stack_.back().text);
    found->second.pop_back();
    if (found->second.empty()) levels_.erase(found);
  }
  stack_.pop_back();
}
