// A build without the zip module: a zip archive is one it says it cannot read.
#include "format.h"
#include "safe_text.h"
#include "zip/load.h"

const PolldeckZip* zipModule(const std::string& name, std::string& failure) {
  failure =
      format("Can't read \"%s\": this Polldeck reads no zip archives.", safeText(name).c_str());
  return nullptr;
}
