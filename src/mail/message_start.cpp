/*
 * Picks the first non-empty sender address, and range-checks a time before converting it.
 */
#include "mail/message_start.h"

#include <cmath>

std::string mailSender(const std::vector<MailAddress>& from) {
  for (const MailAddress& entry : from) {
    if (!entry.group && !entry.address.empty()) return entry.address;
    for (const std::string& member : entry.members)
      if (!member.empty()) return member;
  }
  return {};
}

void dateMail(MailMessage& start, double seconds) {
  constexpr double kFurthest = 8.64e12;
  // NaN compares false, so it never reaches the cast.
  start.dated = std::fabs(seconds) <= kFurthest;
  // Floor takes -0.5 to -1; the cast alone would give 0.
  start.date = start.dated ? static_cast<std::int64_t>(std::floor(seconds)) : 0;
}
