// mail_date: reading the date of a Date value or of the end of a Received value.
#pragma once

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

}  // namespace cabinet2mbox
