// What becomes of mail that this program cannot read as mail.
#include <string>

#include "dostext.h"
#include "format.h"
#include "mail/load.h"
#include "mail/mail.h"
#include "safe_text.h"

#ifndef POLLDECK_MAIL
// Built without a mail reader, the program has no module to look for.
const FoundModule& mailModuleFound() {
  static const FoundModule none;
  return none;
}

const MailModule& mailModule() {
  static const MailModule none;
  return none;
}

bool mailModuleTried() { return false; }

bool readMailText(BlockSource&, std::string_view, MailSink&) { return false; }

bool readMailText(const std::string&, MailSink&) { return false; }

bool mailboxPieces(int, std::int64_t, std::vector<std::int64_t>&) { return false; }

bool readMailPiece(int, std::int64_t, std::int64_t, MailSink&) { return false; }

// Looking further into a file is for a program that can read the mail it finds.
bool isMail(BlockSource&, std::string_view& first) { return looksLikeMail(first); }
#endif

bool haveMailReader() {
  const FoundModule& module = mailModuleFound();
  return !module.path.empty() && module.fault.empty();
}

std::string noMailReaderMessage(const std::string& path) {
  const FoundModule& module = mailModuleFound();
  if (!module.fault.empty()) return module.fault;
#ifdef POLLDECK_MAIL
  std::string said = format(
      "Can't read \"%s\": it is Internet mail, and the module that reads mail, %s, is not "
      "there.",
      safeText(path).c_str(), kMailModule);
  // A module passed over for where it lies is why there is none.
  for (const std::string& line : module.passed_over) said += " " + line + ".";
  return said;
#else
  return format("Can't read \"%s\": it is Internet mail, and this Polldeck reads no mail.",
                safeText(path).c_str());
#endif
}

std::string mailReadingFailure(const std::string& otherwise) {
  if (!mailModuleTried() || mailModule().fault.empty()) return otherwise;
  return mailModule().fault;
}

bool readAsMail(const std::string& path, bool& told, std::string& notice, std::string& fault) {
  notice.clear();
  fault.clear();
  if (haveMailReader()) return true;
  fault = mailModuleFound().fault;
  if (!fault.empty()) return false;
  if (!told)
    notice = format(
        "%s is Internet mail; this Polldeck has no mail reader (%s), so it is "
        "read as plain text: the result may be wrong",
        isStandardStream(path) ? "Standard input" : safeText(path).c_str(), kMailModule);
  told = true;
  return false;
}
