// line: one line of the export as the reader yields it, a view into the reader's buffers.
#pragma once

#include <cstddef>
#include <string_view>

namespace cabinet2mbox {

// `text` holds the line's bytes without its line end. A line longer than the
// reader's line buffer arrives as several pieces, the later ones marked
// `continues`; only the last piece has `ends_line`.
struct line {
  const char* text;
  std::size_t size;
  bool ends_line;     // a line feed ends it
  bool crlf_follows;  // text[size] and text[size + 1] are the CR LF that ended it, part of the same view
  bool continues;     // a piece that continues the line before it

  std::string_view view() const { return {text, size}; }
};

// The line that runs from `start` to the LF at `lf`, as it lies in a buffer:
// a CR just before the LF belongs to the line end.
inline line whole_line(const char* start, const char* lf, bool continues) {
  const auto size = static_cast<std::size_t>(lf - start);
  const bool cr = size > 0 && lf[-1] == '\r';
  return {start, size - cr, true, cr, continues};
}

}  // namespace cabinet2mbox
