// header_hold: telling field and continuation lines from the rest, piece by piece, and holding them.
#include "conversion/header_hold.h"

#include <array>
#include <cstring>

namespace cabinet2mbox {

namespace {
// The bytes of a field name: printable ASCII other than ':'.
constexpr auto name_bytes = [] {
  std::array<bool, 256> bytes{};
  for (int c = 0x21; c <= 0x7e; ++c) bytes[static_cast<std::size_t>(c)] = c != ':';
  return bytes;
}();
bool is_name_byte(char c) { return name_bytes[static_cast<unsigned char>(c)]; }
}  // namespace

void header_hold::clear() {
  size_ = counted_ = whole_size_ = line_start_ = 0;
  needs_quoting_ = false;
  scan_ = line_scan::line_start;
  fields_ = header_fields{};
  field_open_ = false;
}

void header_hold::end_name(std::string_view name, char next) {
  name_ = field_name_of(name);
  // '>'... "From " would be quoted in the mailbox.
  if (next != ' ' || (name[0] != 'F' && name[0] != '>')) return;
  const std::size_t quotes = name.find_first_not_of('>');
  if (quotes != std::string_view::npos && name.substr(quotes) == "From") needs_quoting_ = true;
}

std::size_t header_hold::scan(std::string_view text) {
  std::size_t i = 0;
  if (scan_ == line_scan::line_start) {
    if (text.empty()) return 0;
    if (text[0] == ' ' || text[0] == '\t') {
      scan_ = whole_size_ > 0 ? line_scan::header_line : line_scan::other;
      return text.size();
    }
    while (i < text.size() && i <= max_name_size && is_name_byte(text[i])) ++i;
    if (i == 0 || i > max_name_size) {
      scan_ = line_scan::other;
      return text.size();
    }
    name_size_ = i;
    if (i == text.size()) {
      scan_ = line_scan::name;  // only a line longer than a piece could go on
      return text.size();
    }
    end_name(text.substr(0, i), text[i]);
    scan_ = line_scan::space;
  }
  if (scan_ == line_scan::name) {
    // The name filled the piece before, which is held; it can only end here.
    if (text.empty() || (text[0] != ':' && text[0] != ' ' && text[0] != '\t')) {
      scan_ = line_scan::other;
      return text.size();
    }
    end_name({buffer_.get() + line_start_, name_size_}, text[0]);
    scan_ = line_scan::space;
  }
  if (scan_ == line_scan::space) {
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
    if (i == text.size()) return i;
    if (text[i] == ':') {
      scan_ = line_scan::header_line;
      return i;
    }
    scan_ = line_scan::other;
  }
  return text.size();
}

void header_hold::close_field(std::size_t end) {
  if (!field_open_) return;
  fields_.add(open_field_, {buffer_.get() + value_start_, end - value_start_});
  field_open_ = false;
}

std::size_t header_hold::from_line(char (&out)[from_line_capacity]) {
  // A field line that the input ended in counts; an undecided line does not.
  close_field(scan_ == line_scan::header_line ? size_ : line_start_);
  return fields_.from_line(out);
}

header_hold::verdict header_hold::take(const line& l) {
  if (!l.continues) {
    scan_ = line_scan::line_start;
    line_start_ = size_;
  }
  const bool was_decided = scan_ == line_scan::header_line;
  const bool continuation = !l.continues && l.size > 0 && (l.text[0] == ' ' || l.text[0] == '\t');
  std::size_t colon = l.size;
  if (!was_decided) colon = scan(l.view());
  if (scan_ != line_scan::header_line && (l.ends_line || scan_ == line_scan::other)) return verdict::not_header;

  const std::size_t counted = l.size + (l.ends_line ? 1 : 0);
  if (counted > capacity - counted_) return verdict::too_long;
  if (!was_decided && scan_ == line_scan::header_line && !continuation) {
    // A field line: the field before it ends where it starts.
    close_field(line_start_);
    open_field_ = name_;
    value_start_ = size_ + colon + 1;
    field_open_ = true;
  }
  std::memcpy(buffer_.get() + size_, l.text, l.size);
  size_ += l.size;
  counted_ += counted;
  if (l.ends_line) {
    buffer_[size_++] = '\r';
    buffer_[size_++] = '\n';
    whole_size_ = size_;
    line_start_ = size_;
    scan_ = line_scan::line_start;
  }
  return verdict::held;
}

}  // namespace cabinet2mbox
