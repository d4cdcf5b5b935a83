/*
 * Each C function here turns its arguments into string views and strings, runs the matching mode
 * or mail call on one shared PageState, and returns the outcome as JSON held in that state. The
 * state carries the shelf, the poll, the mail being assembled, the last JSON answer and the last
 * file, so calls build on earlier ones. Questionnaires are put on the shelf before pd_poll_start
 * takes them up, and mail goes from pd_mail_start through its messages, parts and contents to
 * pd_read_mail or pd_poll_add_mail. A mode's file is fetched before another mode replaces it.
 */
#include "web/polldeck_web.h"

#include <string>
#include <string_view>

#include "dostext.h"
#include "mail/mail.h"
#include "questionnaire/questionnaire.h"
#include "report/style.h"
#include "shelf/modes.h"
#include "shelf/shelf.h"
#include "web/builtin.h"
#include "web/choices.h"
#include "web/json.h"
#include "web/mail.h"
#include "web/marks.h"

namespace {

// The page runs one mode at a time, so one of each is enough.
struct PageState {
  Shelf shelf = builtinShelf();
  // Must stay below shelf: members are initialised in the order they are declared, and this one
  // reads shelf.
  ShelfPoll poll = startPoll(shelf);
  PageMail mail;
  std::string json;
  std::string file;
};

PageState& state() {
  // Built on the first call that needs it, which is when the built-in shelf is loaded, and kept
  // until the program ends.
  static PageState page;
  return page;
}

const char* answer(std::string json) {
  // The returned pointer points into the state, not into the parameter, which ends with this
  // function. The next answer overwrites it, so a caller copies the text before asking for
  // another.
  state().json = std::move(json);
  return state().json.c_str();
}

std::string_view bytesOf(const char* data, size_t size) {
  // A null pointer gives an empty view whatever size says.
  return data ? std::string_view(data, size) : std::string_view();
}

// A std::string must not be built from a null pointer, so null is read as an empty string.
std::string text(const char* s) { return s ? s : ""; }

// The fields every mode gives, and its file kept for pd_file.
JsonObject resultFields(const ModeResult& result) {
  // A mode that writes no file clears the one before, so pd_file never hands out an earlier mode's
  // file as this one's.
  state().file = result.file ? dosFileBytes(result.text) : "";
  JsonObject json;
  json.text("kind", kindName(result.kind)).text("text", result.text).flag("file", result.file);
  return json;
}

std::string questionsOf(const Questionnaire& cfg) {
  std::vector<std::string> questions;
  for (int q = 0; q < cfg.questions; ++q) {
    std::vector<std::string> answers;
    // The count is asked for each question, since questions may differ in how many answers they
    // have.
    for (int n = 0; n < answerGroup(cfg, q).count; ++n)
      answers.push_back(jsonString(answerText(cfg, q, n)));
    questions.push_back(
        JsonObject().text("text", questionText(cfg, q)).raw("answers", jsonArray(answers)).done());
  }
  return jsonArray(questions);
}

std::string entryJson(const std::string& number, const ShelfEntry& entry) {
  JsonObject json;
  json.text("name", entry.name).text("number", number).flag("builtin", entry.builtin);
  // An entry that is not sound is still listed, with the reason and no questions; its cfg is not
  // looked at, as it is loaded only when sound.
  json.flag("sound", entry.sound).text("message", entry.sound ? "" : kWrongCfgMessage);
  return json.raw("questions", entry.sound ? questionsOf(entry.cfg) : "[]").done();
}

std::string profileJson(const Read& read) {
  // Without an entry there is no profile to report, and the name further down is read through this
  // pointer.
  if (!read.entry) return "null";
  std::vector<std::string> answers;
  for (const ProfileAnswer& a : read.profile.answers) {
    answers.push_back(JsonObject()
                          .number("question", a.question)
                          .number("answer", a.answer)
                          .text("questionText", a.question_text)
                          .text("answerText", a.answer_text)
                          .done());
  }
  const Datastring& datastring = read.datastring;
  JsonObject json;
  json.text("datastring", datastring.prefix + datastring.answers).text("number", datastring.number);
  json.text("name", read.entry->name).raw("answers", jsonArray(answers));
  json.flag("registered", read.profile.registered).text("registration", read.profile.registration);
  // This flag and tampered come from one verdict, so at most one of them is true.
  json.flag("short", read.profile.verdict == Profile::Verdict::kShort);
  return json.flag("tampered", read.profile.verdict == Profile::Verdict::kTampered).done();
}

}  // namespace

extern "C" {

const char* pd_questionnaires(void) {
  std::vector<std::string> entries;
  for (const auto& [number, entry] : state().shelf.entries) entries.push_back(entryJson(number, entry));
  return answer(
      JsonObject().text("folder", kShelfFolder).raw("questionnaires", jsonArray(entries)).done());
}

const char* pd_add_cfg(const char* name, const char* bytes, size_t size) {
  // The false marks the entry as the user's own. An empty number means the shelf was left as it
  // was.
  std::string number = addToShelf(state().shelf, text(name), bytesOf(bytes, size), false);
  JsonObject json;
  json.flag("added", !number.empty()).text("number", number);
  if (number.empty())
    return answer(json.text("name", text(name))
                      .text("message", "Not a questionnaire file name (PD<number>.cfg)")
                      .done());
  // The lookup needs no null check, because addToShelf has just stored an entry under this number.
  // A file with a malformed header gets here too: added is then true and message says what is
  // wrong.
  const ShelfEntry& entry = *findOnShelf(state().shelf, number);
  return answer(
      json.text("name", entry.name).text("message", entry.sound ? "" : kWrongCfgMessage).done());
}

// The running poll is not restarted here; pd_poll_start does that from the changed shelf.
void pd_reset_cfgs(void) { state().shelf = builtinShelf(); }

const char* pd_read(const char* message, size_t size, const char* style) {
  ModeResult result =
      readMessage(state().shelf, bytesOf(message, size), reportStyleFor(text(style)));
  return answer(resultFields(result).done());
}

const char* pd_read_profile(const char* message, size_t size, const char* style) {
  Read read = readProfile(state().shelf, bytesOf(message, size), reportStyleFor(text(style)));
  return answer(resultFields(read.result).raw("profile", profileJson(read)).done());
}

const char* pd_marks(const char* text, size_t size) {
  // A page may hold thousands: written in one string rather than object by
  // object.
  std::vector<Mark> marks = findMarks(bytesOf(text, size));
  std::string json = "{\"marks\":[";
  // The 96 bytes per mark are only an estimate that saves regrowing; longer marks still fit, as
  // the string grows when needed.
  json.reserve(json.size() + 96 * marks.size() + 2);
  for (const Mark& mark : marks) {
    // The first mark is told by its address, so commas stand only between objects. With no marks
    // the loop is not entered and front is not called on an empty vector.
    if (&mark != &marks.front()) json += ',';
    json.append("{\"line\":").append(std::to_string(mark.line));
    json.append(",\"column\":").append(std::to_string(mark.column));
    json.append(",\"length\":").append(std::to_string(mark.length));
    json.append(",\"datastring\":")
        .append(jsonString(mark.datastring.prefix + mark.datastring.answers));
    json.append(",\"number\":").append(jsonString(mark.datastring.number));
    // The closing brace of the mark's object comes with the value.
    json.append(",\"quoted\":").append(mark.quoted ? "true}" : "false}");
  }
  return answer(json + "]}");
}

const char* pd_make(const char* number, const char* choices) {
  Made made = makeFile(state().shelf, text(number), parseChoices(text(choices)));
  return answer(resultFields(made.result)
                    .text("datastring", made.datastring)
                    .flag("complete", made.complete)
                    .done());
}

const char* pd_find(const char* message, size_t size) {
  Found found = findForEdit(state().shelf, bytesOf(message, size));
  JsonObject json = resultFields(found.result);
  // Only a found datastring brings an entry to take the name from; for other kinds the answer is
  // the common fields alone.
  if (found.result.kind == ModeKind::kFound) {
    std::vector<std::string> choices;
    for (int c : found.choices) choices.push_back(std::to_string(c));
    json.text("datastring", found.datastring.prefix + found.datastring.answers)
        .text("number", found.datastring.number)
        .text("name", found.entry->name)
        .raw("choices", jsonArray(choices));
  }
  return answer(json.done());
}

const char* pd_edit(const char* message, size_t size, const char* choices) {
  Edited edited = editMessage(state().shelf, bytesOf(message, size), parseChoices(text(choices)));
  JsonObject json = resultFields(edited.result);
  // Has to follow resultFields, which sets the file from the result's text; in the other order
  // that would replace the edited file.
  state().file = edited.file;
  return answer(json.text("datastring", edited.datastring).done());
}

void pd_poll_start(void) { state().poll = startPoll(state().shelf); }

void pd_poll_add(const char* message, size_t size) {
  pollMessage(state().poll, bytesOf(message, size));
}

const char* pd_poll_results(const char* style) {
  // Read through a const reference, so asking for results leaves the counts alone: the same poll
  // can be reported again in another style or counted further.
  const ShelfPoll& poll = state().poll;
  ModeResult report = pollReport(poll, pollStyleFor(text(style)));
  JsonObject json = resultFields(report);
  if (report.kind == ModeKind::kResults)
    json.number("datastrings", poll.count.datastrings).number("writers", pollWriters(poll));
  return answer(json.done());
}

int pd_looks_like_mail(const char* bytes, size_t size) {
  return looksLikeMail(bytesOf(bytes, size)) ? 1 : 0;
}

const char* pd_mailbox(const char* bytes, size_t size) {
  std::vector<std::string> messages;
  // Offsets are given rather than text, so the page cuts its own bytes. The end is one past the
  // last byte: a message of 120 bytes starting at 40 gives [40,160].
  for (const auto& [start, end] : mailboxMessages(bytesOf(bytes, size)))
    messages.push_back("[" + std::to_string(start) + "," + std::to_string(end) + "]");
  return answer(JsonObject().raw("messages", jsonArray(messages)).done());
}

// Drops any From entries still waiting for a message as well, and part numbers start afresh, so
// numbers from the mail before must not be used again.
void pd_mail_start(void) { state().mail = PageMail(); }

void pd_mail_from(int entry, const char* address) {
  // The cast relies on the order of FromEntry: 0 is kMailbox, 1 kGroup and 2 kMember. Any other
  // number is ignored.
  if (entry >= 0 && entry <= 2)
    addMailFrom(state().mail, static_cast<FromEntry>(entry), text(address));
}

int pd_mail_message(int part, double date) { return addMailMessage(state().mail, part, date); }

int pd_mail_part(int in, const char* type, const char* format, const char* delsp,
                 const char* disposition) {
  return addMailPart(state().mail, in, text(type), text(format), text(delsp), text(disposition));
}

const char* pd_mail_wanted(void) {
  // Giving a message listed here can bring new parts into view, so the answer holds only for the
  // mail given so far.
  WantedMail wanted = wantedMail(state().mail);
  auto numbers = [](const std::vector<int>& parts) {
    std::string list;
    // The comma goes before every number but the first: 3 and 5 give [3,5], and no parts give [].
    for (int part : parts) list += (list.empty() ? "" : ",") + std::to_string(part);
    return "[" + list + "]";
  };
  return answer(JsonObject()
                    .raw("contents", numbers(wanted.contents))
                    .raw("messages", numbers(wanted.messages))
                    .done());
}

void pd_mail_content(int part, const char* bytes, size_t size) {
  addMailContent(state().mail, part, bytesOf(bytes, size));
}

const char* pd_read_mail(const char* style) {
  std::vector<ShownMessage> shown = shownMail(state().mail);
  // The messages are scanned one by one but yield a single scan, so there is one profile for the
  // whole mail however many messages are counted below.
  Read read = readScanned(state().shelf, scanMail(shown), reportStyleFor(text(style)));
  return answer(resultFields(read.result)
                    .raw("profile", profileJson(read))
                    .number("messages", static_cast<long long>(shown.size()))
                    .done());
}

int pd_poll_add_mail(void) {
  std::vector<ShownMessage> shown = shownMail(state().mail);
  pollPageMail(state().poll, shown);
  // Counts the messages shown, not the votes they brought. The mail stays in the state, so a
  // second call hands the same messages to the poll again.
  return static_cast<int>(shown.size());
}

// Points into the state's file, which the next call that runs a mode replaces; calls such as
// pd_marks or pd_questionnaires leave it alone.
const char* pd_file(void) { return state().file.data(); }

size_t pd_file_size(void) { return state().file.size(); }

}  // extern "C"
