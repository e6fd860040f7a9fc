// mail_header: reading addresses and dates out of header fields, and writing the From_ line.
#include "conversion/mail_header.h"

#include "conversion/fixed_texts.h"

#include <array>
#include <cstring>

namespace cabinet2mbox {

namespace {

constexpr std::string_view placeholder_sender = "MAILER-DAEMON";
constexpr std::int64_t last_instant = 253402300799;  // 9999-12-31 23:59:59 UTC

bool is_space(char c) { return c == ' ' || c == '\t' || c == '\r'; }
bool is_digit(char c) { return c >= '0' && c <= '9'; }

// Calls `take` with each byte of `text` that lies outside comments "( ... )"
// (nested, with '\' quoting the next byte inside them), passing over line
// feeds, until `take` returns false.
template <typename take_byte>
void for_each_outside_comments(std::string_view text, take_byte take) {
  int depth = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '\n') continue;
    if (depth > 0) {
      if (c == '\\') {
        ++i;
      } else if (c == '(') {
        ++depth;
      } else if (c == ')') {
        --depth;
      }
      continue;
    }
    if (c == '(') {
      depth = 1;
      continue;
    }
    if (!take(c)) return;
  }
}

// Gathers an address without its surrounding spaces, tabs and CRs; more than
// 254 bytes between them make it too long.
// The bytes an address may hold: printable ASCII other than " < > ( ) , ; \.
constexpr auto address_bytes = [] {
  std::array<bool, 256> bytes{};
  for (int c = 0x21; c <= 0x7e; ++c) bytes[static_cast<std::size_t>(c)] = true;
  for (const char c : std::string_view("\"<>(),;\\")) bytes[static_cast<unsigned char>(c)] = false;
  return bytes;
}();

class address_builder {
public:
  explicit address_builder(address_room& room) : room_(room) {}

  void put(char c) {
    if (c == '\n') return;
    if (is_space(c)) {
      if (size_ > 0) ++pending_spaces_;
      return;
    }
    if (size_ + pending_spaces_ + 1 > sizeof room_) {
      too_long_ = true;
      return;
    }
    for (; pending_spaces_ > 0; --pending_spaces_) room_[size_++] = ' ';
    room_[size_++] = c;
  }

  // The same as put() for each byte; taken as it lies where `text` holds no line feed.
  void put_all(std::string_view text) {
    if (size_ == 0 && text.find('\n') == std::string_view::npos) {
      while (!text.empty() && is_space(text.front())) text.remove_prefix(1);
      while (!text.empty() && is_space(text.back())) text.remove_suffix(1);
      taken_ = text;
      return;
    }
    for (const char c : text) put(c);
  }

  mail_address finish() const {
    if (too_long_) return {address_kind::none, {}};
    std::string_view address = taken_.data() != nullptr ? taken_ : std::string_view(room_, size_);
    if (address.empty()) return {address_kind::empty, {}};
    // A source route "@a,@b:" in front is dropped.
    if (address.front() == '@') {
      if (const std::size_t colon = address.rfind(':'); colon != std::string_view::npos) {
        address.remove_prefix(colon + 1);
      }
    }
    if (!counts(address)) return {address_kind::none, {}};
    return {address_kind::valid, address};
  }

private:
  static bool counts(std::string_view address) {
    if (address.empty() || address.size() > 254) return false;
    for (const char c : address) {
      if (!address_bytes[static_cast<unsigned char>(c)]) return false;
    }
    return address.size() >= 3 && address.substr(1, address.size() - 2).find('@') != std::string_view::npos;
  }

  address_room& room_;
  std::size_t size_ = 0;
  std::string_view taken_;  // the address as it lies in the value, when put_all() could take it so
  std::size_t pending_spaces_ = 0;
  bool too_long_ = false;
};

// The words of a date: split at spaces, tabs, CRs, line feeds and commas,
// outside comments. Only the first few matter.
struct date_words {
  static constexpr std::size_t max_words = 6;
  static constexpr std::size_t max_size = 10;  // longer than any word a date has
  std::string_view words[max_words];
  std::size_t count = 0;
  char storage[max_words][max_size];  // the words, where comments had to be taken out of them

  // The i-th word; empty when there is none, or when it is longer than any
  // word of a date, which matches nothing either.
  std::string_view word(std::size_t i) const { return i < count ? words[i] : std::string_view(); }
};

// Spaces, tabs, CRs, line feeds and commas part the words of a date; a '('
// opens a comment.
enum class date_byte : unsigned char { word, separator, comment };
constexpr auto date_bytes = [] {
  std::array<date_byte, 256> bytes{};
  for (const char c : {' ', '\t', '\r', '\n', ','}) bytes[static_cast<unsigned char>(c)] = date_byte::separator;
  bytes['('] = date_byte::comment;
  return bytes;
}();
date_byte kind_of(char c) { return date_bytes[static_cast<unsigned char>(c)]; }
bool is_date_separator(char c) { return kind_of(c) == date_byte::separator; }

// Whether the bytes from `p` part two words. Values are read unfolded, their
// line feeds taken out: a run of separators that is only line feeds, with a
// word on both sides, parts nothing.
bool parts_words(const char* p, const char* end) {
  if (p == end) return true;
  bool parted = false;
  for (; p < end && is_date_separator(*p); ++p) parted = parted || *p != '\n';
  return parted || p == end;
}

// A value with a comment in it: words are gathered byte by byte, without the comments.
void split_date_with_comments(std::string_view value, date_words& out) {
  std::size_t sizes[date_words::max_words] = {};
  std::size_t count = 0;
  bool in_word = false;
  for_each_outside_comments(value, [&](char c) {
    if (is_date_separator(c)) {
      in_word = false;
      return true;
    }
    if (!in_word) {
      if (count == date_words::max_words) return false;
      in_word = true;
      ++count;
    }
    std::size_t& size = sizes[count - 1];
    if (size < date_words::max_size) out.storage[count - 1][size] = c;
    ++size;
    return true;
  });
  out.count = count;
  for (std::size_t i = 0; i < count; ++i) {
    out.words[i] = sizes[i] <= date_words::max_size ? std::string_view(out.storage[i], sizes[i]) : std::string_view();
  }
}

// Words as views into the value, until a comment makes that impossible.
void split_date(std::string_view value, date_words& out) {
  std::size_t i = 0;
  const std::size_t n = value.size();
  out.count = 0;
  while (out.count < date_words::max_words) {
    while (i < n && is_date_separator(value[i])) ++i;
    if (i == n) return;
    const std::size_t start = i;
    while (i < n && kind_of(value[i]) == date_byte::word) ++i;
    if (i < n && (kind_of(value[i]) == date_byte::comment || !parts_words(value.data() + i, value.data() + n))) {
      split_date_with_comments(value, out);
      return;
    }
    const std::string_view word = value.substr(start, i - start);
    out.words[out.count++] = word.size() <= date_words::max_size ? word : std::string_view();
  }
}

// A word of up to three bytes as one number, each byte lowered(); 0 for others.
std::uint32_t short_key(std::string_view word) {
  if (word.empty() || word.size() > 3) return 0;
  std::uint32_t key = 0;
  for (const char c : word) key = key << 8 | lowered(c);
  return key;
}

// The key of a three-letter name written in lower case.
constexpr std::uint32_t key_of(std::string_view name) {
  return static_cast<std::uint32_t>(name[0]) << 16 | static_cast<std::uint32_t>(name[1]) << 8 |
         static_cast<std::uint32_t>(name[2]);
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

constexpr std::string_view month_names[] = {"jan", "feb", "mar", "apr", "may", "jun",
                                            "jul", "aug", "sep", "oct", "nov", "dec"};
constexpr std::string_view day_names[] = {"mon", "tue", "wed", "thu", "fri", "sat", "sun"};
constexpr std::string_view long_day_names[] = {"monday", "tuesday", "wednesday", "thursday",
                                               "friday", "saturday", "sunday"};

// Three-letter names found by a perfect hash of their key: a multiplication,
// one table entry, one comparison, and no branch on which name it is.
// `value` is what each name stands for, 1 and up.
template <std::size_t slot_bits>
struct name_table {
  std::uint32_t multiplier;
  std::uint32_t keys[1u << slot_bits] = {};
  int values[1u << slot_bits] = {};

  static constexpr std::uint32_t slot(std::uint32_t key, std::uint32_t multiplier) {
    return (key * multiplier) >> (32 - slot_bits);
  }
  template <std::size_t count>
  constexpr name_table(const std::string_view (&names)[count], std::uint32_t m) : multiplier(m) {
    for (std::size_t i = 0; i < count; ++i) {
      const std::uint32_t key = key_of(names[i]);
      keys[slot(key, m)] = key;
      values[slot(key, m)] = static_cast<int>(i + 1);
    }
  }
  // 0 for a key that names nothing. Keys of real names are never 0.
  int value_of(std::uint32_t key) const {
    const std::uint32_t at = slot(key, multiplier);
    return keys[at] == key ? values[at] : 0;
  }
  // Whether no two names share a slot.
  template <std::size_t count>
  constexpr bool holds_all(const std::string_view (&names)[count]) const {
    for (std::size_t i = 0; i < count; ++i) {
      const std::uint32_t key = key_of(names[i]);
      if (values[slot(key, multiplier)] != static_cast<int>(i + 1)) return false;
    }
    return true;
  }
};
constexpr name_table<4> month_table(month_names, 1909207);
constexpr name_table<3> day_table(day_names, 39674);
static_assert(month_table.holds_all(month_names) && day_table.holds_all(day_names));

bool is_day_name(std::string_view word) {
  if (word.size() == 3) return day_table.value_of(short_key(word)) != 0;
  if (word.size() < 6) return false;
  for (const std::string_view name : long_day_names) {
    if (is_name(word, name)) return true;
  }
  return false;
}

int month_of(std::string_view word) { return word.size() == 3 ? month_table.value_of(short_key(word)) : 0; }

// The zone's offset east of UTC in seconds; a word that is no zone, or none, is UTC.
int zone_offset(std::string_view word) {
  if ((word.size() == 5 || word.size() == 6) && (word[0] == '+' || word[0] == '-')) {
    int hours = number(word.substr(1, 2), 2, 2);
    int minutes = -1;
    if (word.size() == 5) {
      minutes = number(word.substr(3, 2), 2, 2);
    } else if (word[3] == ':') {
      minutes = number(word.substr(4, 2), 2, 2);
    }
    if (hours < 0 || hours > 23 || minutes < 0 || minutes > 59) return 0;
    const int offset = hours * 3600 + minutes * 60;
    return word[0] == '-' ? -offset : offset;
  }
  static constexpr struct {
    std::uint32_t key;
    int hours;
  } names[] = {{'u' << 8 | 't', 0}, {key_of("utc"), 0}, {key_of("gmt"), 0}, {'z', 0},
               {key_of("est"), -5}, {key_of("edt"), -4}, {key_of("cst"), -6}, {key_of("cdt"), -5},
               {key_of("mst"), -7}, {key_of("mdt"), -6}, {key_of("pst"), -8}, {key_of("pdt"), -7},
               {key_of("jst"), 9}};
  if (const std::uint32_t key = short_key(word); key != 0) {
    for (const auto& zone : names) {
      if (key == zone.key) return zone.hours * 3600;
    }
  }
  return 0;
}

bool is_leap(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

int days_in_month(int year, int month) {
  static constexpr int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return month == 2 && is_leap(year) ? 29 : days[month - 1];
}

// Days from 1970-01-01 to the given day of the proleptic Gregorian calendar.
std::int64_t days_from_civil(int year, int month, int day) {
  const int y = month <= 2 ? year - 1 : year;
  const int era = y / 400;  // years here are never negative
  const int year_of_era = y - era * 400;
  const int day_of_year = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
  const int day_of_era = year_of_era * 365 + year_of_era / 4 - year_of_era / 100 + day_of_year;
  return static_cast<std::int64_t>(era) * 146097 + day_of_era - 719468;
}

struct civil_time {
  int year, month, day, hour, minute, second, weekday;  // weekday 0 is Monday
};

civil_time civil_from_seconds(std::int64_t seconds) {
  const std::int64_t days = seconds / 86400;
  const auto second_of_day = static_cast<int>(seconds % 86400);
  const std::int64_t z = days + 719468;
  const std::int64_t era = z / 146097;
  const auto day_of_era = static_cast<int>(z - era * 146097);
  const int year_of_era = (day_of_era - day_of_era / 1460 + day_of_era / 36524 - day_of_era / 146096) / 365;
  const int day_of_year = day_of_era - (365 * year_of_era + year_of_era / 4 - year_of_era / 100);
  const int mp = (5 * day_of_year + 2) / 153;
  const int day = day_of_year - (153 * mp + 2) / 5 + 1;
  const int month = mp < 10 ? mp + 3 : mp - 9;
  const auto year = static_cast<int>(year_of_era + era * 400 + (month <= 2 ? 1 : 0));
  const auto weekday = static_cast<int>((days + 3) % 7);  // 1970-01-01 was a Thursday
  return {year, month, day, second_of_day / 3600, second_of_day / 60 % 60, second_of_day % 60, weekday};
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

mail_address address_of(std::string_view value, address_room& room) {
  address_builder builder(room);
  if (const std::size_t open = value.find('<'); open != std::string_view::npos) {
    const std::size_t close = value.find('>', open + 1);
    if (close == std::string_view::npos) return {address_kind::none, {}};
    builder.put_all(value.substr(open + 1, close - open - 1));
  } else {
    for_each_outside_comments(value, [&](char c) {
      if (c == ',') return false;
      builder.put(c);
      return true;
    });
  }
  return builder.finish();
}

namespace {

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

// Passes `p` over the separators between two words; false where there are none.
bool pass_separators_slowly(const char*& p, const char* end) {
  if (p == end || !is_date_separator(*p) || !parts_words(p, end)) return false;
  while (p < end && is_date_separator(*p)) ++p;
  return true;
}
inline bool pass_separators(const char*& p, const char* end) {
  if (end - p >= 2 && *p == ' ' && !is_date_separator(p[1])) {
    ++p;  // the usual single space
    return true;
  }
  return pass_separators_slowly(p, end);
}

// The layout nearly every mail uses, read by position: "Www, d Mmm yyyy
// hh:mm:ss +hhmm" (the day name optional, the day of one or two digits),
// then the end or a separator. False for anything else, which the word by
// word reading takes.
bool read_common_date(std::string_view value, date_parts& out) {
  const char* p = value.data();
  const char* const end = p + value.size();
  const auto skip_separators = [&] { return pass_separators(p, end); };
  while (p < end && is_date_separator(*p)) ++p;
  if (end - p >= 4 && !is_digit(*p)) {
    if (!is_day_name({p, 3})) return false;
    p += 3;
    if (!skip_separators()) return false;
  }
  // "d Mmm yyyy hh:mm:ss +hhmm": at most 26 bytes.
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

  // hh:mm or hh:mm:ss, each 1 or 2 digits.
  const std::string_view time = words.word(at++);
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
  d.zone_offset = zone_offset(words.word(at));
  return instant_of(d);
}

std::optional<std::int64_t> parse_mail_date(std::string_view value) {
  date_parts d{};
  if (read_common_date(value, d)) return instant_of(d);
  return parse_mail_date_word_by_word(value);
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

void header_fields::add(field_name name, std::string_view value) {
  switch (name) {
    case field_name::received:
      if (!received_date_) {
        // The date follows the last ';', near the end of the value.
        const char* const end = value.data() + value.size();
        const char* p = end;
        while (p != value.data() && p[-1] != ';') --p;
        if (p != value.data()) received_date_ = parse_mail_date({p, static_cast<std::size_t>(end - p)});
      }
      return;
    case field_name::return_path:
    case field_name::sender:
    case field_name::from:
    case field_name::date: {
      std::optional<std::string_view>& first = first_[static_cast<int>(name)];
      if (!first) first = value;
      return;
    }
    case field_name::other:
      return;
  }
}

std::size_t header_fields::from_line(char (&out)[from_line_capacity]) const {
  const auto& return_path = first_[static_cast<int>(field_name::return_path)];
  const auto& sender = first_[static_cast<int>(field_name::sender)];
  const auto& from = first_[static_cast<int>(field_name::from)];
  const auto& date = first_[static_cast<int>(field_name::date)];

  // An empty Return-Path: is a bounce: no other field is looked at. An empty
  // or unusable address in the others yields nothing, like a missing field.
  address_room room;
  mail_address address{address_kind::none, {}};
  if (return_path) address = address_of(*return_path, room);
  if (address.kind != address_kind::empty) {
    if (address.kind != address_kind::valid && sender) address = address_of(*sender, room);
    if (address.kind != address_kind::valid && from) address = address_of(*from, room);
  }
  const std::string_view sender_address = address.kind == address_kind::valid ? address.text : placeholder_sender;

  std::optional<std::int64_t> when = received_date_;
  if (!when && date) when = parse_mail_date(*date);
  return format_from_line(sender_address, when.value_or(0), out);
}

}  // namespace cabinet2mbox
