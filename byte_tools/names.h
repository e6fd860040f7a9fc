// names: a text compared with a name in any case.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

namespace cabinet2mbox {

// A byte with bit 5 set: a letter in lower case. No other byte turns into a
// lower-case letter so; a CR turns into '-'.
inline unsigned lowered(char c) { return static_cast<unsigned char>(c) | 0x20u; }

// Whether `text` is `name` (lower-case letters, digits and '-') in any case.
// Each byte is lowered by setting its bit 5, which takes a control byte for
// the '-' or digit 32 above it (a CR for '-'): a caller whose text may hold
// one, as a value may, checks for it (holds_control).
// Words of eight, four or two bytes, each lowered in its own bytes; the last
// word of a name overlaps the one before it.
inline bool is_name(std::string_view text, std::string_view name) {
  const std::size_t n = text.size();
  if (n != name.size()) return false;
  const auto same = [&](std::size_t at, auto word) {
    decltype(word) got, want;
    std::memcpy(&got, text.data() + at, sizeof got);
    std::memcpy(&want, name.data() + at, sizeof want);
    constexpr auto bit_5 = static_cast<decltype(word)>(0x2020202020202020u);
    return static_cast<decltype(word)>(got | bit_5) == want;
  };
  if (n >= 8) {
    for (std::size_t i = 0; i + 8 < n; i += 8) {
      if (!same(i, std::uint64_t{})) return false;
    }
    return same(n - 8, std::uint64_t{});
  }
  if (n >= 4) return same(0, std::uint32_t{}) && same(n - 4, std::uint32_t{});
  if (n >= 2) return same(0, std::uint16_t{}) && same(n - 2, std::uint16_t{});
  return n == 0 || lowered(text[0]) == static_cast<unsigned char>(name[0]);
}

// Whether `text` holds a byte below 0x20, which is_name() could take for
// another. For the few bytes of a name, not for scanning.
inline bool holds_control(std::string_view text) {
  for (const char c : text) {
    if (static_cast<unsigned char>(c) < 0x20) return true;
  }
  return false;
}

}  // namespace cabinet2mbox
