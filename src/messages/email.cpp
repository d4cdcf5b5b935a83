// Internet mail and mailboxes: their messages as the mail reader shows them.
#include "mail/mail.h"
#include "messages/file_input.h"

bool isMailInput(FileInput& in) { return isMail(in.blocks, in.first); }

bool mailIsRead(const std::string& path, MessageSink& sink, std::string& fault) {
  fault.clear();
  if (sink.mail_met) return sink.mail_met(path);
  std::string notice;
  bool read = readAsMail(path, sink.told_mail_is_plain, notice, fault);
  if (!notice.empty()) tellNotice(sink, notice);
  return read;
}

MailSink mailSinkOf(MessageSink& sink) {
  MailSink mail;
  // Who wrote each message is looked up only when someone asks.
  if (sink.message || sink.progress)
    mail.message = [&sink](const MailMessage& message) {
      MessageStart start;
      start.mail = true;
      start.sender = message.sender;
      start.dated = message.dated;
      start.date = message.date;
      startMessage(sink, start);
    };
  mail.text = [&sink](std::string_view text) { return sink.text(text); };
  mail.last_first = sink.last_first;
  mail.message_read = sink.message_read;
  mail.read_earlier = sink.read_earlier;
  mail.piece = sink.mailbox_piece;
  mail.copied = sink.mailbox_copied;
  mail.piece_size = sink.piece_size;
  return mail;
}

bool readMailInput(FileInput& in, MessageSink& sink, std::string& failure) {
  if (sink.refuse_plain_mail && !haveMailReader())
    return refuseKind(sink, noMailReaderMessage(in.path), failure);
  // Without a mail reader, mail is read as the plain text it also is.
  std::string fault;
  if (!mailIsRead(in.path, sink, fault))
    return fault.empty() ? readPlainInput(in, sink, failure) : refuseKind(sink, fault, failure);
  MailSink mail = mailSinkOf(sink);
  if (readMailText(in.blocks, in.first, mail)) return true;
  std::string unreadable = readFailure(in);
  failure = mailReadingFailure(unreadable);
  // A module that was found whole but does not load is why, not the file.
  if (failure != unreadable) sink.refused = true;
  return false;
}
