// encoded_words: header fields written from Shift_JIS text that every mail reader decodes: RFC 2047 encoded words, mailbox fields, dates.
#pragma once

#include "mail_header/charset_label.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace cabinet2mbox {

// An encoded word: "=?Shift_JIS?B?", the base64 of whole Shift_JIS
// characters, "?="; at most 75 characters long (RFC 2047).
inline constexpr std::string_view encoded_word_start = "=?Shift_JIS?B?";
inline constexpr std::string_view encoded_word_end = "?=";
inline constexpr std::size_t encoded_word_max = 75;
// A written line stays within 78 characters where white space allows a
// fold there, and never passes 998 (RFC 5322), its CR LF not counted.
inline constexpr std::size_t folded_line_max = 78;
inline constexpr std::size_t line_max = 998;
// What folds a line: the CR LF put before a space or tab.
inline constexpr std::string_view line_fold = "\r\n";

// Writes `text`, Shift_JIS bytes, through `out` as one run of encoded
// words, each holding whole characters (char_size() of byte_tools/shift_jis.h: a lead
// byte and its second byte are never parted), successive words separated by
// CR LF and a space. `column` is how many characters the line already holds:
// the first word is as long as the rest of a 78-character line allows, but
// holds one character at least. Returns how many characters the last line
// holds after the run. An empty text writes nothing.
std::size_t write_encoded_words(std::string_view text, std::size_t column, header_out& out);

// Writes "Name: value" and CR LF through `out`, for a field of free text
// such as Subject. `value` (spaces and tabs around it left out) holding a
// byte of 0x80 or above is written whole as one run of encoded words;
// otherwise it is written as it is, folded before a space or tab where the
// line would pass 78 characters.
void write_text_field(std::string_view name, std::string_view value, header_out& out);

// Writes "Name: value" and CR LF through `out`, for a field of mailboxes
// such as From, To or Cc, the value as the export gives it
// ("山田 太郎 <taro@example.jp>, hanako@example.ne.jp"; spaces and tabs
// around it left out). Addresses, the ',' between mailboxes (outside
// quotes, comments and angle brackets) and the angle brackets stay as they
// are. A display name before '<' that holds a byte of 0x80 or above is
// written as one run of encoded words, without its quotes when it is one
// quoted string (its quoted pairs give the characters they quote), and one
// space before the '<'. In a mailbox without '<', a comment holding such a
// byte gets its text written as encoded words inside its parentheses; one
// that holds such a byte outside comments is all display name and is
// written as encoded words whole. Lines are folded as write_text_field()
// folds them, and a run of characters without white space that would pass
// 998 is cut there by a fold and a space.
void write_mailbox_field(std::string_view name, std::string_view value, header_out& out);

// Writes "Date: Sat, 05 Apr 2003 10:23:00 +0900" and CR LF through `out` for the instant `seconds` (since
// 1970-01-01 00:00:00 UTC) at `offset` seconds east of UTC, with the
// calendar of from_line.h. Writes nothing and returns false when the local
// time falls outside 1970 to 9999 or the offset is not less than a day
// either way.
bool write_date_field(std::int64_t seconds, int offset, header_out& out);

}  // namespace cabinet2mbox
