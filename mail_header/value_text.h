// value_text: walking the bytes of a field value, Shift_JIS characters whole and comments "( ... )" passed over.
#pragma once

#include <cstddef>
#include <string_view>

namespace cabinet2mbox {

// A first byte of a Shift_JIS character: 0x81 to 0x9F, 0xE0 to 0xFC.
inline bool is_lead_byte(char c) {
  const auto b = static_cast<unsigned char>(c);
  return (b >= 0x81 && b <= 0x9f) || (b >= 0xe0 && b <= 0xfc);
}
// A second byte of one: 0x40 to 0x7E, 0x80 to 0xFC. Among them are '@', '[',
// '\', ']', '{', '|' and '}', which inside a character are none of those.
inline bool is_trail_byte(char c) {
  const auto b = static_cast<unsigned char>(c);
  return (b >= 0x40 && b <= 0x7e) || (b >= 0x80 && b <= 0xfc);
}

// The size of the character that starts at text[i]: 2 for a Shift_JIS
// character, 1 for any other byte (a first byte without a second one too).
inline std::size_t char_size(std::string_view text, std::size_t i) {
  return i + 1 < text.size() && is_lead_byte(text[i]) && is_trail_byte(text[i + 1]) ? 2 : 1;
}

// The index just after the character that a '\' at text[i] quotes.
inline std::size_t after_quoted_pair(std::string_view text, std::size_t i) {
  return i + 1 < text.size() ? i + 1 + char_size(text, i + 1) : text.size();
}

// The index just after the ')' that closes the comment whose '(' is at
// `open` (nested comments inside it, '\' quoting the next character), or
// npos when the value ends first.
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

// The same, where a comment that is never closed runs to the end of the value.
inline std::size_t comment_or_rest_end(std::string_view text, std::size_t open) {
  const std::size_t end = comment_end(text, open);
  return end == std::string_view::npos ? text.size() : end;
}

}  // namespace cabinet2mbox
