// line_output: bytes appended to a buffer, each line feed of a text as CR LF; what does not fit is the owner's to place.
#pragma once

#include "conversion/line.h"

#include <cstddef>
#include <cstring>
#include <string_view>

namespace cabinet2mbox {

// The one way lines are written, whatever takes them: the mailbox's buffered
// file (line_writer) or a text held while its label is undecided (held_text). Bytes that fit
// in the buffer are copied there; bytes that do not go to overflow(), which
// the kind of output defines, before any of them is written.
class line_output {
public:
  line_output(const line_output&) = delete;
  line_output& operator=(const line_output&) = delete;

  // Appends text, each line feed written as CR LF. NUL bytes are data.
  void write_text(std::string_view text);

  // Appends a line as the reader yielded it, then its line end as CR LF.
  void write_line(const line& l) {
    put(l.text, l.size);
    if (l.ends_line) put("\r\n", 2);
  }

  void write_line_end() { put("\r\n", 2); }

  // Appends bytes that already carry their CR LF line ends.
  void write_raw(std::string_view bytes) { put(bytes.data(), bytes.size()); }

protected:
  line_output(char* buffer, std::size_t capacity) : buffer_(buffer), capacity_(capacity) {}
  ~line_output() = default;

  // Takes `size` bytes that do not fit in the room left.
  virtual void overflow(const char* data, std::size_t size) = 0;

  void put(const char* data, std::size_t size) {
    if (size <= capacity_ - used_) {
      std::memcpy(buffer_ + used_, data, size);
      used_ += size;
      return;
    }
    overflow(data, size);
  }

  char* buffer_;  // never null
  std::size_t capacity_;
  std::size_t used_ = 0;
};

}  // namespace cabinet2mbox
