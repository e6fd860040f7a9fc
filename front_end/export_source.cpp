// export_source: reading ahead for a byte order mark, and handing the bytes read ahead on.
#include "front_end/export_source.h"

#include <cstring>
#include <string_view>

namespace cabinet2mbox {

namespace {
byte_order_mark mark_of(std::string_view start) {
  if (start.starts_with("\xef\xbb\xbf")) return byte_order_mark::utf8;
  if (start.starts_with("\xff\xfe") || start.starts_with("\xfe\xff")) return byte_order_mark::utf16;
  return byte_order_mark::none;
}
}  // namespace

// A pipe may give the bytes one read at a time: read until there are
// enough, the input ends or a read fails.
export_source::export_source(byte_source& file) : file_(file) {
  while (ahead_used_ < ahead_size) {
    const io_result got = file_.read_some(ahead_ + ahead_used_, ahead_size - ahead_used_);
    if (got.error != 0) {
      ahead_error_ = got.error;
      break;
    }
    if (got.size == 0) break;
    ahead_used_ += got.size;
  }
  mark_ = mark_of(std::string_view(ahead_, ahead_used_));
}

// The bytes read ahead come first, followed in the same call by as much as
// one read of the file gives; the error of a failed read ahead comes after
// them, in a call of its own.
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
  std::memcpy(buffer, ahead_ + ahead_next_, take);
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
