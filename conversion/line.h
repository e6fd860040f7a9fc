// line: one line of the export as the reader yields it, a view into the reader's buffers, and the rule for a blank line.
#pragma once

#include <cstddef>
#include <string_view>

namespace cabinet2mbox {

// `text` holds the line's bytes without its line end. A line longer than the
// reader's line buffer arrives as several pieces, the later ones marked
// `continues`; only the last piece has `ends_line`. Lines are made by the
// functions below, which name what they make.
struct line {
  const char* text;
  std::size_t size;
  bool ends_line;  // a line feed ends it
  bool continues;  // a piece that continues the line before it

  std::string_view view() const { return {text, size}; }
};

namespace detail {
// The line or last piece that runs from `start` to the LF at `lf`, as it lies
// in a buffer: a CR just before the LF belongs to the line end.
inline line ending_at(const char* start, const char* lf, bool continues) {
  const auto size = static_cast<std::size_t>(lf - start);
  const bool cr = size > 0 && start[size - 1] == '\r';
  return {start, size - cr, true, continues};
}
}  // namespace detail

// A whole line, from its first byte to the LF at `lf`.
inline line whole_line(const char* start, const char* lf) { return detail::ending_at(start, lf, false); }
// The last piece of a line in pieces, up to the LF at `lf`.
inline line last_piece(const char* start, const char* lf) { return detail::ending_at(start, lf, true); }
// The first piece of a line whose end has not been read.
inline line first_piece(const char* text, std::size_t size) { return {text, size, false, false}; }
// A piece that continues the line before it, without its line end.
inline line continuing_piece(const char* text, std::size_t size) { return {text, size, false, true}; }
// What is left of `l` after its first `used` bytes: a piece that continues them.
inline line rest_of(const line& l, std::size_t used) {
  return {l.text + used, l.size - used, l.ends_line, true};
}

// A blank line: a line feed ends it, and nothing but its line end (LF or
// CR LF) is in it. A piece that continues a longer line is never blank.
inline bool is_blank(const line& l) { return l.ends_line && !l.continues && l.size == 0; }

}  // namespace cabinet2mbox
