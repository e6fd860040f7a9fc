// line_writer: lines written to a sink through a buffer, every line feed as CR LF.
#pragma once

#include "conversion/byte_stream.h"
#include "conversion/line_output.h"

#include <cstddef>
#include <memory>

namespace cabinet2mbox {

// The mailbox is written in calls of this size; the console's texts are short.
inline constexpr std::size_t mailbox_buffer_size = 65536;
inline constexpr std::size_t console_buffer_size = 4096;

class line_writer final : public line_output {
public:
  // The buffer is allocated once, here.
  explicit line_writer(byte_sink& sink, std::size_t buffer_size = mailbox_buffer_size)
      : line_writer(sink, std::unique_ptr<char[]>(new char[buffer_size]), buffer_size) {}

  // Writes out what is buffered. Returns the system's error number of the
  // first failed write, or 0.
  int flush();

  // The first write failure, or 0. After a failure nothing more is written.
  int error() const { return error_; }

private:
  line_writer(byte_sink& sink, std::unique_ptr<char[]> storage, std::size_t size)
      : line_output(storage.get(), size), sink_(sink), storage_(std::move(storage)) {}

  // Fills the buffer and writes it out, as often as the bytes need.
  void overflow(const char* data, std::size_t size) override;

  byte_sink& sink_;
  std::unique_ptr<char[]> storage_;
  int error_ = 0;
};

}  // namespace cabinet2mbox
