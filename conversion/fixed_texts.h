// The fixed lines of the export and of the mailbox, as Shift_JIS bytes.
#pragma once

#include "mail_header/from_line.h"

#include <string_view>

namespace cabinet2mbox {

// The export's line that opens a message, without its line feed: 受信メール (received mail).
inline constexpr std::string_view message_marker_text = "\x8e\xf3\x90M\x83\x81\x81[\x83\x8b";
// The line that opens a sent message, which is not converted: 送信メール (sent mail).
inline constexpr std::string_view sent_marker_text = "\x91\x97\x90M\x83\x81\x81[\x83\x8b";
// The same line written in UTF-8, as an export re-saved in UTF-8 has it.
inline constexpr std::string_view message_marker_utf8_text =
    "\xe5\x8f\x97\xe4\xbf\xa1\xe3\x83\xa1\xe3\x83\xbc\xe3\x83\xab";
// The export's line that closes a message after a blank line: 80 hyphens.
inline constexpr std::string_view separator_text =
    "----------------------------------------"
    "----------------------------------------";
// The mailbox's fixed texts, from_line_start ("From ") and
// placeholder_from_line, come with the From_ line (mail_header/from_line.h).

}  // namespace cabinet2mbox
