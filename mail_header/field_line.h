// field_line: what a mail header's lines are made of: a field line is a name, optional spaces or tabs, then ':'; a continuation line starts with a space or a tab.
#pragma once

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace cabinet2mbox {

// The longest field name.
inline constexpr std::size_t max_field_name_size = 998;

// The bytes a field name is made of: printable ASCII other than ':'.
inline constexpr auto field_name_bytes = [] {
  std::array<bool, 256> bytes{};
  for (int c = 0x21; c <= 0x7e; ++c) bytes[static_cast<std::size_t>(c)] = c != ':';
  return bytes;
}();
inline bool is_name_byte(char c) { return field_name_bytes[static_cast<unsigned char>(c)]; }

// A space or a tab: it may stand between a name and its ':', and it starts a continuation line.
inline bool is_fold_byte(char c) { return c == ' ' || c == '\t'; }

// The number of name bytes that b[0, n) starts with, counted up to one past
// the longest name (a count over max_field_name_size is no name).
inline std::size_t name_bytes_size(const char* b, std::size_t n) {
  const std::size_t limit = n < max_field_name_size + 1 ? n : max_field_name_size + 1;
  std::size_t i = 0;
  if constexpr (std::endian::native == std::endian::little) {
    // Eight bytes a turn, each tested in its own byte of a word: the high bit
    // of each byte that a name cannot hold (one of 0x80 and up, below 0x21,
    // 0x7f, or ':') is set, and the lowest such byte ends the name.
    constexpr std::uint64_t ones = 0x0101010101010101u;
    for (; limit - i >= 8; i += 8) {
      std::uint64_t word;
      std::memcpy(&word, b + i, sizeof word);
      const std::uint64_t low = word & 0x7f * ones;  // no byte carries into the next below
      const std::uint64_t ends =
          (word | ~(low + 0x5f * ones) | (low + ones) | ~((low ^ ':' * ones) + 0x7f * ones)) & 0x80 * ones;
      if (ends != 0) return i + static_cast<std::size_t>(std::countr_zero(ends)) / 8;
    }
  }
  while (i < limit && is_name_byte(b[i])) ++i;
  return i;
}

}  // namespace cabinet2mbox
