// line_reader: the refill of the read buffer and its index, and lines that cross a refill.
#include "conversion/line_reader.h"

#include <cerrno>
#include <cstring>

namespace cabinet2mbox {

namespace {
constexpr char end_of_input_byte = 0x1a;
}

bool line_reader::refill() {
  if (input_ended_) return false;
  for (;;) {
    const io_result got = source_.read_some(buffer_.get(), read_buffer_size);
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
    if (const void* stop = std::memchr(buffer_.get(), end_of_input_byte, end_)) {
      end_ = static_cast<std::size_t>(static_cast<const char*>(stop) - buffer_.get());
      input_ended_ = true;
    }
    index_.build(buffer_.get(), end_, kernel_);
    read_ = {buffer_.get(), index_, 0, end_};
    line_feeds_ = read_.line_feeds(0);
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
    const char* const start = buffer_.get() + next_;
    const std::size_t available = end_ - next_;
    const std::size_t lf = line_feeds_.next();
    const bool found = lf < end_;
    std::size_t take = found ? lf + 1 - next_ : available;
    const std::size_t room = max_piece_size - size;
    // A piece that fills the line buffer is cut before the next refill, so that
    // a CR at its end still lies in the read buffer and can be left there.
    if (take > room || (!found && take == room)) {
      take = room;
      std::memcpy(line_buffer_ + size, start, take);
      size += take;
      next_ += take;
      // A CR at the cut may be the first half of a CR LF: leave it for the next piece.
      if (line_buffer_[size - 1] == '\r') {
        --size;
        --next_;
      }
      line_feeds_ = read_.line_feeds(next_);
      out = continuing_ ? continuing_piece(line_buffer_, size) : first_piece(line_buffer_, size);
      continuing_ = true;
      return true;
    }
    std::memcpy(line_buffer_ + size, start, take);
    size += take;
    next_ += take;
    if (found) {
      const char* lf_at = line_buffer_ + size - 1;
      out = continuing_ ? last_piece(line_buffer_, lf_at) : whole_line(line_buffer_, lf_at);
      continuing_ = false;
      return true;
    }
  }
  if (size == 0 || error_ != 0) return false;
  out = continuing_ ? continuing_piece(line_buffer_, size) : first_piece(line_buffer_, size);
  continuing_ = true;
  return true;
}

}  // namespace cabinet2mbox
