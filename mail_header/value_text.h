// value_text: the bytes of header text: digits, the white space each rule takes, names in any case, Shift_JIS characters whole, quoted strings and comments.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

namespace cabinet2mbox {

constexpr bool is_digit(char c) { return c >= '0' && c <= '9'; }

// A space or a tab: it starts a continuation line, may stand between a
// field's name and its ':', and parts the words of the export block's lines.
constexpr bool is_space_or_tab(char c) { return c == ' ' || c == '\t'; }
// White space around and inside an address: a space, a tab, or the CR of a
// fold (its line feed is passed over on its own).
constexpr bool is_address_space(char c) { return c == ' ' || c == '\t' || c == '\r'; }
// White space between the parts of a MIME value: a space, a tab, or a
// fold's CR LF.
constexpr bool is_value_space(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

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

// The top bit of each byte of `word` (eight bytes as loaded from memory)
// that is `c`, and no other bit: exact, as no byte carries into the next.
constexpr std::uint64_t bytes_that_are(std::uint64_t word, char c) {
  constexpr std::uint64_t low_bits = 0x7f7f7f7f7f7f7f7fu;
  const std::uint64_t x = word ^ (0x0101010101010101u * static_cast<unsigned char>(c));
  return ~(((x & low_bits) + low_bits) | x | low_bits);
}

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

// The index just after the '"' that closes the quoted string opened at
// text[open] ('\' quoting the next character), or the end of the text when
// it is never closed.
inline std::size_t quoted_string_end(std::string_view text, std::size_t open) {
  std::size_t i = open + 1;
  while (i < text.size()) {
    if (text[i] == '"') return i + 1;
    i = text[i] == '\\' ? after_quoted_pair(text, i) : i + char_size(text, i);
  }
  return text.size();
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
