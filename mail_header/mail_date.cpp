// mail_date: the words of a mail date, the names and zones in them, and the instant they give.
#include "mail_header/mail_date.h"

#include "byte_tools/byte_classes.h"
#include "byte_tools/names.h"
#include "byte_tools/quoted_text.h"
#include "byte_tools/scans.h"
#include "byte_tools/shift_jis.h"
#include "mail_header/from_line.h"

#include <array>
#include <cstddef>

namespace cabinet2mbox {

namespace {

// White space, folds, commas and comments part the words of a date; none is ever a second Shift_JIS byte.
enum class date_byte : unsigned char { word, separator, comment };
constexpr auto date_bytes = [] {
  std::array<date_byte, 256> bytes{};
  for (int c = 0; c < 256; ++c) {
    if (is_value_space(static_cast<char>(c)) || c == ',') bytes[static_cast<std::size_t>(c)] = date_byte::separator;
  }
  bytes['('] = date_byte::comment;
  return bytes;
}();
date_byte kind_of(char c) { return date_bytes[static_cast<unsigned char>(c)]; }
bool is_date_separator(char c) { return kind_of(c) == date_byte::separator; }

// The first few words of a date, as views into its value.
struct date_words {
  static constexpr std::size_t max_words = 7;
  static constexpr std::size_t max_size = 10;  // as long as the longest word of a date, "hh:mm:ssPM"
  std::string_view words[max_words];
  std::size_t count = 0;

  // The i-th word; empty when there is none, or when it is too long to be a word of a date.
  std::string_view word(std::size_t i) const { return i < count ? words[i] : std::string_view(); }
};

// The words of a value, up to max_words of them.
void split_date(std::string_view value, date_words& out) {
  const std::size_t n = value.size();
  std::size_t i = 0;
  out.count = 0;
  while (out.count < date_words::max_words) {
    while (i < n && kind_of(value[i]) != date_byte::word) {
      i = kind_of(value[i]) == date_byte::comment ? comment_or_rest_end(value, i) : i + 1;
    }
    if (i == n) return;
    const std::size_t start = i;
    while (i < n && kind_of(value[i]) == date_byte::word) ++i;
    const std::string_view word = value.substr(start, i - start);
    out.words[out.count++] = word.size() <= date_words::max_size ? word : std::string_view();
  }
}

// A number of `min` to `max` digits, or -1.
int number(std::string_view word, std::size_t min, std::size_t max) {
  if (word.size() < min || word.size() > max) return -1;
  int value = 0;
  for (const char c : word) {
    if (!is_digit(c)) return -1;
    value = value * 10 + (c - '0');
  }
  return value;
}

constexpr cased_name month_names[] = {"jan", "feb", "mar", "apr", "may", "jun",
                                            "jul", "aug", "sep", "oct", "nov", "dec"};
constexpr cased_name day_names[] = {"mon",    "tue",     "wed",       "thu",      "fri",    "sat",
                                          "sun",    "monday",  "tuesday",   "wednesday", "thursday",
                                          "friday", "saturday", "sunday"};

bool is_day_name(std::string_view word) {
  for (const cased_name& name : day_names) {
    if (is_name(word, name)) return true;
  }
  return false;
}

// The month a name stands for, 1 to 12; 0 for a word that names none.
int month_of(std::string_view word) {
  for (std::size_t i = 0; i < std::size(month_names); ++i) {
    if (is_name(word, month_names[i])) return static_cast<int>(i + 1);
  }
  return 0;
}

// An offset of `hours` and `minutes` east of UTC in seconds, or 0 past 23:59.
int offset_of(char sign, int hours, int minutes) {
  if (hours < 0 || hours > 23 || minutes < 0 || minutes > 59) return 0;
  const int offset = hours * 3600 + minutes * 60;
  return sign == '-' ? -offset : offset;
}

// The offset of "GMT", "UTC" or "UT" directly followed by a sign, one or two hour digits and optionally two
// minute digits, a ':' before them or not ("UTC+530" is 5:30).
std::optional<int> named_offset(std::string_view word) {
  const std::size_t sign = word.find_first_of("+-");
  if (sign == std::string_view::npos) return std::nullopt;
  const std::string_view name = word.substr(0, sign);
  if (!is_name(name, "gmt") && !is_name(name, "utc") && !is_name(name, "ut")) return std::nullopt;
  const std::string_view digits = word.substr(sign + 1);
  int hours = -1, minutes = 0;
  if (const std::size_t colon = digits.find(':'); colon != std::string_view::npos) {
    hours = number(digits.substr(0, colon), 1, 2);
    minutes = number(digits.substr(colon + 1), 2, 2);
  } else if (digits.size() <= 2) {
    hours = number(digits, 1, 2);
  } else {
    hours = number(digits.substr(0, digits.size() - 2), 1, 2);
    minutes = number(digits.substr(digits.size() - 2), 2, 2);
  }
  if (hours < 0 || minutes < 0) return std::nullopt;
  return offset_of(word[sign], hours, minutes);
}

// The zone's offset east of UTC in seconds; a word that is no zone, or none, is UTC.
int zone_offset(std::string_view word) {
  if ((word.size() == 5 || word.size() == 6) && (word[0] == '+' || word[0] == '-')) {
    const int hours = number(word.substr(1, 2), 2, 2);
    int minutes = -1;
    if (word.size() == 5) {
      minutes = number(word.substr(3, 2), 2, 2);
    } else if (word[3] == ':') {
      minutes = number(word.substr(4, 2), 2, 2);
    }
    return offset_of(word[0], hours, minutes);
  }
  if (const std::optional<int> offset = named_offset(word)) return *offset;
  static constexpr struct {
    cased_name name;
    int hours;
  } names[] = {{"ut", 0},  {"utc", 0}, {"gmt", 0}, {"z", 0},   {"est", -5}, {"edt", -4}, {"cst", -6},
               {"cdt", -5}, {"mst", -7}, {"mdt", -6}, {"pst", -8}, {"pdt", -7}, {"jst", 9}};
  for (const auto& zone : names) {
    if (is_name(word, zone.name)) return zone.hours * 3600;
  }
  return 0;
}

// Whether a word is "am" or "pm" in any case: 1 for AM, 2 for PM, else 0.
int meridiem_of(std::string_view word) {
  if (is_name(word, "am")) return 1;
  if (is_name(word, "pm")) return 2;
  return 0;
}

// A date's parts as its words give them, the year as written.
struct date_parts {
  int day, month, year, year_digits, hour, minute, second, zone_offset;
};

// Whether the parts name an instant from 1970 to 9999 and which.
std::optional<std::int64_t> instant_of(const date_parts& d) {
  int year = d.year;
  if (d.year_digits == 2) year += year < 50 ? 2000 : 1900;
  if (d.year_digits == 3) year += 1900;
  const int second = d.second == 60 ? 59 : d.second;
  if (d.day < 1 || d.day > days_in_month(year, d.month) || d.hour > 23 || d.minute > 59 || second > 59) {
    return std::nullopt;
  }
  const std::int64_t local = days_from_civil(year, d.month, d.day) * 86400 + d.hour * 3600 + d.minute * 60 + second;
  const std::int64_t instant = local - d.zone_offset;
  if (instant < 0 || instant > last_instant) return std::nullopt;
  return instant;
}

int digit_pair(const char* p) { return is_digit(p[0]) && is_digit(p[1]) ? (p[0] - '0') * 10 + (p[1] - '0') : -1; }

// Where the next word starts after the separators at `p`; nullptr where
// there are none.
const char* after_separators(const char* p, const char* end) {
  if (p == end || !is_date_separator(*p)) return nullptr;
  while (p < end && is_date_separator(*p)) ++p;
  return p;
}

// The shortcut for the layout nearly every mail uses, read by position: "Www, d Mmm yyyy hh:mm:ss +hhmm",
// the day name optional. False for anything else, which the word by word reading takes.
bool read_common_date(std::string_view value, date_parts& out) {
  const char* p = value.data();
  const char* const end = p + value.size();
  const auto skip_separators = [&] {
    const char* const next = after_separators(p, end);
    if (next == nullptr) return false;
    p = next;
    return true;
  };
  while (p < end && is_date_separator(*p)) ++p;
  if (end - p >= 4 && !is_digit(*p)) {
    if (!is_day_name({p, 3})) return false;
    p += 3;
    if (!skip_separators()) return false;
  }
  // "d Mmm yyyy hh:mm:ss +hhmm": 25 or 26 bytes.
  if (end - p < 25) return false;
  int day = is_digit(p[0]) ? p[0] - '0' : -1;
  if (day < 0) return false;
  ++p;
  if (is_digit(*p)) day = day * 10 + (*p++ - '0');
  if (!skip_separators() || end - p < 22) return false;
  const int month = month_of({p, 3});
  p += 3;
  if (month == 0 || !skip_separators() || end - p < 18) return false;
  const int century = digit_pair(p), year = digit_pair(p + 2);
  p += 4;
  if (century < 0 || year < 0 || !skip_separators() || end - p < 14) return false;
  const int hour = digit_pair(p), minute = digit_pair(p + 3), second = digit_pair(p + 6);
  if (hour < 0 || minute < 0 || second < 0 || p[2] != ':' || p[5] != ':') return false;
  p += 8;
  if (!skip_separators() || end - p < 5 || (p[0] != '+' && p[0] != '-')) return false;
  const char* const zone_sign = p;
  const int zone_hours = digit_pair(p + 1), zone_minutes = digit_pair(p + 3);
  if (zone_hours < 0 || zone_minutes < 0) return false;
  p += 5;
  if (p < end && !skip_separators()) return false;
  int zone = zone_hours > 23 || zone_minutes > 59 ? 0 : zone_hours * 3600 + zone_minutes * 60;
  if (*zone_sign == '-') zone = -zone;
  out = {day, month, century * 100 + year, 4, hour, minute, second, zone};
  return true;
}

}  // namespace

std::optional<std::int64_t> parse_mail_date_word_by_word(std::string_view value) {
  date_words words;
  split_date(value, words);
  std::size_t at = is_day_name(words.word(0)) ? 1 : 0;
  date_parts d{};
  d.day = number(words.word(at++), 1, 2);
  d.month = month_of(words.word(at++));
  const std::string_view year_word = words.word(at++);
  d.year = number(year_word, 2, 4);
  d.year_digits = static_cast<int>(year_word.size());
  if (d.day < 1 || d.month == 0 || d.year < 0) return std::nullopt;

  // hh:mm or hh:mm:ss, each 1 or 2 digits, then AM or PM, joined to it or
  // as a word of its own, for a 12-hour clock.
  std::string_view time = words.word(at++);
  int meridiem = time.size() > 2 ? meridiem_of(time.substr(time.size() - 2)) : 0;
  if (meridiem != 0) {
    time.remove_suffix(2);
  } else if ((meridiem = meridiem_of(words.word(at))) != 0) {
    ++at;
  }
  int parts[3] = {0, 0, 0};
  std::size_t part_count = 0;
  std::size_t start = 0;
  for (std::size_t i = 0; i <= time.size(); ++i) {
    if (i < time.size() && time[i] != ':') continue;
    if (part_count == 3) return std::nullopt;
    parts[part_count] = number(time.substr(start, i - start), 1, 2);
    if (parts[part_count++] < 0) return std::nullopt;
    start = i + 1;
  }
  if (part_count < 2) return std::nullopt;
  d.hour = parts[0];
  d.minute = parts[1];
  d.second = parts[2];
  if (meridiem != 0) {
    // 12 AM is midnight, 12 PM noon.
    if (d.hour > 12) return std::nullopt;
    d.hour = d.hour % 12 + (meridiem == 2 ? 12 : 0);
  }
  d.zone_offset = zone_offset(words.word(at));
  return instant_of(d);
}

std::optional<std::int64_t> parse_mail_date(std::string_view value) {
  date_parts d{};
  if (read_common_date(value, d)) return instant_of(d);
  return parse_mail_date_word_by_word(value);
}

std::size_t received_date_start_scanned(std::string_view value) {
  // The depth counts every '(' up and every ')' down. A ';' is outside comments when its depth is the lowest
  // so far (the last such is `settled`), or when the depth never falls below its own after it (the
  // `candidates`, while that may still hold). Past max_candidates the oldest is forgotten: only a value
  // with that many comments, each holding a ';', open around its last ';' loses its date.
  struct candidate {
    std::size_t at;
    std::ptrdiff_t depth;
  };
  constexpr std::size_t max_candidates = 16;
  candidate candidates[max_candidates];
  std::size_t count = 0;
  std::size_t settled = std::string_view::npos;
  std::ptrdiff_t depth = 0, lowest = 0;
  std::size_t i = 0;
  while (i < value.size()) {
    const char c = value[i];
    if (c == '\\') {
      i = after_quoted_pair(value, i);
      continue;
    }
    if (c == '(') {
      ++depth;
    } else if (c == ')') {
      --depth;
      if (depth < lowest) lowest = depth;
      while (count > 0 && candidates[count - 1].depth > depth) --count;
    } else if (c == ';') {
      while (count > 0 && candidates[count - 1].depth >= depth) --count;
      if (depth == lowest) {
        settled = i;
      } else {
        if (count == max_candidates) {
          for (std::size_t k = 1; k < count; ++k) candidates[k - 1] = candidates[k];
          --count;
        }
        candidates[count++] = {i, depth};
      }
    }
    i += char_size(value, i);
  }
  const std::size_t last = count > 0 ? candidates[count - 1].at : settled;
  return last == std::string_view::npos ? last : last + 1;
}

std::size_t received_date_start(std::string_view value) {
  // The shortcut: the date follows the last ';' of nearly every value, which is outside comments when no
  // '\\' quotes it or comes after it and no ')' after it closes a '(' before it (none of ';', '(', ')' and '\\'
  // is ever a second Shift_JIS byte). Looked at from the end back; else the whole value is scanned.
  std::ptrdiff_t depth = 0;    // '(' less ')' from i to the end
  std::ptrdiff_t deepest = 0;  // the most that depth was
  backward_marks<';', '(', ')', '\\'> marks(value);
  std::size_t i;
  while ((i = marks.next()) != std::string_view::npos) {
    const char c = value[i];
    if (c == '\\') break;
    if (c == ';') {
      if (deepest > depth || (i > 0 && value[i - 1] == '\\')) break;
      return i + 1;
    }
    depth += c == '(' ? 1 : -1;
    if (depth > deepest) deepest = depth;
  }
  return i == std::string_view::npos ? i : received_date_start_scanned(value);
}

std::optional<std::int64_t> parse_received_date(std::string_view value) {
  const std::size_t start = received_date_start(value);
  if (start == std::string_view::npos) return std::nullopt;
  return parse_mail_date(value.substr(start));
}

}  // namespace cabinet2mbox
