#include "command.h"

#include <new>
#include <ostream>
#include <vector>

#include "datastring/locator.h"
#include "dostext.h"
#include "exit.h"
#include "format.h"
#include "held_file.h"
#include "interview/edit.h"
#include "interview/make.h"
#include "messages/bases.h"
#include "own_file.h"
#include "poll/poll.h"
#include "polldeck.h"
#include "questionnaire/questionnaire.h"
#include "report/report.h"
#include "report/style.h"
#include "safe_text.h"
#include "terminal.h"
#include "unpack/packing.h"

namespace {

constexpr int kRead = 1;
constexpr int kEdit = 2;
constexpr int kMake = 3;
constexpr int kPoll = 4;

const char* const kPollUsage =
    "Polldeck POLL <CFGfile dir> <outputfile> <ANSI|NOANSI|MAIL|HTML|CSV> <message file>...\n";

// POLL's usage errors show its own line only, and on the console only: its
// output file gets nothing but a complete result.
[[noreturn]] void showPollTemplate(const std::string& message) {
  *con_err << kProductBannerLine << message << "\n" << kPollUsage << "\n" << std::flush;
  cleanExit(1);
}

// A message read from a terminal waits for the person at it, who is told
// so, and how to end it, rather than left before a program that says nothing.
void tellWhenTheKeyboardIsRead() {
  if (!terminal.keyboard) return;
  *con_err << "Reading the message from the keyboard: end it with " << kEndOfInputKeys
           << " at the start of a line.\n"
           << std::flush;
}

// POLL <CFGfile dir> <outputfile> <style> <message file>...
[[noreturn]] void runPoll(int argc, const char* const* argv) {
  if (argc < 6) showPollTemplate("Wrong number of arguments...");
  if (!isPollStyleWord(argv[4]))
    showPollTemplate(
        "Wrong style! Only use \"ANSI\", \"NOANSI\", \"MAIL\", \"HTML\", or \"CSV\"..");
  // POLL's output file gets its results or nothing: no copy of an error.
  out_file_name.clear();
  std::vector<std::string> files(argv + 5, argv + argc);
  for (const std::string& file : files) {
    if (isStandardStream(file)) {
      tellWhenTheKeyboardIsRead();
      break;
    }
  }
  showPoll(questionnaireFolder(argv[2]), argv[3], pollStyleFor(argv[4]), files);
}

// MAKE empties its output file first, so an output file that is the
// questionnaire itself would lose it: such a run ends before anything is
// written, the usage text included.
void refuseToWriteOver(const std::string& questionnaire_path, const std::string& output_path) {
  if (!sameFile(questionnaire_path, output_path)) return;
  *con_err << format("\"%s\" is the questionnaire itself; MAKE will not write over it...\n",
                     safeText(output_path).c_str())
           << std::flush;
  cleanExit(1);
}

// Nor does MAKE write over a file that Polldeck did not write, such as a
// signature typed as the output.
void refuseToEmptyAForeignFile(const std::string& output_path) {
  refuseAForeignFile(
      output_path,
      format("\"%s\" is not a Polldeck datastring file; MAKE will not write over it...",
             safeText(output_path).c_str()));
}

// EDIT writes its change back into the file it read, which a compressed file
// cannot take where it stands: it is refused before anything is asked.
void refuseToEditCompressed(const std::string& path) {
  int kind = packingOfFile(path);
  if (kind != 0) failWith(compressedEditMessage(path, kind));
}

// EDIT writes its change back into the file it read, which in a message base
// is one of several files that hold many writers' messages and point into
// each other: it is refused before anything is asked.
void refuseToEditBase(const std::string& path) {
  std::string kind = messageBaseKind(path);
  if (kind.empty()) return;
  failWith(
      format("\"%s\" is a %s; EDIT changes a datastring only in a message file of its own. "
             "Save the message as a file from your message reader, then edit that.",
             safeText(path).c_str(), kind.c_str()));
}

void runMode(int argc, const char* const* argv) {
  PREFIX.clear();
  if (argc < 4) showTemplate("Not enough arguments.\nTemplate:");
  int mode = checkKeyWord(argv[1]);
  if (mode == kPoll) runPoll(argc, argv);
  if (mode == kMake) {
    refuseToWriteOver(argv[2], argv[3]);
    refuseToEmptyAForeignFile(argv[3]);
    // An earlier file of Polldeck's keeps every byte unless a new datastring
    // file replaces it: its errors and usage text reach the console only.
    if (!fileHasBytes(argv[3])) out_file_name = argv[3];
    if (argc != 4) showTemplate("Wrong number of arguments");
    readCFG(argv[2]);
    makeDatastring(argv[3]);
  }
  // READ takes "-" for standard input and output. Its errors then reach the
  // error console only, which already gets every one of them.
  if (mode == kEdit) refuseWhatEditCannotReplace(argv[3]);
  if (mode == kEdit) refuseToEditCompressed(argv[3]);
  bool piped_in = mode == kRead && isStandardStream(argv[3]);
  if (argc == 6) out_file_name = mode == kRead && isStandardStream(argv[4]) ? "" : argv[4];
  // EDIT's extra argument takes copies of its errors only where that destroys
  // nothing of the user's.
  if (mode == kEdit && !mayWriteOver(out_file_name)) out_file_name.clear();
  // READ's report, and the copy of an error before it, would replace the
  // message or the questionnaire when the output file is one of them.
  bool guarded = mode == kRead && argc == 6;
  if (guarded) refuseOutputOverInput(argv[4], argv[3], "message file", "READ");
  if (guarded && !isStandardStream(argv[4]))
    refuseAForeignFile(argv[4], notPolldecksFileMessage(argv[4], "READ"));
  // EDIT holds its file from reading it to replacing it.
  HeldFile held;
  if (mode == kEdit) refuseToEditBase(argv[3]);
  if (mode == kEdit) holdToEdit(argv[3], held);
  if (piped_in) tellWhenTheKeyboardIsRead();
  std::string questionnaire_path =
      locateDatastring(argv[3], questionnaireFolder(argv[2]), piped_in);
  if (guarded) refuseOutputOverInput(argv[4], questionnaire_path, "questionnaire", "READ");
  readCFG(questionnaire_path);
  if (mode == kEdit) {
    out_file_name = argv[3];
    editDatastring(held);
    cleanExit(0);
  }
  if (argc != 6) showTemplate("Wrong number of arguments...");
  useReportStyle(reportStyleFor(argv[5]));
  showPerson(argv[4]);
}

}  // namespace

std::string usageText(const std::string& message) {
  return kProductBannerLine + message +
         "\n"
         "Polldeck MAKE <CFGfile> <output file>\n"
         "or...\n"
         "Polldeck READ <CFGfile dir> <inputfile> <outputfile> <ANSI|NOANSI|MAIL>\n"
         "or...\n"
         "Polldeck EDIT <CFGfile dir> <file with PD-string>\n"
         "or...\n" +
         kPollUsage + "\n";
}

std::string helpText() { return usageText("Template:"); }

void showTemplate(const std::string& message) {
  std::string usage = usageText(message);
  *con_err << usage << std::flush;
  DosOutput out;
  if (out.open(out_file_name)) {
    out.write(usage);
    out.close();
  }
  cleanExit(1);
}

int checkKeyWord(const std::string& word) {
  if (sameIgnoringCase(word, "READ")) return kRead;
  if (sameIgnoringCase(word, "EDIT")) return kEdit;
  if (sameIgnoringCase(word, "MAKE")) return kMake;
  if (sameIgnoringCase(word, "POLL")) return kPoll;
  showTemplate("Wrong keyword! Only use \"MAKE\", \"READ\", \"EDIT\", or \"POLL\"..\nTemplate:");
}

int runPolldeck(int argc, const char* const* argv) {
  resetState();
  int status = 0;
  // What ends a run, whatever part of it ends it, comes here: the files it
  // had open are closed on the way, and the memory it held is free again.
  try {
    runMode(argc, argv);
    cleanExit(0);
  } catch (const ExitRequest& request) {
    status = request.status;
  } catch (const std::bad_alloc&) {
    // Unwinding has given back what the run held, enough to say so.
    try {
      failWith(outOfMemoryMessage());
    } catch (const ExitRequest& request) {
      status = request.status;
    }
  }
  con_out->flush();
  con_err->flush();
  return status;
}
