// The Windows console's decisions that need no console: whether to wait for Enter, and Shift_JIS turned into UTF-16.
#pragma once

#include <cstddef>
#include <string_view>

namespace cabinet2mbox::platform {

// What the program knows of its console when it ends.
struct console_facts {
  unsigned long processes;  // processes attached to the console (GetConsoleProcessList), 0 without one
  bool input_is_console;
  bool output_is_console;
  bool error_is_console;
};

// Whether the console window closes with the program, its texts unread: it was opened for this program
// alone, as a double-click in Explorer opens one, and every standard stream is that window.
bool closes_with_program(const console_facts& facts);

struct decode_result {
  std::size_t units;  // UTF-16 code units made
  int error;          // the system's error number, or 0
};

// Turns Shift_JIS bytes (code page 932) into UTF-16, piece by piece: a lead
// byte that ends one piece is held and joined with the first byte of the next.
class shift_jis_decoder {
public:
  // The room decode needs for `size` bytes: a unit a byte at most, one more for a lead byte kept from before.
  static constexpr std::size_t room_for(std::size_t size) { return size + 1; }

  // Decodes `bytes` into `out`, which has room for `room` units.
  decode_result decode(std::string_view bytes, wchar_t* out, std::size_t room);

private:
  char lead_ = 0;
  bool holding_ = false;
};

}  // namespace cabinet2mbox::platform
