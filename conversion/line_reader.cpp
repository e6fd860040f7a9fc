// line_reader: the refill of the read buffer, and lines that cross a refill.
#include "conversion/line_reader.h"

#include <cerrno>

namespace cabinet2mbox {

namespace {
constexpr char end_of_input_byte = 0x1a;
}

bool line_reader::refill() {
  if (input_ended_) return false;
  for (;;) {
    const io_result got = source_.read_some(buffer_, read_buffer_size);
    if (got.error == EINTR) continue;
    if (got.error != 0) {
      error_ = got.error;
      input_ended_ = true;
      return false;
    }
    if (got.size == 0) {
      input_ended_ = true;
      return false;
    }
    next_ = 0;
    end_ = got.size;
    if (const void* stop = std::memchr(buffer_, end_of_input_byte, end_)) {
      end_ = static_cast<std::size_t>(static_cast<const char*>(stop) - buffer_);
      input_ended_ = true;
    }
    return end_ > 0;
  }
}

bool line_reader::read_crossing_line(line& out) {
  std::size_t size = 0;
  for (;;) {
    if (next_ == end_) {
      if (!refill()) break;
      if (size == 0 && take_whole_line(out)) return true;
    }
    const char* start = buffer_ + next_;
    const std::size_t available = end_ - next_;
    const auto* lf = static_cast<const char*>(std::memchr(start, '\n', available));
    std::size_t take = lf != nullptr ? static_cast<std::size_t>(lf - start) + 1 : available;
    const std::size_t room = max_piece_size - size;
    // A piece that fills the line buffer is cut before the next refill, so that
    // a CR at its end still lies in the read buffer and can be left there.
    if (take > room || (lf == nullptr && take == room)) {
      take = room;
      std::memcpy(line_buffer_ + size, start, take);
      size += take;
      next_ += take;
      // A CR at the cut may be the first half of a CR LF: leave it for the next piece.
      if (line_buffer_[size - 1] == '\r') {
        --size;
        --next_;
      }
      out = {line_buffer_, size, false, false, continuing_};
      continuing_ = true;
      return true;
    }
    std::memcpy(line_buffer_ + size, start, take);
    size += take;
    next_ += take;
    if (lf != nullptr) {
      out = whole_line(line_buffer_, line_buffer_ + size - 1, continuing_);
      continuing_ = false;
      return true;
    }
  }
  if (size == 0 || error_ != 0) return false;
  out = {line_buffer_, size, false, false, continuing_};
  continuing_ = true;
  return true;
}

}  // namespace cabinet2mbox
