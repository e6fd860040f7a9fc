// Shift_JIS turned into UTF-8 for a terminal whose locale is UTF-8: the characters of the program's own texts.
#pragma once

#include <cstddef>
#include <string_view>

namespace cabinet2mbox::platform {

// Turns Shift_JIS bytes (as code page 932 reads them) into UTF-8, piece by
// piece: a lead byte that ends one piece is held and joined with the first
// byte of the next. It knows ASCII, the half-width katakana, and the
// double-byte characters that the program's console texts use; any other
// character, and a byte that is no character, becomes U+FFFD.
class shift_jis_to_utf8 {
public:
  // The room that convert needs for a piece of `size` bytes: each byte makes
  // at most three, and a held lead byte with an invalid trail byte three more.
  static constexpr std::size_t room_for(std::size_t size) { return 3 * size + 3; }

  // Converts `bytes` into `out`, which has room_for(bytes.size()) bytes;
  // returns how many it made.
  std::size_t convert(std::string_view bytes, char* out);

private:
  unsigned char lead_ = 0;
  bool holding_ = false;
};

}  // namespace cabinet2mbox::platform
