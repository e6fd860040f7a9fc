// byte_classes: digits, kinds of white space, the bytes of a field name, and a byte found among eight at once.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace cabinet2mbox {

constexpr bool is_digit(char c) { return c >= '0' && c <= '9'; }

constexpr bool is_space_or_tab(char c) { return c == ' ' || c == '\t'; }
// White space in an address: a space, a tab, or the CR of a fold (its line feed is passed over apart).
constexpr bool is_address_space(char c) { return c == ' ' || c == '\t' || c == '\r'; }
// White space between the parts of a MIME value: a space, a tab, or a fold's CR LF.
constexpr bool is_value_space(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// Printable ASCII other than ':'.
inline constexpr auto field_name_bytes = [] {
  std::array<bool, 256> bytes{};
  for (int c = 0x21; c <= 0x7e; ++c) bytes[static_cast<std::size_t>(c)] = c != ':';
  return bytes;
}();
inline bool is_name_byte(char c) { return field_name_bytes[static_cast<unsigned char>(c)]; }

// The top bit of each byte of `word` that is `c`, and no other bit: exact, as no byte carries into the next.
constexpr std::uint64_t bytes_that_are(std::uint64_t word, char c) {
  constexpr std::uint64_t low_bits = 0x7f7f7f7f7f7f7f7fu;
  const std::uint64_t x = word ^ (0x0101010101010101u * static_cast<unsigned char>(c));
  return ~(((x & low_bits) + low_bits) | x | low_bits);
}

}  // namespace cabinet2mbox
