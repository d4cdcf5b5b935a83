#include "mail/reader.h"

#include <gmime/gmime.h>
#include <unistd.h>

#include <cstdlib>
#include <new>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "mail/capped_stream.h"
#include "mail/flowed.h"
#include "mail/html.h"
#include "mail/mailbox.h"

namespace {

// GMime's parser nests no deeper either; the limit keeps the walk below within
// a small stack whichever GMime it runs on.
constexpr int kDeepest = 1024;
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

bool isType(GMimeObject* object, const char* type, const char* subtype) {
  GMimeContentType* content_type = g_mime_object_get_content_type(object);
  return content_type && g_mime_content_type_is_type(content_type, type, subtype);
}

bool isAttachment(GMimeObject* object) {
  GMimeContentDisposition* disposition = g_mime_object_get_content_disposition(object);
  return disposition && g_mime_content_disposition_is_attachment(disposition);
}

bool parameterIs(GMimeObject* object, const char* name, const char* value) {
  const char* given = g_mime_object_get_content_type_parameter(object, name);
  return given && g_ascii_strcasecmp(given, value) == 0;
}

// The part of a multipart/alternative that a reader shows: its plain text,
// else the first other part that can be shown (HTML, or a multipart or message
// holding some); null when there is none.
GMimeObject* shownAlternative(GMimeMultipart* alternative) {
  GMimeObject* instead = nullptr;
  for (int i = 0; i < g_mime_multipart_get_count(alternative); ++i) {
    GMimeObject* part = g_mime_multipart_get_part(alternative, i);
    if (isAttachment(part)) continue;
    if (isType(part, "text", "plain")) return part;
    if (!instead &&
        (isType(part, "text", "*") || GMIME_IS_MULTIPART(part) || GMIME_IS_MESSAGE_PART(part)))
      instead = part;
  }
  return instead;
}

// The first mailbox's address in list (a group's members included), or empty.
std::string firstAddress(InternetAddressList* list, bool in_group = false) {
  for (int i = 0; list && i < internet_address_list_length(list); ++i) {
    InternetAddress* address = internet_address_list_get_address(list, i);
    if (INTERNET_ADDRESS_IS_MAILBOX(address)) {
      const char* addr = internet_address_mailbox_get_addr(INTERNET_ADDRESS_MAILBOX(address));
      if (addr && *addr) return addr;
    } else if (INTERNET_ADDRESS_IS_GROUP(address) && !in_group) {
      std::string member =
          firstAddress(internet_address_group_get_members(INTERNET_ADDRESS_GROUP(address)), true);
      if (!member.empty()) return member;
    }
  }
  return {};
}

struct Reader {
  MailSink& sink;
  bool stopped = false;
  GMimeMessage* announced = nullptr;  // the message whose text is being given
  bool line_open = false;             // the text so far does not end with a newline
  std::vector<char>& piece;           // what is being decoded
  std::string converted;
  std::vector<char> stored;  // what GMime is given of the file

  void give(std::string_view text) {
    if (text.empty() || stopped) return;
    line_open = text.back() != '\n';
    if (!sink.text(text)) stopped = true;
  }

  // A part or message starts on a line of its own.
  void newLine() {
    if (line_open) give("\n");
  }

  void startMessage(GMimeMessage* message) {
    newLine();
    announced = message;
    if (!sink.message) return;
    MailMessage start;
    start.sender = firstAddress(g_mime_message_get_from(message));
    if (GDateTime* date = g_mime_message_get_date(message)) {
      start.dated = true;
      start.date = g_date_time_to_unix(date);
    }
    if (const char* date_text = g_mime_object_get_header(GMIME_OBJECT(message), "Date"))
      start.date_text = date_text;
    sink.message(start);
  }

  void walk(GMimeObject* object, int depth) {
    if (!object || stopped || depth > kDeepest || isAttachment(object)) return;
    if (GMIME_IS_MESSAGE_PART(object)) {
      GMimeMessage* message = g_mime_message_part_get_message(GMIME_MESSAGE_PART(object));
      if (message) walk(g_mime_message_get_mime_part(message), depth + 1);
    } else if (GMIME_IS_MULTIPART(object)) {
      GMimeMultipart* multipart = GMIME_MULTIPART(object);
      if (isType(object, "multipart", "alternative")) {
        walk(shownAlternative(multipart), depth + 1);
      } else if (isType(object, "multipart", "digest")) {
        walkDigest(multipart, depth);
      } else {
        for (int i = 0; i < g_mime_multipart_get_count(multipart) && !stopped; ++i)
          walk(g_mime_multipart_get_part(multipart, i), depth + 1);
      }
    } else if (GMIME_IS_PART(object) && isType(object, "text", "*")) {
      readText(GMIME_PART(object));
    }
  }

  // The messages of a digest are messages of their own, each from its own
  // writer; what follows the digest is the message's that holds it again.
  void walkDigest(GMimeMultipart* digest, int depth) {
    GMimeMessage* holder = announced;
    bool met = false;
    for (int i = 0; i < g_mime_multipart_get_count(digest) && !stopped; ++i) {
      GMimeObject* part = g_mime_multipart_get_part(digest, i);
      GMimeMessage* message = GMIME_IS_MESSAGE_PART(part) && !isAttachment(part)
                                  ? g_mime_message_part_get_message(GMIME_MESSAGE_PART(part))
                                  : nullptr;
      if (!message || depth + 1 > kDeepest) {
        walk(part, depth + 1);
        continue;
      }
      startMessage(message);
      met = true;
      walk(g_mime_message_get_mime_part(message), depth + 2);
    }
    if (met && holder && !stopped) startMessage(holder);
  }

  // One message of the file: its bytes [start, end), to its end when end is -1.
  void readMessage(int fd, gint64 start, gint64 end) {
    GMimeStream* file = cappedMailStream(fd, start, end, stored);
    GMimeParser* parser = g_mime_parser_new_with_stream(file);
    g_mime_parser_set_format(parser, GMIME_FORMAT_MESSAGE);
    // The parts' contents stay in the file, read only when they are shown.
    g_mime_parser_set_persist_stream(parser, TRUE);
    if (GMimeMessage* message = g_mime_parser_construct_message(parser, nullptr)) {
      startMessage(message);
      walk(g_mime_message_get_mime_part(message), 0);
      g_object_unref(message);
    }
    announced = nullptr;
    g_object_unref(parser);
    bool ran_out = cappedStreamRanOut(file);
    g_object_unref(file);
    if (ran_out) throw std::bad_alloc();
  }

  // A text part, decoded from its transfer encoding as it is read.
  void readText(GMimePart* part) {
    GMimeDataWrapper* content = g_mime_part_get_content(part);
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
    newLine();
    GMimeObject* object = GMIME_OBJECT(part);
    if (isType(object, "text", "html")) {
      HtmlText html;
      pass(decoded, [&html](std::string_view text, std::string& out) { html.take(text, out); });
      html.finish(converted);
    } else if (isType(object, "text", "plain") && parameterIs(object, "format", "flowed")) {
      FlowedText flowed(parameterIs(object, "delsp", "yes"));
      pass(decoded, [&flowed](std::string_view text, std::string& out) { flowed.take(text, out); });
      flowed.finish(converted);
    } else {
      pass(decoded, nullptr);
    }
    give(converted);
    converted.clear();
    g_object_unref(decoded);
  }

  // Reads stream to its end and gives its text, through convert when given.
  template <typename Convert>
  void pass(GMimeStream* stream, Convert convert) {
    while (!stopped) {
      ssize_t n = g_mime_stream_read(stream, piece.data(), piece.size());
      if (n <= 0) break;
      std::string_view text(piece.data(), static_cast<std::size_t>(n));
      if constexpr (std::is_same_v<Convert, std::nullptr_t>) {
        give(text);
      } else {
        convert(text, converted);
        give(converted);
        converted.clear();
      }
    }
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
  // The buffers serve every message this thread reads.
  thread_local std::vector<char> piece(kPiece);
  Reader reader{sink, false, nullptr, false, piece, {}, {}};
  reader.readMessage(own.fd, start, end);
  return true;
}

bool readMailFile(int fd, MailSink& sink) { return readMailboxMessages(fd, sink, readMailMessage); }
