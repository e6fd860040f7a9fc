// quoted_text: walking over quoted strings, comments and quoted pairs of a header value, Shift_JIS characters whole.
#pragma once

#include "byte_tools/shift_jis.h"

#include <cstddef>
#include <string_view>

namespace cabinet2mbox {

// The index after the character that the '\' at text[i] quotes.
inline std::size_t after_quoted_pair(std::string_view text, std::size_t i) {
  return i + 1 < text.size() ? i + 1 + char_size(text, i + 1) : text.size();
}

// The index after the '"' that closes the quoted string opened at text[open], or text.size().
inline std::size_t quoted_string_end(std::string_view text, std::size_t open) {
  std::size_t i = open + 1;
  while (i < text.size()) {
    if (text[i] == '"') return i + 1;
    i = text[i] == '\\' ? after_quoted_pair(text, i) : i + char_size(text, i);
  }
  return text.size();
}

// The index after the ')' that closes the comment opened at text[open], nested ones included, or npos.
inline std::size_t comment_end(std::string_view text, std::size_t open) {
  std::size_t depth = 0;
  std::size_t i = open;
  while (i < text.size()) {
    const char c = text[i];
    if (c == '\\') {
      i = after_quoted_pair(text, i);
      continue;
    }
    if (c == '(') {
      ++depth;
    } else if (c == ')' && --depth == 0) {
      return i + 1;
    }
    i += char_size(text, i);
  }
  return std::string_view::npos;
}

// The same, but a comment that is never closed runs to the end of the text.
inline std::size_t comment_or_rest_end(std::string_view text, std::size_t open) {
  const std::size_t end = comment_end(text, open);
  return end == std::string_view::npos ? text.size() : end;
}

}  // namespace cabinet2mbox
