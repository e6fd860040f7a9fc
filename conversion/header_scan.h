// header_scan: the shape of mail header lines (a field's name, its ':', the line end), found a vector at a time.
#pragma once

#include <cstddef>
#include <string_view>

namespace cabinet2mbox {

// The longest field name.
inline constexpr std::size_t max_field_name_size = 998;

// The number of bytes at the start of `text` that are printable ASCII other
// than ':', the bytes a field name is made of.
std::size_t name_bytes_size(std::string_view text);

// The same, one byte at a time: what name_bytes_size() must equal on every input.
std::size_t name_bytes_size_portable(std::string_view text);

// A field line that mark_header_lines() found, by offsets into the bytes it scanned.
struct field_mark {
  std::size_t start;      // the line's first byte, its name's first
  std::size_t name_size;
  std::size_t value;      // the byte after the ':'
  friend bool operator==(const field_mark&, const field_mark&) = default;
};

struct header_marks {
  static constexpr std::size_t max_fields = 32;
  field_mark fields[max_fields];  // the first field_count are set
  std::size_t field_count = 0;
  std::size_t lines = 0;  // the lines marked, field and continuation lines alike
  std::size_t size = 0;   // their bytes, CR LF and all

  bool same_as(const header_marks& other) const {
    if (field_count != other.field_count || lines != other.lines || size != other.size) return false;
    for (std::size_t i = 0; i < field_count; ++i) {
      if (!(fields[i] == other.fields[i])) return false;
    }
    return true;
  }
};

// Marks the whole lines at the start of `bytes` (as read, CR LF and all) that
// a mail header holds, up to the first that it does not: each ends with CR LF
// and is either a field line (1 to max_field_name_size name bytes, optional
// spaces or tabs, then ':') or a continuation line (a space or a tab first),
// which must follow a field line, or a field line held before when
// `after_field`. Stops before a line that would take the count past `room`,
// each line counted with its CR LF as one byte, and before a field line once
// max_fields are marked.
void mark_header_lines(std::string_view bytes, bool after_field, std::size_t room, header_marks& marks);

// The same, one byte at a time: what mark_header_lines() must equal on every input.
void mark_header_lines_portable(std::string_view bytes, bool after_field, std::size_t room, header_marks& marks);

}  // namespace cabinet2mbox
