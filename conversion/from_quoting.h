// from_quoting: the mailbox's one quoting rule: a line that is '>'s and then "From " is written with one more '>'.
#pragma once

#include "conversion/fixed_texts.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace cabinet2mbox {

enum class quoting {
  plain,      // the line goes out as it is
  quoted,     // the line goes out with one more '>' in front
  undecided,  // the bytes ended before the line showed which
};

// Reads the start of a line, in pieces where the line arrives so, and tells
// whether the mailbox quotes it: zero or more '>', then "From ". A reader of
// the mailbox would take such a line, its '>'s stripped, for the start of a
// message.
class from_match {
public:
  // Reads the next bytes of the line. After it, used() is how many of them
  // the verdict rests on: the '>'s and what there is of "From ".
  quoting feed(std::string_view text) {
    std::size_t used = 0;
    if (from_size_ == 0) {
      while (used < text.size() && text[used] == '>') ++used;
      quotes_ += used;
    }
    while (used < text.size() && from_size_ < from_line_start.size() && text[used] == from_line_start[from_size_]) {
      ++used;
      ++from_size_;
    }
    used_ = used;
    if (from_size_ == from_line_start.size()) return quoting::quoted;
    return used == text.size() ? quoting::undecided : quoting::plain;
  }

  std::size_t used() const { return used_; }
  // The '>'s read so far, and how much of "From " follows them.
  std::uint64_t quotes() const { return quotes_; }
  std::size_t from_size() const { return from_size_; }

private:
  std::uint64_t quotes_ = 0;
  std::size_t from_size_ = 0;
  std::size_t used_ = 0;
};

// How the mailbox treats a line that starts with `text`.
inline quoting quoting_of(std::string_view text) { return from_match{}.feed(text); }

// Only a line that starts with 'F' or '>' can be quoted.
inline bool may_start_quoted(char first) { return first == 'F' || first == '>'; }

// Whether the mailbox quotes the line that `text` holds (its line end may follow).
inline bool is_quoted_line(std::string_view text) {
  return !text.empty() && may_start_quoted(text[0]) && quoting_of(text) == quoting::quoted;
}

}  // namespace cabinet2mbox
