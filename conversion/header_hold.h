// header_hold: holds a message's first lines while they are its mail header, in one buffer allocated once.
#pragma once

#include "conversion/line.h"

#include <cstddef>
#include <memory>
#include <string_view>

namespace cabinet2mbox {

class header_hold {
public:
  // The most header bytes held, each line counted with one line feed.
  static constexpr std::size_t capacity = 65536;
  // The longest field name.
  static constexpr std::size_t max_name_size = 998;

  enum class verdict {
    held,        // the line belongs to the header and is held
    not_header,  // the line is neither a field line nor a continuation line: the header ended before it
    too_long,    // holding it would pass the capacity
  };

  header_hold() : buffer_(new char[capacity]) {}
  header_hold(const header_hold&) = delete;
  header_hold& operator=(const header_hold&) = delete;

  // Takes the next line or piece of the message's first lines, a blank line
  // excepted (it ends the header). A line that is neither kind, or too long
  // to hold, is not taken; the pieces of it taken before stay in held().
  verdict take(const line& l);

  // Everything held, in order: each held line with a line feed, and then the
  // start of a line whose kind its pieces so far have not decided.
  std::string_view held() const { return {buffer_.get(), size_}; }
  // The header's field and continuation lines, without an undecided line.
  std::string_view header() const { return {buffer_.get(), header_size_}; }
  bool empty() const { return size_ == 0; }

  void clear() {
    size_ = 0;
    header_size_ = 0;
    scan_ = line_scan::line_start;
  }

private:
  // How far the current line has shown its kind: a field line is a name of
  // printable ASCII other than ':', optional spaces or tabs, then ':'; a
  // continuation line begins with a space or a tab after a field line.
  enum class line_scan { line_start, name, space, header_line, other };
  line_scan scan(std::string_view text);

  std::unique_ptr<char[]> buffer_;
  std::size_t size_ = 0;
  std::size_t header_size_ = 0;
  std::size_t name_size_ = 0;
  line_scan scan_ = line_scan::line_start;
};

}  // namespace cabinet2mbox
