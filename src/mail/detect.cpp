// Telling Internet mail from every other message by its first bytes.
#include <algorithm>
#include <cstddef>
#include <cstring>
#include <string>
#include <string_view>

#include "ascii.h"
#include "mail/mail.h"
#include "mail/separator.h"

namespace {

// Lines of mail are at most this long, so a longer field name means text.
constexpr std::size_t kLongestLine = 998;
constexpr std::string_view kMboxStart = "From ";
constexpr std::string_view kMimeVersion = "mime-version";

bool blank(char c) { return c == ' ' || c == '\t'; }
bool nameChar(char c) { return c > ' ' && c < 127 && c != ':'; }

}  // namespace

bool MailStart::feed(std::string_view bytes) {
  for (std::size_t at = 0; at < bytes.size() && state_ != State::known; ++at) {
    if (state_ == State::rest || state_ == State::mbox_line) {
      // The rest of a line does not matter, but for the mbox line's shape.
      const void* end = std::memchr(bytes.data() + at, '\n', bytes.size() - at);
      std::size_t stop =
          end ? static_cast<std::size_t>(static_cast<const char*>(end) - bytes.data())
              : bytes.size();
      if (state_ == State::mbox_line) {
        mbox_line_.append(bytes.data() + at, std::min(stop - at, kLongestSeparator + 1));
        if (mbox_line_.size() > kLongestSeparator ||
            (end && !isMboxSeparator(std::string(kMboxStart) + mbox_line_))) {
          know(false);
          break;
        }
        mbox_ = end != nullptr;
      }
      if (!end) break;
      at = stop;
      state_ = State::line_start;
      continue;
    }
    step(bytes[at]);
  }
  return state_ != State::known;
}

void MailStart::step(char c) {
  switch (state_) {
    case State::mbox_start:
      if (c == kMboxStart[matched_]) {
        if (++matched_ == kMboxStart.size()) state_ = State::mbox_line;
        return;
      }
      // No mbox line after all: what matched starts the first line.
      state_ = State::line_start;
      for (std::size_t i = 0; i < matched_ && state_ != State::known; ++i) step(kMboxStart[i]);
      if (state_ != State::known) step(c);
      return;
    case State::line_start:
      if (c == '\n') return know(mime_ || mbox_);  // the block's end
      if (c == '\r') {
        state_ = State::carriage_return;
      } else if (blank(c)) {
        if (!fields_) return know(false);  // a folded line needs a field before it
        state_ = State::rest;
      } else if (nameChar(c)) {
        name_ = 0;
        mime_name_ = true;
        nameStep(c);
      } else {
        know(false);
      }
      return;
    case State::carriage_return:
      return know(c == '\n' && (mime_ || mbox_));
    case State::name:
      if (c == ':') return endName();
      if (blank(c)) {
        state_ = State::blanks;
      } else if (nameChar(c) && name_ < kLongestLine) {
        nameStep(c);
      } else {
        know(false);
      }
      return;
    case State::blanks:
      if (c == ':') return endName();
      if (!blank(c)) know(false);
      return;
    default:
      return;
  }
}

void MailStart::nameStep(char c) {
  mime_name_ = mime_name_ && name_ < kMimeVersion.size() && lower(c) == kMimeVersion[name_];
  ++name_;
  state_ = State::name;
}

void MailStart::endName() {
  fields_ = true;
  mime_ = mime_ || (mime_name_ && name_ == kMimeVersion.size());
  state_ = State::rest;
}

void MailStart::know(bool mail) {
  mail_ = mail;
  state_ = State::known;
}

bool looksLikeMail(std::string_view bytes) {
  MailStart start;
  start.feed(bytes);
  return start.mail();
}
