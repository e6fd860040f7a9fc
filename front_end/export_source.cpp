// export_source: reading ahead for a byte order mark or the marker line in UTF-8, and handing the bytes read ahead on.
#include "front_end/export_source.h"

#include "conversion/fixed_texts.h"

#include <cstring>
#include <string_view>

namespace cabinet2mbox {

namespace {
// Whether, among the whole lines of `start` before a 0x1A, the marker line in UTF-8 comes before any in
// Shift_JIS, the lines read as the converter reads them.
bool utf8_marker_first(std::string_view start) {
  start = start.substr(0, start.find('\x1a'));
  for (std::size_t lf = start.find('\n'); lf != std::string_view::npos; lf = start.find('\n')) {
    std::string_view text = start.substr(0, lf);
    if (text.ends_with('\r')) text.remove_suffix(1);
    if (text == message_marker_text) return false;
    if (text == message_marker_utf8_text) return true;
    start.remove_prefix(lf + 1);
  }
  return false;
}

saved_again_as saved_again_of(std::string_view start) {
  if (start.starts_with("\xef\xbb\xbf")) return saved_again_as::utf8;
  if (start.starts_with("\xff\xfe") || start.starts_with("\xfe\xff")) return saved_again_as::utf16;
  if (utf8_marker_first(start)) return saved_again_as::utf8;
  return saved_again_as::none;
}
}  // namespace

// A pipe may give the bytes a few at a time: reads until there are enough, the input ends or a read fails.
export_source::export_source(byte_source& file) : file_(file), ahead_(new char[read_ahead_size]) {
  while (ahead_used_ < read_ahead_size) {
    const io_result got = file_.read_some(ahead_.get() + ahead_used_, read_ahead_size - ahead_used_);
    if (got.error != 0) {
      ahead_error_ = got.error;
      break;
    }
    if (got.size == 0) break;
    ahead_used_ += got.size;
  }
  saved_again_ = saved_again_of(std::string_view(ahead_.get(), ahead_used_));
}

// The bytes read ahead first, topped up in the same call by one read of the file; an error met while
// reading ahead comes after them, in a call of its own.
io_result export_source::read_some(char* buffer, std::size_t capacity) {
  if (ahead_next_ == ahead_used_) {
    if (ahead_error_ != 0) {
      const int error = ahead_error_;
      ahead_error_ = 0;
      return {0, error};
    }
    return file_.read_some(buffer, capacity);
  }
  const std::size_t left = ahead_used_ - ahead_next_;
  const std::size_t take = left < capacity ? left : capacity;
  std::memcpy(buffer, ahead_.get() + ahead_next_, take);
  ahead_next_ += take;
  if (ahead_next_ < ahead_used_ || ahead_error_ != 0 || take == capacity) return {take, 0};
  const io_result rest = file_.read_some(buffer + take, capacity - take);
  if (rest.error != 0) {
    ahead_error_ = rest.error;
    return {take, 0};
  }
  return {take + rest.size, 0};
}

}  // namespace cabinet2mbox
