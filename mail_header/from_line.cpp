// from_line: days counted to and from 1970, and the From_ line written in place.
#include "mail_header/from_line.h"

#include <cstdint>
#include <cstring>

namespace cabinet2mbox {

namespace {

bool is_leap(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

struct civil_time {
  int year, month, day, hour, minute, second, weekday;  // weekday 0 is Monday
};

// The time of day and the day of an instant from 1970 on, counted without
// sign: nothing here comes before 1970.
civil_time civil_from_seconds(std::int64_t seconds) {
  const auto since_1970 = static_cast<std::uint64_t>(seconds);
  const std::uint64_t days = since_1970 / 86400;
  const auto second_of_day = static_cast<unsigned>(since_1970 % 86400);
  const std::uint64_t z = days + 719468;
  const std::uint64_t era = z / 146097;
  const auto day_of_era = static_cast<unsigned>(z - era * 146097);
  const unsigned year_of_era = (day_of_era - day_of_era / 1460 + day_of_era / 36524 - day_of_era / 146096) / 365;
  const unsigned day_of_year = day_of_era - (365 * year_of_era + year_of_era / 4 - year_of_era / 100);
  const unsigned mp = (5 * day_of_year + 2) / 153;
  const auto day = static_cast<int>(day_of_year - (153 * mp + 2) / 5 + 1);
  const auto month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  const auto year = static_cast<int>(year_of_era + era * 400 + (month <= 2 ? 1 : 0));
  const auto weekday = static_cast<int>((days + 3) % 7);  // 1970-01-01 was a Thursday
  return {year,
          month,
          day,
          static_cast<int>(second_of_day / 3600),
          static_cast<int>(second_of_day / 60 % 60),
          static_cast<int>(second_of_day % 60),
          weekday};
}

char* put_text(char* out, std::string_view text) {
  std::memcpy(out, text.data(), text.size());
  return out + text.size();
}

// 0 to 99 as two digits, the first a `pad` below 10.
char* put_two_digits(char* out, int value, char pad) {
  static constexpr char digits[] =
      "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
      "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
      "8081828384858687888990919293949596979899";
  std::memcpy(out, digits + 2 * value, 2);
  if (value < 10) out[0] = pad;
  return out + 2;
}

}  // namespace

int days_in_month(int year, int month) {
  static constexpr int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return month == 2 && is_leap(year) ? 29 : days[month - 1];
}

std::int64_t days_from_civil(int year, int month, int day) {
  // Years are counted from March, so that a leap day ends its year; January
  // and February of year 0 fall in year -1, whose era starts at -400.
  const int y = month <= 2 ? year - 1 : year;
  const int era = (y >= 0 ? y : y - 399) / 400;
  const int year_of_era = y - era * 400;
  const int day_of_year = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
  const int day_of_era = year_of_era * 365 + year_of_era / 4 - year_of_era / 100 + day_of_year;
  return static_cast<std::int64_t>(era) * 146097 + day_of_era - 719468;
}

std::size_t format_from_line(std::string_view sender, std::int64_t seconds, char (&out)[from_line_capacity]) {
  static constexpr char weekdays[] = "MonTueWedThuFriSatSun";
  static constexpr char months[] = "JanFebMarAprMayJunJulAugSepOctNovDec";
  const civil_time t = civil_from_seconds(seconds);
  char* p = put_text(out, from_line_start);
  p = put_text(p, sender.substr(0, 254));
  // " Www Mmm dd hh:mm:ss yyyy +0000\n", filled in place.
  char date[] = " Www Mmm dd hh:mm:ss yyyy +0000\n";
  std::memcpy(date + 1, weekdays + 3 * t.weekday, 3);
  std::memcpy(date + 5, months + 3 * (t.month - 1), 3);
  put_two_digits(date + 9, t.day, ' ');
  put_two_digits(date + 12, t.hour, '0');
  put_two_digits(date + 15, t.minute, '0');
  put_two_digits(date + 18, t.second, '0');
  put_two_digits(date + 21, t.year / 100, '0');
  put_two_digits(date + 23, t.year % 100, '0');
  std::memcpy(p, date, sizeof date - 1);
  p += sizeof date - 1;
  return static_cast<std::size_t>(p - out);
}

}  // namespace cabinet2mbox
