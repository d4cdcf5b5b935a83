/*
 * Words a failed read, preferring the block source's own reason when it gives one.
 */
#include "messages/file_input.h"

#include "exit.h"

std::string readFailure(const FileInput& in) {
  std::string said = in.blocks.failed() && in.blocks.failure ? in.blocks.failure() : "";
  return said.empty() ? cantOpenMessage(in.path) : said;
}
