// export_block: the labels of the export's header block lines, and the date and address in their values.
#include "mail_header/export_block.h"

#include "mail_header/address.h"
#include "mail_header/from_line.h"
#include "mail_header/value_text.h"

#include <cstring>

namespace cabinet2mbox {

namespace {

// 日付, 受信日時 (received at), 送信日時 (sent at).
constexpr std::string_view date_labels[] = {"\x93\xfa\x95\x74", "\x8e\xf3\x90\x4d\x93\xfa\x8e\x9e",
                                            "\x91\x97\x90\x4d\x93\xfa\x8e\x9e"};
// 差出人, 送信者 (sender), 発信者 (originator).
constexpr std::string_view sender_labels[] = {"\x8d\xb7\x8f\x6f\x90\x6c", "\x91\x97\x90\x4d\x8e\xd2",
                                              "\x94\xad\x90\x4d\x8e\xd2"};
constexpr int japan_offset = export_block::date_offset;

// 宛先 (addressee), 受信者 (recipient).
constexpr std::string_view recipient_labels[] = {"\x88\xb6\x90\xe6", "\x8e\xf3\x90\x4d\x8e\xd2"};
// 同報 (copies to).
constexpr std::string_view copy_labels[] = {"\x93\xaf\x95\xf1"};
// 件名 (subject), 題名 (title).
constexpr std::string_view subject_labels[] = {"\x8c\x8f\x96\xbc", "\x91\xe8\x96\xbc"};

enum class label_kind { date, sender, recipients, copies, subject, other };

template <std::size_t count>
bool is_one_of(std::string_view label, const std::string_view (&labels)[count]) {
  for (const std::string_view l : labels) {
    if (label == l) return true;
  }
  return false;
}

// The longest label, in bytes.
constexpr std::size_t max_label_size = 8;

// Splits a line at its label's colon; the label without spaces and tabs
// around it. Only a label of at most max_label_size bytes can be one of
// those read, so a line is looked at no further than that.
label_kind label_of(std::string_view line, std::string_view& value) {
  const char* p = line.data();
  const char* const end = p + line.size();
  // Whether a full-width colon starts at q.
  const auto full_width_colon_at = [&](const char* q) { return end - q >= 2 && q[0] == '\x81' && q[1] == '\x46'; };
  while (p < end && is_space_or_tab(*p)) ++p;
  const char* const start = p;
  while (p < end && *p != ':' && !is_space_or_tab(*p) && !full_width_colon_at(p)) {
    p += char_size({p, static_cast<std::size_t>(end - p)}, 0);
    if (p - start > static_cast<std::ptrdiff_t>(max_label_size)) return label_kind::other;
  }
  const std::string_view label(start, static_cast<std::size_t>(p - start));
  while (p < end && is_space_or_tab(*p)) ++p;
  if (p < end && *p == ':') {
    ++p;
  } else if (full_width_colon_at(p)) {
    p += 2;
  } else {
    return label_kind::other;
  }
  value = {p, static_cast<std::size_t>(end - p)};
  if (is_one_of(label, date_labels) || is_name(label, "date")) return label_kind::date;
  if (is_one_of(label, sender_labels) || is_name(label, "from")) return label_kind::sender;
  if (is_one_of(label, recipient_labels) || is_name(label, "to")) return label_kind::recipients;
  if (is_one_of(label, copy_labels) || is_name(label, "cc")) return label_kind::copies;
  if (is_one_of(label, subject_labels) || is_name(label, "subject")) return label_kind::subject;
  return label_kind::other;
}

// Reads `min` to `max` digits at text[i]; -1 when there are fewer, or more.
int digits_at(std::string_view text, std::size_t& i, std::size_t min, std::size_t max) {
  int value = 0;
  std::size_t count = 0;
  while (i < text.size() && is_digit(text[i])) {
    if (++count > max) return -1;
    value = value * 10 + (text[i++] - '0');
  }
  return count < min ? -1 : value;
}

// The instant of "yyyy/mm/dd hh:mm[:ss]" (or with '-') at text[at], Japan time.
std::optional<std::int64_t> block_date_at(std::string_view text, std::size_t at) {
  std::size_t i = at;
  const int year = digits_at(text, i, 4, 4);
  if (year < 0 || i == text.size() || (text[i] != '/' && text[i] != '-')) return std::nullopt;
  const char separator = text[i++];
  const int month = digits_at(text, i, 1, 2);
  if (month < 1 || month > 12 || i == text.size() || text[i++] != separator) return std::nullopt;
  const int day = digits_at(text, i, 1, 2);
  if (day < 1 || day > days_in_month(year, month) || i == text.size() || !is_space_or_tab(text[i])) return std::nullopt;
  while (i < text.size() && is_space_or_tab(text[i])) ++i;
  const int hour = digits_at(text, i, 1, 2);
  if (hour < 0 || hour > 23 || i == text.size() || text[i++] != ':') return std::nullopt;
  const int minute = digits_at(text, i, 2, 2);
  if (minute < 0 || minute > 59) return std::nullopt;
  int second = 0;
  if (i < text.size() && text[i] == ':') {
    ++i;
    second = digits_at(text, i, 2, 2);
    if (second < 0 || second > 59) return std::nullopt;
  }
  const std::int64_t instant =
      days_from_civil(year, month, day) * 86400 + hour * 3600 + minute * 60 + second - japan_offset;
  if (instant < 0 || instant > last_instant) return std::nullopt;
  return instant;
}

// The first date in a value: its year starts at a digit that follows none.
// None of a date's bytes is a second byte of a Shift_JIS character, so the
// value is looked through byte by byte.
std::optional<std::int64_t> block_date(std::string_view value) {
  for (std::size_t i = 0; i < value.size(); ++i) {
    if (!is_digit(value[i]) || (i > 0 && is_digit(value[i - 1]))) continue;
    if (const std::optional<std::int64_t> date = block_date_at(value, i)) return date;
  }
  return std::nullopt;
}

// The first address in a value: between '<' and '>', else a word of address
// bytes, Shift_JIS characters parting words.
std::string_view block_address(std::string_view value) {
  for (std::size_t open = value.find('<'); open != std::string_view::npos; open = value.find('<', open + 1)) {
    const std::size_t close = value.find('>', open + 1);
    if (close == std::string_view::npos) break;
    std::string_view inside = value.substr(open + 1, close - open - 1);
    while (!inside.empty() && is_space_or_tab(inside.front())) inside.remove_prefix(1);
    while (!inside.empty() && is_space_or_tab(inside.back())) inside.remove_suffix(1);
    if (is_address(inside)) return inside;
  }
  std::size_t i = 0;
  while (i < value.size()) {
    const std::size_t size = char_size(value, i);
    if (size != 1 || !is_address_byte(value[i])) {
      i += size;
      continue;
    }
    const std::size_t start = i;
    while (i < value.size() && is_address_byte(value[i])) ++i;
    const std::string_view word = value.substr(start, i - start);
    if (is_address(word)) return word;
  }
  return {};
}

}  // namespace

void export_block::take_line(std::string_view first_piece) {
  const std::string_view line = first_piece.substr(0, max_piece_size);
  std::string_view value;
  switch (label_of(line, value)) {
    case label_kind::date:
      keep(dates_, value, true);
      return;
    case label_kind::sender:
      keep(senders_, value, false);
      return;
    case label_kind::recipients:
      recipients_.keep_first(value);
      return;
    case label_kind::copies:
      copies_.keep_first(value);
      return;
    case label_kind::subject:
      subject_.keep_first(value);
      return;
    case label_kind::other:
      return;
  }
}

void export_block::first_value::keep_first(std::string_view value) {
  if (found) return;
  found = true;
  size = value.size();
  if (size > 0) std::memcpy(text, value.data(), size);
}

void export_block::keep(kept_values& values, std::string_view value, bool is_date) {
  if (values.found()) return;  // a line before gave it
  if (values.count == kept_lines) {
    read(values, is_date);
    if (values.found()) return;
    values.count = 0;
    values.read = 0;
  }
  if (!value.empty()) std::memcpy(values.text[values.count], value.data(), value.size());
  values.sizes[values.count++] = value.size();
}

void export_block::read(kept_values& values, bool is_date) {
  for (; values.read < values.count && !values.found(); ++values.read) {
    const std::string_view value(values.text[values.read], values.sizes[values.read]);
    if (is_date) {
      values.date = block_date(value);
    } else {
      const std::string_view address = block_address(value);
      if (!address.empty()) std::memcpy(values.address, address.data(), address.size());
      values.address_size = address.size();
      values.giver = values.read;
    }
  }
}

std::optional<std::int64_t> export_block::date() const {
  read(dates_, true);
  return dates_.date;
}

std::string_view export_block::sender() const {
  read(senders_, false);
  return {senders_.address, senders_.address_size};
}

std::string_view export_block::sender_line() const {
  read(senders_, false);
  if (senders_.address_size == 0) return {};
  return {senders_.text[senders_.giver], senders_.sizes[senders_.giver]};
}

}  // namespace cabinet2mbox
