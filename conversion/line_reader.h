// line_reader: splits the export into lines, reading it as text (CR LF is a line feed, 0x1A ends it).
#pragma once

#include "conversion/byte_stream.h"

#include <cstddef>
#include <cstring>
#include <string_view>

namespace cabinet2mbox {

inline constexpr std::size_t read_buffer_size = 4096;
// The caller's buffer for a line that crosses a refill of the read buffer.
inline constexpr std::size_t line_buffer_size = 2048;
// The longest piece of a line that the line buffer takes, its line end included.
inline constexpr std::size_t max_piece_size = line_buffer_size - 1;

// One line as the reader yields it. `text` holds the line's bytes without its
// line end; a line longer than a piece arrives as several pieces, the later
// ones marked `continues`.
struct line {
  const char* text;
  std::size_t size;
  bool ends_line;     // a line feed ends it
  bool crlf_follows;  // text[size] and text[size + 1] are the CR LF that ended it
  bool continues;     // a piece that continues the line before it
};

// The line from `start` up to the LF at `lf`, as it lies in a buffer: a CR
// before the LF belongs to the line end.
inline line whole_line(const char* start, const char* lf, bool continues) {
  const auto size = static_cast<std::size_t>(lf - start);
  const bool cr = size > 0 && lf[-1] == '\r';
  return {start, size - cr, true, cr, continues};
}

class line_reader {
public:
  explicit line_reader(byte_source& source) : source_(source) {}
  line_reader(const line_reader&) = delete;
  line_reader& operator=(const line_reader&) = delete;

  // Yields the next line, or false at the end of the input or after a failed
  // read (then error() holds the system's error number). A line that lies
  // whole in the read buffer is yielded in place; others are gathered into
  // line_buffer.
  bool read_line(char (&line_buffer)[line_buffer_size], line& out) {
    return take_whole_line(out) || read_crossing_line(line_buffer, out);
  }

  // The whole lines that follow in the read buffer, as read (CR LF and all),
  // and the start of the next; empty while a line is only partly yielded.
  std::string_view unread() const {
    if (continuing_) return {};
    return {buffer_ + next_, end_ - next_};
  }
  // Passes over bytes of unread() that the caller has dealt with itself.
  void skip(std::size_t size) { next_ += size; }

  int error() const { return error_; }

private:
  // Yields the next line in place when the read buffer holds all of it.
  bool take_whole_line(line& out) {
    if (next_ == end_) return false;
    const char* start = buffer_ + next_;
    const auto* lf = static_cast<const char*>(std::memchr(start, '\n', end_ - next_));
    if (lf == nullptr) return false;
    out = whole_line(start, lf, continuing_);
    next_ += static_cast<std::size_t>(lf - start) + 1;
    continuing_ = false;
    return true;
  }

  bool read_crossing_line(char (&line_buffer)[line_buffer_size], line& out);
  bool refill();

  byte_source& source_;
  std::size_t next_ = 0;
  std::size_t end_ = 0;
  bool input_ended_ = false;  // end of file, 0x1A or a failed read
  bool continuing_ = false;   // the last line yielded was a piece without its line end
  int error_ = 0;
  char buffer_[read_buffer_size];
};

}  // namespace cabinet2mbox
