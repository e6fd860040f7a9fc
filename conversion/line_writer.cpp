// line_writer: filling the buffer, and writing it out completely.
#include "conversion/line_writer.h"

#include <cerrno>
#include <cstring>

namespace cabinet2mbox {

void line_writer::overflow(const char* data, std::size_t size) {
  while (size > 0) {
    if (used_ == capacity_ && flush() != 0) return;
    const std::size_t room = capacity_ - used_;
    const std::size_t take = size < room ? size : room;
    std::memcpy(buffer_ + used_, data, take);
    used_ += take;
    data += take;
    size -= take;
  }
}

int line_writer::flush() {
  std::size_t done = 0;
  while (error_ == 0 && done < used_) {
    const io_result wrote = sink_.write_some(buffer_ + done, used_ - done);
    if (wrote.error == EINTR) continue;
    if (wrote.error != 0) {
      error_ = wrote.error;
    } else if (wrote.size == 0) {
      error_ = EIO;  // a sink that takes nothing would never drain
    } else {
      done += wrote.size;
    }
  }
  used_ = 0;
  return error_;
}

}  // namespace cabinet2mbox
