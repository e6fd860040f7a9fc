// header_hold: telling field and continuation lines from the rest, piece by piece, and holding them.
#include "conversion/header_hold.h"

#include <cstring>

namespace cabinet2mbox {

header_hold::line_scan header_hold::scan(std::string_view text) {
  for (const char c : text) {
    switch (scan_) {
      case line_scan::line_start:
        if (c == ' ' || c == '\t') {
          return scan_ = header_size_ > 0 ? line_scan::header_line : line_scan::other;
        }
        if (c < 0x21 || c > 0x7e || c == ':') return scan_ = line_scan::other;
        scan_ = line_scan::name;
        name_size_ = 1;
        break;
      case line_scan::name:
        if (c == ':') return scan_ = line_scan::header_line;
        if (c == ' ' || c == '\t') {
          scan_ = line_scan::space;
        } else if (c < 0x21 || c > 0x7e || ++name_size_ > max_name_size) {
          return scan_ = line_scan::other;
        }
        break;
      case line_scan::space:
        if (c == ':') return scan_ = line_scan::header_line;
        if (c != ' ' && c != '\t') return scan_ = line_scan::other;
        break;
      case line_scan::header_line:
      case line_scan::other:
        return scan_;
    }
  }
  return scan_;
}

header_hold::verdict header_hold::take(const line& l) {
  if (!l.continues) scan_ = line_scan::line_start;
  if (scan_ != line_scan::header_line && scan(l.view()) != line_scan::header_line && l.ends_line) {
    scan_ = line_scan::other;  // it ended before its ':'
  }
  if (scan_ == line_scan::other) return verdict::not_header;
  const std::size_t size = l.size + (l.ends_line ? 1 : 0);
  if (size > capacity - size_) return verdict::too_long;
  std::memcpy(buffer_.get() + size_, l.text, l.size);
  size_ += l.size;
  if (l.ends_line) buffer_[size_++] = '\n';
  if (scan_ == line_scan::header_line) header_size_ = size_;
  return verdict::held;
}

}  // namespace cabinet2mbox
