#include "command.h"

#include <cctype>
#include <ostream>

#include "datastring/locator.h"
#include "dostext.h"
#include "interview/edit.h"
#include "interview/make.h"
#include "polldeck.h"
#include "questionnaire/questionnaire.h"
#include "report/report.h"

namespace {

constexpr int kRead = 1;
constexpr int kEdit = 2;
constexpr int kMake = 3;

bool equalsIgnoringCase(const std::string& word, const char* keyword) {
  std::size_t i = 0;
  for (; i < word.size() && keyword[i]; ++i) {
    unsigned char a = static_cast<unsigned char>(word[i]);
    unsigned char b = static_cast<unsigned char>(keyword[i]);
    if (std::toupper(a) != std::toupper(b)) return false;
  }
  return i == word.size() && keyword[i] == '\0';
}

void chooseReportStyle(const std::string& word) {
  if (equalsIgnoringCase(word, "ANSI"))
    ANSI = 1;
  else if (equalsIgnoringCase(word, "MAIL"))
    MAIL = 1;
  else
    NOANSI = 1;
}

void runMode(int argc, const char* const* argv) {
  PREFIX.clear();
  if (argc < 4) showTemplate("Not enough arguments.\nTemplate:");
  int mode = checkKeyWord(argv[1]);
  if (mode == kMake) {
    out_file_name = argv[3];
    if (argc != 4) showTemplate("Wrong number of arguments");
    readCFG(argv[2]);
    makeDatastring(argv[3]);
  }
  if (argc == 6) out_file_name = argv[4];
  loadDatastring(argv[3], argv[2]);
  if (mode == kEdit) {
    out_file_name = argv[3];
    editDatastring();
    cleanExit(0);
  }
  if (argc != 6) showTemplate("Wrong number of arguments...");
  chooseReportStyle(argv[5]);
  showPerson(argv[4]);
}

}  // namespace

void cleanExit(int status) {
  umem.clear();
  umem.shrink_to_fit();
  qmem.clear();
  qmem.shrink_to_fit();
  filebuffer.clear();
  filebuffer.shrink_to_fit();
  throw ExitRequest{status};
}

void writeError(const std::string& message) {
  DosOutput out;
  if (!out.open(out_file_name)) return;
  out.write(message);
  out.write("\n");
  out.close();
}

void printErrorLine(const std::string& text) { *con_err << text << '\n' << std::flush; }

std::string usageText(const std::string& message) {
  return "-+- Polldeck v" POLLDECK_VERSION " -+- Written by the Polldeck developers -+-\n" +
         message +
         "\n"
         "Polldeck MAKE <CFGfile> <output file>\n"
         "or...\n"
         "Polldeck READ <CFGfile dir> <inputfile> <outputfile> <ANSI|NOANSI|MAIL>\n"
         "or...\n"
         "Polldeck EDIT <CFGfile dir> <file with PD-string>\n\n";
}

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
  if (equalsIgnoringCase(word, "READ")) return kRead;
  if (equalsIgnoringCase(word, "EDIT")) return kEdit;
  if (equalsIgnoringCase(word, "MAKE")) return kMake;
  showTemplate("Wrong keyword! Only use \"MAKE\", \"READ\", or \"EDIT\"..\nTemplate:");
}

int runPolldeck(int argc, const char* const* argv) {
  resetState();
  int status = 0;
  try {
    runMode(argc, argv);
    cleanExit(0);
  } catch (const ExitRequest& request) {
    status = request.status;
  }
  con_out->flush();
  con_err->flush();
  return status;
}
