// line_writer: buffered output in which every line feed goes out as CR LF.
#pragma once

#include "conversion/byte_stream.h"
#include "conversion/line.h"

#include <cstddef>
#include <cstring>
#include <memory>
#include <string_view>

namespace cabinet2mbox {

// The mailbox is written in calls of this size; the console's texts are short.
inline constexpr std::size_t mailbox_buffer_size = 65536;
inline constexpr std::size_t console_buffer_size = 4096;

class line_writer {
public:
  // The buffer is allocated once, here.
  explicit line_writer(byte_sink& sink, std::size_t buffer_size = mailbox_buffer_size)
      : sink_(sink), storage_(new char[buffer_size]), buffer_(storage_.get()), capacity_(buffer_size) {}
  line_writer(const line_writer&) = delete;
  line_writer& operator=(const line_writer&) = delete;

  // Appends text, each line feed written as CR LF. NUL bytes are data.
  void write_text(std::string_view text);

  // Appends a line as the reader yielded it, then its line end as CR LF.
  void write_line(const line& l) {
    if (l.crlf_follows) {
      put(l.text, l.size + 2);
      return;
    }
    put(l.text, l.size);
    if (l.ends_line) put("\r\n", 2);
  }

  void write_line_end() { put("\r\n", 2); }

  // Appends bytes that already carry their CR LF line ends.
  void write_raw(std::string_view bytes) { put(bytes.data(), bytes.size()); }

  // Writes out what is buffered. Returns the system's error number of the
  // first failed write, or 0.
  int flush();

  // The first write failure, or 0. After a failure nothing more is written.
  int error() const { return error_; }

  // From now on what is written is held in `hold`, `capacity` bytes, not
  // written out: the caller writes no more than hold_room().
  void begin_hold(char* hold, std::size_t capacity) {
    held_ = {buffer_, capacity_, used_};
    buffer_ = hold;
    capacity_ = capacity;
    used_ = 0;
  }
  bool holding() const { return held_.buffer != nullptr; }
  std::size_t hold_room() const { return capacity_ - used_; }
  // Ends the hold; returns what it holds, for the caller to write where it belongs.
  std::string_view end_hold() {
    const std::string_view held(buffer_, used_);
    buffer_ = held_.buffer;
    capacity_ = held_.capacity;
    used_ = held_.used;
    held_ = {};
    return held;
  }

private:
  void put(const char* data, std::size_t size) {
    if (size <= capacity_ - used_) {
      std::memcpy(buffer_ + used_, data, size);
      used_ += size;
      return;
    }
    put_through(data, size);
  }
  void put_through(const char* data, std::size_t size);

  byte_sink& sink_;
  std::unique_ptr<char[]> storage_;
  char* buffer_;  // the buffer written into: storage_, or a hold
  std::size_t capacity_;
  std::size_t used_ = 0;
  int error_ = 0;
  struct {
    char* buffer = nullptr;
    std::size_t capacity = 0;
    std::size_t used = 0;
  } held_;  // the mailbox's buffer while a hold takes its place
};

}  // namespace cabinet2mbox
