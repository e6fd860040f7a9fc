// from_line: the calendar, and the From_ line that opens each message in the mailbox.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace cabinet2mbox {

// Opens a From_ line; a message line that begins so, after any '>'s, is
// quoted in the mailbox with one more '>'.
inline constexpr std::string_view from_line_start = "From ";
// The sender of a From_ line when the header gives none, or gives a bounce.
inline constexpr std::string_view placeholder_sender = "MAILER-DAEMON";
// The From_ line of a message that gives neither a sender nor a date, as mail programs expect it.
inline constexpr std::string_view placeholder_from_line = "From MAILER-DAEMON Thu Jan  1 00:00:00 1970 +0000\n";
static_assert(placeholder_from_line.starts_with(from_line_start) &&
              placeholder_from_line.substr(from_line_start.size()).starts_with(placeholder_sender));

// Room for the longest From_ line: "From ", a 254-byte address, a space,
// "Www Mmm dd hh:mm:ss yyyy", " +0000" and the line feed.
inline constexpr std::size_t from_line_capacity = 5 + 254 + 1 + 24 + 6 + 1;

// The last instant a From_ line is written for: 9999-12-31 23:59:59 UTC.
inline constexpr std::int64_t last_instant = 253402300799;

// The days of a month (1 to 12) of the proleptic Gregorian calendar.
int days_in_month(int year, int month);
// Days from 1970-01-01 to the given day of the proleptic Gregorian calendar,
// for any year from 0 on.
std::int64_t days_from_civil(int year, int month, int day);

// "From <sender> Www Mmm dd hh:mm:ss yyyy +0000\n" for `seconds` since 1970 UTC and a sender of at most
// 254 bytes; returns its size.
std::size_t format_from_line(std::string_view sender, std::int64_t seconds, char (&out)[from_line_capacity]);

}  // namespace cabinet2mbox
