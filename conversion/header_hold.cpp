// header_hold: telling field and continuation lines from the rest, piece by piece, and holding them.
#include "conversion/header_hold.h"

#include "conversion/header_scan.h"

#include <cstring>

namespace cabinet2mbox {

void header_hold::clear() {
  size_ = counted_ = whole_size_ = line_start_ = 0;
  needs_quoting_ = false;
  scan_ = line_scan::line_start;
  fields_ = header_fields{};
  field_open_ = false;
}

bool header_hold::is_from_name(std::string_view name) {
  const std::size_t quotes = name.find_first_not_of('>');
  return quotes != std::string_view::npos && name.substr(quotes) == "From";
}

std::size_t header_hold::scan(std::string_view text) {
  std::size_t i = 0;
  if (scan_ == line_scan::line_start) {
    if (text.empty()) return 0;
    if (text[0] == ' ' || text[0] == '\t') {
      scan_ = whole_size_ > 0 ? line_scan::header_line : line_scan::other;
      return text.size();
    }
    i = name_bytes_size(text);
    if (i == 0 || i > max_field_name_size) {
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

void header_hold::hold(std::string_view text, bool ends_line, bool opens_field, std::size_t colon) {
  std::memcpy(buffer_.get() + size_, text.data(), text.size());
  if (ends_line) std::memcpy(buffer_.get() + size_ + text.size(), "\r\n", 2);
  if (opens_field) open_field(line_start_, size_ + colon + 1);
  size_ += text.size();
  counted_ += text.size();
  if (ends_line) {
    size_ += 2;
    ++counted_;
    whole_size_ = size_;
    line_start_ = size_;
    scan_ = line_scan::line_start;
  }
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
  if (l.size + (l.ends_line ? 1 : 0) > capacity - counted_) return verdict::too_long;
  hold(l.view(), l.ends_line, !was_decided && scan_ == line_scan::header_line && !continuation, colon);
  return verdict::held;
}

void header_hold::open_field(std::size_t line_at, std::size_t value_at) {
  close_field(line_at);
  needs_quoting_ = needs_quoting_ || name_is_from_;
  // Only the fields the From_ line reads are kept.
  if (name_ != field_name::other) {
    open_field_ = name_;
    value_start_ = value_at;
    field_open_ = true;
  }
}

std::size_t header_hold::take_lines(std::string_view bytes) {
  if (scan_ != line_scan::line_start) return 0;
  std::size_t taken = 0;
  header_marks marks;
  do {
    const std::string_view rest = bytes.substr(taken);
    mark_header_lines(rest, whole_size_ > 0, capacity - counted_, marks);
    if (marks.lines == 0) break;
    // The lines are held first: a field's value is read where it is held.
    std::memcpy(buffer_.get() + size_, rest.data(), marks.size);
    for (std::size_t i = 0; i < marks.field_count; ++i) {
      const field_mark& field = marks.fields[i];
      const char* const name = buffer_.get() + size_ + field.start;
      end_name({name, field.name_size}, name[field.name_size]);
      open_field(size_ + field.start, size_ + field.value);
    }
    // Each line taken counts one byte less than it holds: its CR LF counts as one.
    size_ += marks.size;
    counted_ += marks.size - marks.lines;
    whole_size_ = size_;
    line_start_ = size_;
    taken += marks.size;
  } while (marks.field_count == header_marks::max_fields);
  return taken;
}

}  // namespace cabinet2mbox
