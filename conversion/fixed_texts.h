// The fixed lines of the export and of the mailbox, as Shift_JIS bytes.
#pragma once

#include <string_view>

namespace cabinet2mbox {

// The export's line that opens a message, without its line feed: 受信メール (received mail).
inline constexpr std::string_view message_marker_text = "\x8e\xf3\x90M\x83\x81\x81[\x83\x8b";
// The export's line that closes a message after a blank line: 80 hyphens.
inline constexpr std::string_view separator_text =
    "----------------------------------------"
    "----------------------------------------";
// Opens a From_ line; a message line that begins so, after any '>'s, is
// quoted in the mailbox with one more '>'.
inline constexpr std::string_view from_line_start = "From ";
// Opens a message in the mailbox whose mail header gives neither a sender
// nor a date: the placeholders that mail programs expect then.
inline constexpr std::string_view placeholder_from_line = "From MAILER-DAEMON Thu Jan  1 00:00:00 1970 +0000\n";

}  // namespace cabinet2mbox
