// mail_date: reading the date of a Date value or of the end of a Received value.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

namespace cabinet2mbox {

// Seconds since 1970 UTC of a date such as "Sat, 5 Apr 2003 10:23:45 +0900 (JST)"; nothing when the value
// is no such date or lies outside 1970 to 9999.
std::optional<std::int64_t> parse_mail_date(std::string_view value);
// The same without the shortcut for the common layout: parse_mail_date() must give the same on every input.
std::optional<std::int64_t> parse_mail_date_word_by_word(std::string_view value);

// The date after the last ';' outside comments of a Received: value ('\' quotes everywhere; a '(' never
// closed opens no comment).
std::optional<std::int64_t> parse_received_date(std::string_view value);
// Where that date starts, just after that ';', or npos. The shortcut looks back from the value's end;
// received_date_start_scanned() reads the whole value and must give the same on every input.
std::size_t received_date_start(std::string_view value);
std::size_t received_date_start_scanned(std::string_view value);

}  // namespace cabinet2mbox
