// export_source: the export as the converter reads it, its first 64 KiB read ahead to tell an export saved again as Unicode.
#pragma once

#include "conversion/byte_stream.h"

#include <cstddef>
#include <memory>

namespace cabinet2mbox {

// What the export's first bytes show of a text editor that saved it again in
// another encoding: a byte order mark for UTF-8 or UTF-16, or the marker line
// written in UTF-8 before any marker line in Shift_JIS (UTF-8 without a byte
// order mark, as Notepad saves by default). A Shift_JIS export shows neither.
enum class saved_again_as { none, utf8, utf16 };

// Reads the first read_ahead_size bytes of `file` at construction (fewer
// when it ends first, or a read fails), and hands them on to the first reads,
// then reads `file` itself: the reader gets every byte the file gives, in
// order, a failed read included, and the file is opened and read once.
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
