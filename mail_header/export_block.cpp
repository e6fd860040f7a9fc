// export_block: the labels of the export's header block lines, and the dates and addresses in their values.
#include "mail_header/export_block.h"

#include "byte_tools/byte_classes.h"
#include "byte_tools/names.h"
#include "byte_tools/shift_jis.h"
#include "mail_header/address.h"
#include "mail_header/from_line.h"

#include <array>
#include <bit>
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

template <std::size_t count>
bool is_one_of(std::string_view label, const std::string_view (&labels)[count]) {
  for (const std::string_view l : labels) {
    if (label == l) return true;
  }
  return false;
}

// The longest label, in bytes.
constexpr std::size_t max_label_size = 8;

// Whether a full-width colon starts at q.
bool full_width_colon_at(const char* q, const char* end) { return end - q >= 2 && q[0] == '\x81' && q[1] == '\x46'; }

// The value after the spaces, tabs and colon that follow a label ending at p; false without a colon.
bool value_after_label(const char* p, const char* end, std::string_view& value) {
  while (p < end && is_space_or_tab(*p)) ++p;
  if (p < end && *p == ':') {
    ++p;
  } else if (full_width_colon_at(p, end)) {
    p += 2;
  } else {
    return false;
  }
  value = {p, static_cast<std::size_t>(end - p)};
  return true;
}

block_label kind_of(std::string_view label) {
  if (is_one_of(label, date_labels) || is_name(label, "date")) return block_label::date;
  if (is_one_of(label, sender_labels) || is_name(label, "from")) return block_label::sender;
  if (is_one_of(label, recipient_labels) || is_name(label, "to")) return block_label::recipients;
  if (is_one_of(label, copy_labels) || is_name(label, "cc")) return block_label::copies;
  if (is_one_of(label, subject_labels) || is_name(label, "subject")) return block_label::subject;
  return block_label::other;
}

// A label of up to eight bytes as the word that copying it into a zeroed word makes.
constexpr std::uint64_t word_of(std::string_view label) {
  std::uint64_t word = 0;
  for (std::size_t i = 0; i < label.size(); ++i) {
    const auto byte = static_cast<std::uint64_t>(static_cast<unsigned char>(label[i]));
    word |= byte << (std::endian::native == std::endian::little ? 8 * i : 56 - 8 * i);
  }
  return word;
}

// A mask of the first `size` bytes of a word loaded from memory.
constexpr std::uint64_t first_bytes(std::size_t size) {
  if (size >= 8) return ~std::uint64_t{0};
  if (size == 0) return 0;
  return std::endian::native == std::endian::little ? (std::uint64_t{1} << (8 * size)) - 1
                                                    : ~std::uint64_t{0} << (64 - 8 * size);
}

// The bytes that may end a label: ':', a space, a tab, and a full-width colon's first byte.
constexpr auto label_end_bytes = [] {
  std::array<bool, 256> bytes{};
  for (const char c : {':', ' ', '\t', '\x81'}) bytes[static_cast<unsigned char>(c)] = true;
  return bytes;
}();

}  // namespace

labeled_value block_label_of_char_by_char(std::string_view line) {
  const char* p = line.data();
  const char* const end = p + line.size();
  while (p < end && is_space_or_tab(*p)) ++p;
  const char* const start = p;
  // No label read is longer than max_label_size, so the line is read no further.
  while (p < end && *p != ':' && !is_space_or_tab(*p) && !full_width_colon_at(p, end)) {
    p += char_size({p, static_cast<std::size_t>(end - p)}, 0);
    if (p - start > static_cast<std::ptrdiff_t>(max_label_size)) return {block_label::other, {}};
  }
  std::string_view value;
  if (!value_after_label(p, end, value)) return {block_label::other, {}};
  const block_label kind = kind_of({start, static_cast<std::size_t>(p - start)});
  return {kind, kind == block_label::other ? std::string_view() : value};
}

labeled_value block_label_of(std::string_view line) {
  const char* p = line.data();
  const char* const end = p + line.size();
  while (p < end && is_space_or_tab(*p)) ++p;
  const auto room = static_cast<std::size_t>(end - p);
  // The first nine bytes, or those of a shorter line followed by zeros.
  char padded[max_label_size + 1];
  const char* first = p;
  if (room <= max_label_size) {
    std::memset(padded, 0, sizeof padded);
    std::memcpy(padded, p, room);
    first = padded;
  }
  std::uint64_t word;
  std::memcpy(&word, first, sizeof word);
  // Exact: no label read holds ':', a space, a tab or 0x81, so where the first bytes are such a label and
  // the next byte may end one, a walk a character at a time stops there too; at most one size so matches.
  const auto try_size = [&](std::size_t size) { return size < room && label_end_bytes[static_cast<unsigned char>(first[size])]; };
  block_label kind = block_label::other;
  std::size_t size = 0;
  const auto is = [&](std::size_t s, std::string_view l) { return (word & first_bytes(s)) == word_of(l); };
  const auto is_ascii = [&](std::size_t s, const cased_name& name) { return is_name({first, s}, name); };
  // The labels by size, as the lists above hold them.
  static_assert(date_labels[0].size() == 4 && date_labels[1].size() == 8 && date_labels[2].size() == 8 &&
                sender_labels[0].size() == 6 && sender_labels[1].size() == 6 && sender_labels[2].size() == 6 &&
                recipient_labels[0].size() == 4 && recipient_labels[1].size() == 6 && copy_labels[0].size() == 4 &&
                subject_labels[0].size() == 4 && subject_labels[1].size() == 4 && std::size(date_labels) == 3 &&
                std::size(sender_labels) == 3 && std::size(recipient_labels) == 2 && std::size(copy_labels) == 1 &&
                std::size(subject_labels) == 2);
  if (try_size(4)) {
    size = 4;
    if (is(4, date_labels[0]) || is_ascii(4, "date")) {
      kind = block_label::date;
    } else if (is(4, subject_labels[0]) || is(4, subject_labels[1])) {
      kind = block_label::subject;
    } else if (is(4, recipient_labels[0])) {
      kind = block_label::recipients;
    } else if (is(4, copy_labels[0])) {
      kind = block_label::copies;
    } else if (is_ascii(4, "from")) {
      kind = block_label::sender;
    }
  }
  if (kind == block_label::other && try_size(6)) {
    size = 6;
    if (is(6, sender_labels[0]) || is(6, sender_labels[1]) || is(6, sender_labels[2])) {
      kind = block_label::sender;
    } else if (is(6, recipient_labels[1])) {
      kind = block_label::recipients;
    }
  }
  if (kind == block_label::other && try_size(2)) {
    size = 2;
    if (is_ascii(2, "to")) {
      kind = block_label::recipients;
    } else if (is_ascii(2, "cc")) {
      kind = block_label::copies;
    }
  }
  if (kind == block_label::other && try_size(8)) {
    size = 8;
    if (is(8, date_labels[1]) || is(8, date_labels[2])) kind = block_label::date;
  }
  if (kind == block_label::other && try_size(7)) {
    size = 7;
    if (is_ascii(7, "subject")) kind = block_label::subject;
  }
  std::string_view value;
  if (kind == block_label::other || !value_after_label(p + size, end, value)) return {block_label::other, {}};
  return {kind, value};
}

namespace {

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

// The first date in a value, its year at a digit after none; byte by byte, as no byte of a date is ever a
// second Shift_JIS byte.
std::optional<std::int64_t> block_date(std::string_view value) {
  for (std::size_t i = 0; i < value.size(); ++i) {
    if (!is_digit(value[i]) || (i > 0 && is_digit(value[i - 1]))) continue;
    if (const std::optional<std::int64_t> date = block_date_at(value, i)) return date;
  }
  return std::nullopt;
}

// The first address in a value: between '<' and '>', else a word of address bytes.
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

void export_block::take_line(std::string_view text, bool ends) {
  open_label_ = block_label::other;
  const std::string_view read_bytes = text.substr(0, max_piece_size);
  const labeled_value line = block_label_of(read_bytes);
  bool kept = false;
  switch (line.label) {
    case block_label::date:
      kept = keep(dates_, line.value, true);
      break;
    case block_label::sender:
      kept = keep(senders_, line.value, false);
      break;
    case block_label::recipients:
      kept = recipients_.keep_first(line.value);
      break;
    case block_label::copies:
      kept = copies_.keep_first(line.value);
      break;
    case block_label::subject:
      kept = subject_.keep_first(line.value);
      break;
    case block_label::other:
      return;
  }
  // A whole line within the bytes read is kept whole: nothing more of it comes.
  if (!kept || (ends && read_bytes.size() == text.size())) return;
  open_label_ = line.label;
  line_room_ = max_piece_size - read_bytes.size();
  read_on(text.substr(read_bytes.size()), ends);
}

void export_block::take_more(std::string_view piece, bool ends) {
  if (open_label_ != block_label::other) read_on(piece, ends);
}

export_block::kept_value export_block::last_kept(block_label label) {
  if (label == block_label::date || label == block_label::sender) {
    kept_values& values = label == block_label::date ? dates_ : senders_;
    const std::size_t last = values.count - 1;
    return {values.text[last], values.sizes[last], &values.cut_in_word[last]};
  }
  first_value& first = label == block_label::recipients ? recipients_ : label == block_label::copies ? copies_ : subject_;
  return {first.text, first.size, nullptr};
}

namespace {

// Whether the last byte of `text`, which begins with a whole character, is a first byte that begins one:
// after the last byte that is no first byte a character ends, and the first bytes from there pair up,
// each taking the next as its second.
bool ends_on_first_byte(std::string_view text) {
  std::size_t run = 0;
  while (run < text.size() && is_lead_byte(text[text.size() - 1 - run])) ++run;
  return run % 2 == 1;
}

}  // namespace

void export_block::read_on(std::string_view rest, bool ends) {
  const kept_value value = last_kept(open_label_);
  const std::size_t taken = rest.size() < line_room_ ? rest.size() : line_room_;
  if (taken > 0) {
    std::memcpy(value.text + value.size, rest.data(), taken);
    value.size += taken;
    line_room_ -= taken;
    rest.remove_prefix(taken);
  }
  if (line_room_ == 0 && !rest.empty()) {
    // The line goes on past the bytes read: a character they hold only the first byte of is left out,
    // and a word they hold the start of is no date or address.
    if (ends_on_first_byte({value.text, value.size}) && is_trail_byte(rest.front())) {
      --value.size;
    } else if (value.cut_in_word != nullptr) {
      *value.cut_in_word = value.size > 0 && is_address_byte(value.text[value.size - 1]) && is_address_byte(rest.front());
    }
    open_label_ = block_label::other;
  } else if (ends) {
    open_label_ = block_label::other;
  }
}

bool export_block::first_value::keep_first(std::string_view value) {
  if (found) return false;
  found = true;
  size = value.size();
  if (size > 0) std::memcpy(text, value.data(), size);
  return true;
}

bool export_block::keep(kept_values& values, std::string_view value, bool is_date) {
  if (values.found()) return false;  // a line before gave it
  if (values.count == kept_lines) {
    read(values, is_date);
    if (values.found()) return false;
    values.count = 0;
    values.read = 0;
  }
  if (!value.empty()) std::memcpy(values.text[values.count], value.data(), value.size());
  values.cut_in_word[values.count] = false;
  values.sizes[values.count++] = value.size();
  return true;
}

void export_block::read(kept_values& values, bool is_date) {
  for (; values.read < values.count && !values.found(); ++values.read) {
    std::string_view value(values.text[values.read], values.sizes[values.read]);
    if (values.cut_in_word[values.read]) {
      while (!value.empty() && is_address_byte(value.back())) value.remove_suffix(1);
    }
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
