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

// Whether the console window closes when the program ends, its texts unread:
// the window was opened for this program alone, as a double-click in
// Explorer opens one, and every standard stream is that window. Started from
// a command prompt or a script, or with a stream redirected, it stays.
bool closes_with_program(const console_facts& facts);

struct decode_result {
  std::size_t units;  // UTF-16 code units made
  int error;          // the system's error number, or 0
};

// Turns Shift_JIS bytes (code page 932) into UTF-16, piece by piece: a lead
// byte that ends one piece is held and joined with the first byte of the next.
class shift_jis_decoder {
public:
  // The room that decode needs for a piece of `size` bytes: each byte makes
  // at most one unit, and a held lead byte with an invalid trail byte may
  // make two.
  static constexpr std::size_t room_for(std::size_t size) { return size + 1; }

  // Decodes `bytes` into `out`, which has room for `room` units.
  decode_result decode(std::string_view bytes, wchar_t* out, std::size_t room);

private:
  char lead_ = 0;
  bool holding_ = false;
};

}  // namespace cabinet2mbox::platform
