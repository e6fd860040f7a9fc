// eight_bit: whether, and where, text holds a byte of 0x80 or above (Shift_JIS text, in this program's input).
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

namespace cabinet2mbox {

// For text the line index does not cover: eight bytes a turn, the last word overlapping the one before.
inline bool holds_8bit(std::string_view text) {
  constexpr std::uint64_t high_bits = 0x8080808080808080u;
  const char* const p = text.data();
  const std::size_t n = text.size();
  const auto word = [&](std::size_t at, auto w) {
    std::memcpy(&w, p + at, sizeof w);
    return static_cast<std::uint64_t>(w);
  };
  if (n < 8) {
    if (n >= 4) return ((word(0, std::uint32_t{}) | word(n - 4, std::uint32_t{})) & high_bits) != 0;
    if (n >= 2) return ((word(0, std::uint16_t{}) | word(n - 2, std::uint16_t{})) & high_bits) != 0;
    return n == 1 && (static_cast<unsigned char>(p[0]) & 0x80u) != 0;
  }
  std::uint64_t any = word(n - 8, std::uint64_t{});
  for (std::size_t i = 0; i + 8 < n; i += 8) any |= word(i, std::uint64_t{});
  return (any & high_bits) != 0;
}

// Where the first byte of 0x80 or above is, or text.size().
inline std::size_t first_8bit(std::string_view text) {
  constexpr std::uint64_t high_bits = 0x8080808080808080u;
  std::size_t i = 0;
  if constexpr (std::endian::native == std::endian::little) {
    for (; text.size() - i >= 8; i += 8) {
      std::uint64_t word;
      std::memcpy(&word, text.data() + i, sizeof word);
      if ((word & high_bits) != 0) return i + static_cast<std::size_t>(std::countr_zero(word & high_bits)) / 8;
    }
  }
  while (i < text.size() && (static_cast<unsigned char>(text[i]) & 0x80u) == 0) ++i;
  return i;
}

}  // namespace cabinet2mbox
