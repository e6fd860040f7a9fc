// names: a text compared with a name written in the program, its letters in any case and every other byte exactly.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

namespace cabinet2mbox {

// Not constexpr, so that a cased_name written with an upper-case letter does not build.
void name_letters_must_be_lower_case();

// A lower-case name written in the program, and where its letters are, both made at build time. Exact
// for every byte: bit 5 is set in the text only where the name has a letter, and only that letter's two
// cases then equal it.
class cased_name {
public:
  static constexpr std::size_t max_size = 32;

  template <std::size_t n>
  consteval cased_name(const char (&name)[n]) : size_(n - 1) {
    static_assert(n - 1 <= max_size);
    for (std::size_t i = 0; i < size_; ++i) {
      if (name[i] >= 'A' && name[i] <= 'Z') name_letters_must_be_lower_case();
      bytes_[i] = name[i];
      letters_[i] = name[i] >= 'a' && name[i] <= 'z' ? 0x20 : 0;
    }
  }

  std::size_t size() const { return size_; }
  std::string_view view() const { return {bytes_, size_}; }
  const char* bytes() const { return bytes_; }
  const char* letters() const { return letters_; }

private:
  std::size_t size_;
  char bytes_[max_size] = {};
  char letters_[max_size] = {};  // 0x20 where bytes_ holds a letter, else 0
};

// Whether `text` is `name`, its letters in any case; a word at a time, the last overlapping the one before.
inline bool is_name(std::string_view text, const cased_name& name) {
  const std::size_t n = text.size();
  if (n != name.size()) return false;
  const auto same = [&](std::size_t at, auto word) {
    decltype(word) got, want, letters;
    std::memcpy(&got, text.data() + at, sizeof got);
    std::memcpy(&want, name.bytes() + at, sizeof want);
    std::memcpy(&letters, name.letters() + at, sizeof letters);
    return static_cast<decltype(word)>(got | letters) == want;
  };
  if (n >= 8) {
    for (std::size_t i = 0; i + 8 < n; i += 8) {
      if (!same(i, std::uint64_t{})) return false;
    }
    return same(n - 8, std::uint64_t{});
  }
  if (n >= 4) return same(0, std::uint32_t{}) && same(n - 4, std::uint32_t{});
  if (n >= 2) return same(0, std::uint16_t{}) && same(n - 2, std::uint16_t{});
  return n == 0 || (text[0] | name.letters()[0]) == name.bytes()[0];
}

inline bool starts_with_name(std::string_view text, const cased_name& name) {
  return text.size() >= name.size() && is_name(text.substr(0, name.size()), name);
}

}  // namespace cabinet2mbox
