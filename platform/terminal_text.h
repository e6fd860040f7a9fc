// Shift_JIS turned into UTF-8 for a terminal whose locale is UTF-8: the characters of the program's own texts.
#pragma once

#include <cstddef>
#include <string_view>

namespace cabinet2mbox::platform {

// Turns Shift_JIS (code page 932) into UTF-8 piece by piece, a lead byte that ends one piece joined with
// the next one's first byte. It knows ASCII, half-width katakana and the console texts' double-byte
// characters; anything else becomes U+FFFD.
class shift_jis_to_utf8 {
public:
  // The room convert needs for `size` bytes: three a byte at most, three more for a lead byte kept from before.
  static constexpr std::size_t room_for(std::size_t size) { return 3 * size + 3; }

  // Converts `bytes` into `out`, which has room_for(bytes.size()) bytes; returns how many it made.
  std::size_t convert(std::string_view bytes, char* out);

private:
  unsigned char lead_ = 0;
  bool holding_ = false;
};

}  // namespace cabinet2mbox::platform
