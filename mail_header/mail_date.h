// mail_date: reading the date of a Date value or of the end of a Received value.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

namespace cabinet2mbox {

// The instant, in seconds since 1970-01-01 00:00:00 UTC, of a date such as
// "Sat, 5 Apr 2003 10:23:45 +0900 (JST)"; nothing when the value is not such a
// date or lies outside 1970 to 9999.
std::optional<std::int64_t> parse_mail_date(std::string_view value);
// The same, word by word for every form: what parse_mail_date() must equal
// on every input (it reads the common layout by position).
std::optional<std::int64_t> parse_mail_date_word_by_word(std::string_view value);

// The date of a Received: value, after its last ';' outside comments (a '('
// that is never closed opens none there; '\' quotes the next character
// everywhere); nothing when it holds no such ';' or no date after it.
std::optional<std::int64_t> parse_received_date(std::string_view value);
// Where that date starts: just after that ';', or npos. The last ';' of the
// value is checked first; what received_date_start_scanned(), which scans
// the whole value, gives is what it must equal on every input.
std::size_t received_date_start(std::string_view value);
std::size_t received_date_start_scanned(std::string_view value);

}  // namespace cabinet2mbox
