// header_hold: telling field and continuation lines from the rest, piece by piece, and holding them.
#include "conversion/header_hold.h"

#include "conversion/name_scan.h"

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

void header_hold::hold(std::string_view text, bool ends_line, bool opens_field, std::size_t colon) {
  std::memcpy(buffer_.get() + size_, text.data(), text.size());
  if (ends_line) std::memcpy(buffer_.get() + size_ + text.size(), "\r\n", 2);
  note_held(text.size(), ends_line, opens_field, colon);
}

void header_hold::note_held(std::size_t size, bool ends_line, bool opens_field, std::size_t colon) {
  if (opens_field) {
    // The field before it ends where this one starts.
    close_field(line_start_);
    open_field_ = name_;
    value_start_ = size_ + colon + 1;
    field_open_ = name_ != field_name::other;  // only the fields the From_ line reads are kept
    needs_quoting_ = needs_quoting_ || name_is_from_;
  }
  size_ += size;
  counted_ += size;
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

std::size_t header_hold::take_lines(std::string_view bytes) {
  if (scan_ != line_scan::line_start || bytes.empty()) return 0;
  // The bytes are copied behind what is held in one go and read there; only
  // the lines taken become part of the hold.
  const std::size_t room = 2 * capacity - size_;
  const std::size_t copied = bytes.size() < room ? bytes.size() : room;
  char* const base = buffer_.get() + size_;
  std::memcpy(base, bytes.data(), copied);
  const char* const end = base + copied;
  // While the lines taken could not pass the capacity, it is not checked line by line.
  const bool fits = copied <= capacity - counted_;
  const char* p = base;
  std::size_t lines = 0;
  while (p < end) {
    const char* lf = nullptr;
    const char* colon = nullptr;
    std::size_t name_size = 0;
    if (*p == ' ' || *p == '\t') {
      if (whole_size_ == 0 && lines == 0) break;  // a continuation line needs a field line before it
      lf = static_cast<const char*>(std::memchr(p, '\n', static_cast<std::size_t>(end - p)));
    } else {
      // A name, optional spaces or tabs, ':'. The scan stops at the line end
      // at the latest, since CR and LF end a name.
      name_size = name_bytes_size({p, static_cast<std::size_t>(end - p)});
      if (name_size == 0 || name_size > max_name_size) break;
      colon = p + name_size;
      while (colon < end && (*colon == ' ' || *colon == '\t')) ++colon;
      if (colon == end || *colon != ':') break;
      lf = static_cast<const char*>(std::memchr(colon, '\n', static_cast<std::size_t>(end - colon)));
    }
    // A line that ends with a bare LF, or is not whole, is left to take();
    // so is one that would pass the capacity (its CR LF counts as one byte).
    if (lf == nullptr || lf[-1] != '\r') break;
    if (!fits && static_cast<std::size_t>(lf - p) > capacity - counted_ - (static_cast<std::size_t>(p - base) - lines)) {
      break;
    }
    if (colon != nullptr) {
      end_name({p, name_size}, p[name_size]);
      needs_quoting_ = needs_quoting_ || name_is_from_;
      // The field before it ends where this one starts.
      const auto at = static_cast<std::size_t>(p - buffer_.get());
      close_field(at);
      if (name_ != field_name::other) {
        open_field_ = name_;
        value_start_ = at + static_cast<std::size_t>(colon - p) + 1;
        field_open_ = true;
      }
    }
    ++lines;
    p = lf + 1;
  }
  // Each line taken counts one byte less than it holds: its CR LF counts as one.
  const auto taken = static_cast<std::size_t>(p - base);
  size_ += taken;
  counted_ += taken - lines;
  whole_size_ = size_;
  line_start_ = size_;
  return taken;
}

}  // namespace cabinet2mbox
