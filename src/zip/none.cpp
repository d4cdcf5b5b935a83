// A build without the zip module: a zip archive is one it says it cannot read.
#include "format.h"
#include "zip/load.h"

const PolldeckZip* zipModule(const std::string& name, std::string& failure) {
  failure = format("Can't read \"%s\": this Polldeck reads no zip archives.", name.c_str());
  return nullptr;
}
