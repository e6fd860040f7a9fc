// line_writer: expanding line feeds run by run, and writing the buffer out completely.
#include "conversion/line_writer.h"

#include <cerrno>

namespace cabinet2mbox {

void line_writer::write_text(std::string_view text) {
  const char* data = text.data();
  const char* const end = data + text.size();
  while (data < end) {
    const auto* lf = static_cast<const char*>(std::memchr(data, '\n', static_cast<std::size_t>(end - data)));
    if (lf == nullptr) {
      put(data, static_cast<std::size_t>(end - data));
      return;
    }
    put(data, static_cast<std::size_t>(lf - data));
    put("\r\n", 2);
    data = lf + 1;
  }
}

void line_writer::put_through(const char* data, std::size_t size) {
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
