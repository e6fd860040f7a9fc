// encoded_words: header fields written from Shift_JIS text so that every mail reader decodes them.
#pragma once

#include "mail_header/charset_label.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace cabinet2mbox {

// An encoded word: "=?Shift_JIS?B?", the base64 of whole characters, "?="; at most 75 characters (RFC 2047).
inline constexpr std::string_view encoded_word_start = "=?Shift_JIS?B?";
inline constexpr std::string_view encoded_word_end = "?=";
inline constexpr std::size_t encoded_word_max = 75;
// Line lengths without the CR LF (RFC 5322): 78 where white space allows a fold, never more than 998.
inline constexpr std::size_t folded_line_max = 78;
inline constexpr std::size_t line_max = 998;
// What folds a line: the CR LF put before a space or tab.
inline constexpr std::string_view line_fold = "\r\n";

// Writes Shift_JIS `text` as encoded words of whole characters, parted by CR LF and a space. The line has
// `column` characters before them; returns how many the last line has after.
std::size_t write_encoded_words(std::string_view text, std::size_t column, header_out& out);

// Writes "Name: value" and CR LF for free text such as Subject: as encoded words when the value holds a
// byte of 0x80 or above or a word too long for a line of 998, else as it is, folded where a line would pass
// 78 characters. Here and below a control byte (below 0x20, tab aside) is written as a space.
void write_text_field(std::string_view name, std::string_view value, header_out& out);

// Writes "Name: value" and CR LF for mailboxes such as "山田 太郎 <taro@example.jp>, hanako@example.ne.jp":
// display names, comments and quoted strings that hold a byte of 0x80 or above become encoded words;
// addresses, the ',' between mailboxes and angle brackets stay as they are. A line that would pass 998 folds
// after a ',' with no white space after it.
void write_mailbox_field(std::string_view name, std::string_view value, header_out& out);

// Writes "Date: Sat, 05 Apr 2003 10:23:00 +0900" and CR LF for `seconds` since 1970 UTC, `offset` seconds
// east of UTC. False, and nothing written, for a local time outside 1970 to 9999 or an offset of a day or more.
bool write_date_field(std::int64_t seconds, int offset, header_out& out);

}  // namespace cabinet2mbox
