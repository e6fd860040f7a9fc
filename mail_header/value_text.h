// value_text: walking the bytes of a field value, its comments "( ... )" passed over.
#pragma once

#include <cstddef>
#include <string_view>

namespace cabinet2mbox {

// The index just after the ')' that closes the comment whose '(' is at
// `open` (nested comments inside it, '\' quoting the next byte), or
// text.size() when the value ends first.
inline std::size_t comment_end(std::string_view text, std::size_t open) {
  int depth = 0;
  for (std::size_t i = open; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '\\') {
      ++i;
    } else if (c == '(') {
      ++depth;
    } else if (c == ')' && --depth == 0) {
      return i + 1;
    }
  }
  return text.size();
}

// Calls `take` with each byte of `text` that lies outside comments, passing
// over line feeds, until `take` returns false.
template <typename take_byte>
void for_each_outside_comments(std::string_view text, take_byte take) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '\n') continue;
    if (c == '(') {
      i = comment_end(text, i) - 1;
      continue;
    }
    if (!take(c)) return;
  }
}

}  // namespace cabinet2mbox
