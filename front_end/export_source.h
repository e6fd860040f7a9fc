// export_source: the export as the converter reads it, its first bytes read ahead to tell an export saved again as Unicode.
#pragma once

#include "conversion/byte_stream.h"

#include <cstddef>

namespace cabinet2mbox {

// The encoding that a byte order mark at the start of the export names. A
// Shift_JIS export never starts with one; a text editor that saves it again
// as UTF-8 or UTF-16 may write one.
enum class byte_order_mark { none, utf8, utf16 };

// Reads the first bytes of `file` at construction, up to as many as the
// longest byte order mark, and hands them on to the first read, then reads
// `file` itself: the reader gets every byte the file gives, in order, a
// failed read included, and the file is opened and read once.
class export_source final : public byte_source {
public:
  explicit export_source(byte_source& file);
  export_source(const export_source&) = delete;
  export_source& operator=(const export_source&) = delete;

  byte_order_mark mark() const { return mark_; }

  io_result read_some(char* buffer, std::size_t capacity) override;

private:
  static constexpr std::size_t ahead_size = 3;  // EF BB BF

  byte_source& file_;
  char ahead_[ahead_size];
  std::size_t ahead_used_ = 0;  // bytes of ahead_ read from the file
  std::size_t ahead_next_ = 0;  // the first of them not yet handed on
  int ahead_error_ = 0;         // a read that failed while reading ahead, handed on after the bytes
  byte_order_mark mark_ = byte_order_mark::none;
};

}  // namespace cabinet2mbox
