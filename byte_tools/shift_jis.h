// shift_jis: the first and second bytes of a Shift_JIS character, and characters taken whole.
#pragma once

#include <cstddef>
#include <string_view>

namespace cabinet2mbox {

// A first byte of a Shift_JIS character: 0x81 to 0x9F, 0xE0 to 0xFC.
constexpr bool is_lead_byte(char c) {
  const auto b = static_cast<unsigned char>(c);
  return (b >= 0x81 && b <= 0x9f) || (b >= 0xe0 && b <= 0xfc);
}
// A second byte: 0x40 to 0x7E or 0x80 to 0xFC, so it may look like '@', '[', '\', ']', '{', '|' or '}'.
constexpr bool is_trail_byte(char c) {
  const auto b = static_cast<unsigned char>(c);
  return (b >= 0x40 && b <= 0x7e) || (b >= 0x80 && b <= 0xfc);
}

// 2 for a Shift_JIS character at text[i], 1 for any other byte (a first byte without its second too).
inline std::size_t char_size(std::string_view text, std::size_t i) {
  return i + 1 < text.size() && is_lead_byte(text[i]) && is_trail_byte(text[i + 1]) ? 2 : 1;
}

}  // namespace cabinet2mbox
