// line_reader: splits the export into lines; CR LF and LF end lines, and the byte 0x1A ends the input.
#pragma once

#include "conversion/byte_stream.h"
#include "conversion/line.h"

#include <cstddef>
#include <cstring>
#include <string_view>

namespace cabinet2mbox {

inline constexpr std::size_t read_buffer_size = 4096;
// Holds a line that crosses a refill of the read buffer.
inline constexpr std::size_t line_buffer_size = 2048;
// The longest piece of a line that the line buffer takes, its line end included.
inline constexpr std::size_t max_piece_size = line_buffer_size - 1;

class line_reader {
public:
  explicit line_reader(byte_source& source) : source_(source) {}
  line_reader(const line_reader&) = delete;
  line_reader& operator=(const line_reader&) = delete;

  // Yields the next line, or false at the end of the input or after a failed
  // read (then error() holds the system's error number). The line is a view
  // into the read buffer where it lies whole there, else into the line
  // buffer; it stays valid until the next call.
  bool read_line(line& out) { return take_whole_line(out) || read_crossing_line(out); }

  // The bytes that follow the last line yielded in the read buffer, as they
  // were read (CR LF and all); empty while a line is being yielded in pieces.
  std::string_view buffered_bytes() const {
    if (continuing_) return {};
    return {buffer_ + next_, end_ - next_};
  }
  // Passes over the first `size` bytes of buffered_bytes(), which the caller
  // has dealt with itself; they must end with a line feed.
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

  bool read_crossing_line(line& out);
  bool refill();

  byte_source& source_;
  std::size_t next_ = 0;
  std::size_t end_ = 0;
  bool input_ended_ = false;  // end of file, 0x1A or a failed read
  bool continuing_ = false;   // the last line yielded was a piece without its line end
  int error_ = 0;
  char buffer_[read_buffer_size];
  char line_buffer_[line_buffer_size];
};

}  // namespace cabinet2mbox
