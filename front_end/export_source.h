// export_source: the export as the converter reads it, its first 64 KiB read ahead to tell an export saved again as Unicode.
#pragma once

#include "conversion/byte_stream.h"

#include <cstddef>
#include <memory>

namespace cabinet2mbox {

// The encoding a text editor saved the export in again, as its first bytes show: a byte order mark, or
// the marker line in UTF-8 before any in Shift_JIS (Notepad's default UTF-8 has no byte order mark).
enum class saved_again_as { none, utf8, utf16 };

// `file` with its first read_ahead_size bytes read at construction and handed on first: the converter
// still gets every byte, and a failed read, in order, from the one open file.
class export_source final : public byte_source {
public:
  static constexpr std::size_t read_ahead_size = std::size_t{1} << 16;

  explicit export_source(byte_source& file);
  export_source(const export_source&) = delete;
  export_source& operator=(const export_source&) = delete;

  saved_again_as saved_again() const { return saved_again_; }

  io_result read_some(char* buffer, std::size_t capacity) override;

private:
  byte_source& file_;
  std::unique_ptr<char[]> ahead_;  // read_ahead_size bytes, allocated once
  std::size_t ahead_used_ = 0;     // bytes of ahead_ read from the file
  std::size_t ahead_next_ = 0;     // the first of them not yet handed on
  int ahead_error_ = 0;            // a read that failed while reading ahead, handed on after the bytes
  saved_again_as saved_again_ = saved_again_as::none;
};

}  // namespace cabinet2mbox
