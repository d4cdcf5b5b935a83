#include "mail/reader.h"

#include <gmime/gmime.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <new>
#include <string>
#include <string_view>
#include <vector>

#include "mail/capped_stream.h"
#include "mail/mailbox.h"
#include "mail/message_start.h"
#include "mail/parts.h"

namespace {

// How much of a part is decoded at a time.
constexpr std::size_t kPiece = std::size_t{1} << 16;

// GMime is set up once per process, the first time it is needed, and shut
// down again when the process ends.
void startGMime() {
  static const bool started = [] {
    g_mime_init();
    std::atexit(g_mime_shutdown);
    return true;
  }();
  (void)started;
}

std::string textOf(const char* text) { return text ? text : ""; }

std::string addressOf(InternetAddress* address) {
  return textOf(internet_address_mailbox_get_addr(INTERNET_ADDRESS_MAILBOX(address)));
}

// list's entries as GMime took them apart: its mailboxes, and its groups with
// the mailboxes among their members.
std::vector<MailAddress> entriesOf(InternetAddressList* list) {
  std::vector<MailAddress> entries;
  for (int i = 0; list && i < internet_address_list_length(list); ++i) {
    InternetAddress* address = internet_address_list_get_address(list, i);
    if (INTERNET_ADDRESS_IS_MAILBOX(address)) {
      entries.push_back({addressOf(address), false, {}});
    } else if (INTERNET_ADDRESS_IS_GROUP(address)) {
      MailAddress group{{}, true, {}};
      InternetAddressList* members =
          internet_address_group_get_members(INTERNET_ADDRESS_GROUP(address));
      for (int j = 0; members && j < internet_address_list_length(members); ++j) {
        InternetAddress* member = internet_address_list_get_address(members, j);
        if (INTERNET_ADDRESS_IS_MAILBOX(member)) group.members.push_back(addressOf(member));
      }
      entries.push_back(std::move(group));
    }
  }
  return entries;
}

// What the walk is told of a message by GMime: who wrote it and when.
MailMessage startOf(GMimeMessage* message) {
  MailMessage start;
  start.sender = mailSender(entriesOf(g_mime_message_get_from(message)));
  GDateTime* date = g_mime_message_get_date(message);
  dateMail(start, date ? static_cast<double>(g_date_time_to_unix(date)) : NAN);
  if (const char* date_text = g_mime_object_get_header(GMIME_OBJECT(message), "Date"))
    start.date_text = date_text;
  return start;
}

// The parts of object, at depth, as GMime took them apart, the parts of a
// part at most kDeepestPart deep included; leaves gets the GMime part whose
// content each leaf is, its content being its place there.
MailPart partsOf(GMimeObject* object, int depth, std::vector<GMimePart*>& leaves) {
  MailPart part;
  if (GMimeContentType* type = g_mime_object_get_content_type(object)) {
    part.type = textOf(g_mime_content_type_get_media_type(type));
    part.subtype = textOf(g_mime_content_type_get_media_subtype(type));
    part.format = textOf(g_mime_content_type_get_parameter(type, "format"));
    part.delsp = textOf(g_mime_content_type_get_parameter(type, "delsp"));
  }
  if (GMimeContentDisposition* disposition = g_mime_object_get_content_disposition(object))
    part.disposition = textOf(g_mime_content_disposition_get_disposition(disposition));
  bool inner = depth <= kDeepestPart;
  if (GMIME_IS_MESSAGE_PART(object)) {
    part.shape = MailPart::Shape::kMessage;
    GMimeMessage* message = g_mime_message_part_get_message(GMIME_MESSAGE_PART(object));
    if (message) part.start = startOf(message);
    GMimeObject* body = message ? g_mime_message_get_mime_part(message) : nullptr;
    if (body && inner) part.parts.push_back(partsOf(body, depth + 1, leaves));
  } else if (GMIME_IS_MULTIPART(object)) {
    part.shape = MailPart::Shape::kMultipart;
    GMimeMultipart* multipart = GMIME_MULTIPART(object);
    for (int i = 0; inner && i < g_mime_multipart_get_count(multipart); ++i)
      if (GMimeObject* each = g_mime_multipart_get_part(multipart, i))
        part.parts.push_back(partsOf(each, depth + 1, leaves));
  } else {
    part.content = leaves.size();
    leaves.push_back(GMIME_IS_PART(object) ? GMIME_PART(object) : nullptr);
  }
  return part;
}

struct Reader {
  Reader(MailSink& sink, std::vector<char>& buffer)
      : walk(sink, [this](const MailPart& leaf, MailWalk& to) { readText(leaf, to); }),
        piece(buffer) {}

  MailWalk walk;
  std::vector<char>& piece;        // what is being decoded
  std::vector<char> stored;        // what GMime is given of the file
  std::vector<GMimePart*> leaves;  // of the message being read

  // One message of the file: its bytes [start, end), to its end when end is -1.
  void readMessage(int fd, gint64 start, gint64 end) {
    GMimeStream* file = cappedMailStream(fd, start, end, stored);
    GMimeParser* parser = g_mime_parser_new_with_stream(file);
    g_mime_parser_set_format(parser, GMIME_FORMAT_MESSAGE);
    // The parts' contents stay in the file, read only when they are shown.
    g_mime_parser_set_persist_stream(parser, TRUE);
    if (GMimeMessage* message = g_mime_parser_construct_message(parser, nullptr)) {
      MailPart whole;
      whole.shape = MailPart::Shape::kMessage;
      whole.start = startOf(message);
      if (GMimeObject* body = g_mime_message_get_mime_part(message))
        whole.parts.push_back(partsOf(body, 0, leaves));
      walk.show(whole);
      leaves.clear();
      g_object_unref(message);
    }
    g_object_unref(parser);
    bool ran_out = cappedStreamRanOut(file);
    g_object_unref(file);
    if (ran_out) throw std::bad_alloc();
  }

  // A leaf's content, decoded from its transfer encoding as it is read.
  void readText(const MailPart& leaf, MailWalk& to) {
    GMimePart* part = leaves[leaf.content];
    GMimeDataWrapper* content = part ? g_mime_part_get_content(part) : nullptr;
    GMimeStream* stored = content ? g_mime_data_wrapper_get_stream(content) : nullptr;
    if (!stored) return;
    GMimeStream* decoded = g_mime_stream_filter_new(stored);
    GMimeContentEncoding encoding = g_mime_data_wrapper_get_encoding(content);
    if (encoding == GMIME_CONTENT_ENCODING_BASE64 ||
        encoding == GMIME_CONTENT_ENCODING_QUOTEDPRINTABLE ||
        encoding == GMIME_CONTENT_ENCODING_UUENCODE) {
      GMimeFilter* filter = g_mime_filter_basic_new(encoding, FALSE);
      g_mime_stream_filter_add(GMIME_STREAM_FILTER(decoded), filter);
      g_object_unref(filter);
    }
    g_mime_stream_reset(decoded);
    for (;;) {
      ssize_t n = g_mime_stream_read(decoded, piece.data(), piece.size());
      if (n <= 0 || !to.take(std::string_view(piece.data(), static_cast<std::size_t>(n)))) break;
    }
    g_object_unref(decoded);
  }
};

}  // namespace

bool readMailMessage(int fd, std::int64_t start, std::int64_t end, MailSink& sink) {
  struct Own {
    int fd;
    ~Own() {
      if (fd >= 0) ::close(fd);
    }
  } own{::dup(fd)};
  if (own.fd < 0) return false;
  startGMime();
  // The call's own buffer, not one kept per thread: the module is loaded late in
  // a run (when a message first needs GMime), and a thread_local in it would
  // be dynamic TLS, which LeakSanitizer does not always follow then. GMime's
  // parse of one message costs far more than the allocation.
  std::vector<char> piece(kPiece);
  Reader reader(sink, piece);
  reader.readMessage(own.fd, start, end);
  return true;
}

bool readMailFile(int fd, MailSink& sink) { return readMailboxMessages(fd, sink, readMailMessage); }
