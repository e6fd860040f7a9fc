// header_hold: holding the lines that field_line's rule tells for the header's, piece by piece or whole as they lie in a read.
#include "conversion/header_hold.h"

#include "mail_header/field_line.h"

#include <cstring>

namespace cabinet2mbox {

void header_hold::clear() {
  size_ = counted_ = whole_size_ = line_start_ = 0;
  needs_quoting_ = false;
  field_cut_ = false;
  line_ = field_line_scan{};
  fields_ = header_fields{};
  label_fields_ = label_fields{};
  label_place_ = nullptr;
  field_open_ = false;
  field_count_ = 0;
  present_ = 0;
  eight_bit_ = false;
}

inline void header_hold::close_field(std::size_t end) {
  if (!field_open_) return;
  field_open_ = false;
  if (label_place_ != nullptr) {
    *label_place_ = {field_start_, end, value_start_};
  } else {
    fields_.add(open_field_, {buffer_.get() + value_start_, end - value_start_});
  }
}

inline void header_hold::open_field(std::size_t line_at, field_name name, std::size_t value_at) {
  close_field(line_at);
  ++field_count_;
  present_ |= field_bit(name);
  // Only the fields the header is read for are kept, and of those that say
  // what its text is, the first.
  field_place* const place = label_fields_.place_for(name);
  if (name >= field_name::to || (label_fields::is_label_field(name) && place == nullptr)) return;
  label_place_ = place;
  open_field_ = name;
  field_start_ = line_at;
  value_start_ = value_at;
  field_open_ = true;
}

void header_hold::close_open_field() {
  if (field_cut_) {
    field_open_ = false;
  } else {
    // A field line that the input ended in counts; an undecided line does not.
    close_field(header_line() ? size_ : line_start_);
  }
}

std::size_t header_hold::from_line(const export_block& block, char (&out)[from_line_capacity]) {
  close_open_field();
  return fields_.from_line(block, out);
}

void header_hold::hold(std::string_view text, bool ends_line, bool opens_field, std::size_t colon) {
  std::memcpy(buffer_.get() + size_, text.data(), text.size());
  eight_bit_ = eight_bit_ || cabinet2mbox::holds_8bit(text);
  if (ends_line) std::memcpy(buffer_.get() + size_ + text.size(), "\r\n", 2);
  if (opens_field) {
    open_field(line_start_, field_name_of({buffer_.get() + line_start_, line_.name_size()}), size_ + colon + 1);
  }
  size_ += text.size();
  counted_ += text.size();
  if (opens_field) note_quoting({buffer_.get() + line_start_, size_ - line_start_});
  if (ends_line) {
    size_ += 2;
    ++counted_;
    whole_size_ = size_;
    line_start_ = size_;
    line_ = field_line_scan{};
  }
}

header_hold::verdict header_hold::take(const line& l) {
  if (!l.continues) {
    line_ = field_line_scan{};
    line_start_ = size_;
  }
  const bool was_decided = header_line();
  const std::size_t colon = line_.read(l.text, l.size);
  const bool held_line = header_line();
  // Only a line whose form its bytes so far leave open may still come to belong.
  if (!held_line && (l.ends_line || line_.form() != line_form::undecided)) return verdict::not_header;
  // The piece that shows a field line opens its field.
  const bool opens_field = !was_decided && line_.form() == line_form::field;
  if (l.size + (l.ends_line ? 1 : 0) > capacity_ - counted_) {
    // The field open now ends before this line unless the line would have
    // continued it: a continuation line, or more of a line held in part.
    field_cut_ = was_decided || line_.form() == line_form::continuation;
    if (!field_cut_) close_field(line_start_);
    return verdict::too_long;
  }
  hold(l.view(), l.ends_line, opens_field, colon);
  return verdict::held;
}

std::size_t header_hold::take_lines(const indexed_view& bytes) {
  if (line_start_ != size_) return 0;
  const char* const b = bytes.data();
  const std::size_t n = bytes.size();
  // Lines are checked where they lie and copied in runs, at least up to
  // where a field closes (its value is read where it is held).
  const std::size_t base = size_;
  std::size_t room = capacity_ - counted_;
  std::size_t copied = 0;
  const auto copy_to = [&](std::size_t to) {
    if (to <= copied) return;
    const std::size_t ahead = copied + copy_ahead < n ? copied + copy_ahead : n;
    const std::size_t end = to > ahead ? to : ahead;
    std::memcpy(buffer_.get() + base + copied, b + copied, end - copied);
    copied = end;
  };
  std::size_t lines = 0;
  std::size_t at = 0;
  auto line_feeds = bytes.line_feeds();
  while (at < n) {
    // A line's bytes never show a form past its end: no name byte and no
    // space or tab is a CR or a line feed.
    field_line_scan scan;
    const std::size_t colon = at + scan.read(b + at, n - at);
    const line_form form = scan.form();
    // A continuation line follows a line held, before these (no line is
    // held in part: all base bytes are whole lines) or among them.
    if (!belongs(form, base + at > 0)) break;
    const std::size_t lf = line_feeds.next();
    // A line that is not whole or ends with a bare LF is left to take(); so
    // is one that would pass the room (its CR LF counts as one byte).
    if (lf == n || b[lf - 1] != '\r' || lf - at > room) break;
    room -= lf - at;
    ++lines;
    if (form == line_form::field) {
      copy_to(at);
      open_field(base + at, field_name_of({b + at, scan.name_size()}), base + colon + 1);
      note_quoting({b + at, lf - 1 - at});
    }
    at = lf + 1;
  }
  copy_to(at);
  eight_bit_ = eight_bit_ || bytes.has_8bit(0, at);
  // Each line taken counts one byte less than it holds: its CR LF counts as one.
  size_ += at;
  counted_ += at - lines;
  whole_size_ = size_;
  line_start_ = size_;
  return at;
}

}  // namespace cabinet2mbox
