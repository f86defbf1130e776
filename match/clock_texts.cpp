/*
 * Turns an elapsed-second count into the small time-of-day text and, for formats 0 to 3, the large
 * text; every field comes from integer quotients of e, printed through Print as its low 32 bits.
 */
#include "match/clock_texts.h"

#include <cstdarg>
#include <cstdio>

namespace {

unsigned Low32(int64_t value) { return static_cast<unsigned>(static_cast<uint64_t>(value)); }

__attribute__((format(printf, 1, 2))) std::string Print(const char* format, ...) {
  // Three numbers of at most 10 digits each and their separators.
  char buffer[48];
  va_list args;
  va_start(args, format);
  std::vsnprintf(buffer, sizeof buffer, format, args);
  va_end(args);
  return buffer;
}

}  // namespace

ClockTexts FormatClockTexts(int64_t e, int32_t timeFormat) {
  const int64_t totalMinutes = e / 60;
  const int64_t hours = e / 3600;
  const int64_t days = e / 86400;
  // Remainders by subtraction: e=3723 gives totalMinutes 62, hours 1 and days 0, so second 3,
  // minute 2 and hour of day 1, and format 1 prints "62:03".
  const unsigned secondOfMinute = Low32(e - totalMinutes * 60);
  const unsigned minuteOfHour = Low32(totalMinutes - hours * 60);
  const unsigned hourOfDay = Low32(hours - days * 24);
  // The lowest bit of e picks the blinking separator: an odd count shows it, an even one a blank.
  const bool separatorShown = (e & 1) != 0;

  ClockTexts texts;
  texts.small = Print("%02u:%02u:%02u", hourOfDay, minuteOfHour, secondOfMinute);

  // Tested as unsigned: a negative value from a damaged file is no format.
  switch (static_cast<uint32_t>(timeFormat)) {
    case 0:
      texts.large = Print("%02u:%02u:%02u", Low32(hours), minuteOfHour, secondOfMinute);
      break;
    case 1:
      texts.large = Print("%02u:%02u", Low32(totalMinutes), secondOfMinute);
      break;
    case 2:
      texts.large = Print(separatorShown ? "%02u:%02u" : "%02u %02u", Low32(hours), minuteOfHour);
      break;
    case 3:
      texts.large = Print(separatorShown ? "%02u'" : "%02u ", Low32(totalMinutes));
      break;
    default:
      break;
  }
  return texts;
}
