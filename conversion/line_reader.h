// line_reader: splits the export into lines; CR LF and LF end lines, and the byte 0x1A ends the input.
#pragma once

#include "byte_tools/line_piece.h"
#include "conversion/byte_stream.h"
#include "conversion/line.h"
#include "conversion/line_index.h"

#include <cstddef>
#include <memory>

namespace cabinet2mbox {

// Holds a line that crosses a refill of the read buffer, in pieces of at
// most max_piece_size bytes.
inline constexpr std::size_t line_buffer_size = max_piece_size + 1;

class line_reader {
public:
  // The read buffer is allocated once, here. Each read is indexed as it
  // arrives, with `kernel`.
  explicit line_reader(byte_source& source, index_kernel kernel = index_kernel::vector)
      : source_(source), kernel_(kernel), buffer_(new char[read_buffer_size + line_index::padding]) {}
  line_reader(const line_reader&) = delete;
  line_reader& operator=(const line_reader&) = delete;

  // Yields the next line, or false at the end of the input or after a failed
  // read (then error() holds the system's error number). The line is a view
  // into the read buffer where it lies whole there, else into the line
  // buffer; it stays valid until the next call.
  bool read_line(line& out) { return take_whole_line(out) || read_crossing_line(out); }

  // The bytes that follow the last line yielded in the read buffer, as they
  // were read (CR LF and all), with their index; empty while a line is being
  // yielded in pieces.
  indexed_view buffered() const {
    if (continuing_) return {};
    return {buffer_.get(), index_, next_, end_};
  }
  // Passes over the first `size` bytes of buffered(), which the caller has
  // dealt with itself; they must end with a line feed.
  void skip(std::size_t size) {
    if (size == 0) return;
    next_ += size;
    line_feeds_ = read_.line_feeds(next_);
  }

  int error() const { return error_; }

private:
  // Yields the next line in place when the read buffer holds all of it.
  bool take_whole_line(line& out) {
    if (next_ == end_) return false;
    const std::size_t lf = line_feeds_.next();
    if (lf == end_) return false;
    const char* start = buffer_.get() + next_;
    const char* at = buffer_.get() + lf;
    out = continuing_ ? last_piece(start, at) : whole_line(start, at);
    next_ = lf + 1;
    continuing_ = false;
    return true;
  }

  bool read_crossing_line(line& out);
  bool refill();

  byte_source& source_;
  index_kernel kernel_;
  std::size_t next_ = 0;
  std::size_t end_ = 0;
  bool input_ended_ = false;  // end of file, 0x1A or a failed read
  bool continuing_ = false;   // the last line yielded was a piece without its line end
  int error_ = 0;
  std::unique_ptr<char[]> buffer_;
  line_index index_;
  indexed_view read_;                    // the bytes of the last read
  indexed_view::lf_cursor line_feeds_;  // its line feeds from next_ on
  char line_buffer_[line_buffer_size];
};

}  // namespace cabinet2mbox
