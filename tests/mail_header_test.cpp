// Tests of what a message's own header gives its From_ line: dates, addresses, and the line itself.
#include "mail_header/field_line.h"
#include "conversion/header_hold.h"
#include "conversion/limits.h"
#include "conversion_support.h"
#include "mail_header/address.h"
#include "mail_header/charset_label.h"
#include "mail_header/export_block.h"
#include "mail_header/from_line.h"
#include "mail_header/header_fields.h"
#include "mail_header/mail_date.h"
#include "scripted_io.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <deque>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

namespace cabinet2mbox {
namespace {

constexpr std::int64_t sat_5_apr_2003_012345 = 1049505825;  // Sat, 5 Apr 2003 01:23:45 UTC

// Every month and day name, in any case, and words that come near them.
TEST(parse_mail_date, knows_every_month_and_day_name) {
  const char* const months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  const int days_before[] = {0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334};  // 2003 is no leap year
  constexpr std::int64_t first_of_2003 = 12053 * std::int64_t{86400};
  const auto cased = [](std::string word, int how) {
    for (std::size_t i = 0; i < word.size(); ++i) {
      const bool upper = how == 1 || (how == 2 && i % 2 == 1);
      word[i] = static_cast<char>(upper ? std::toupper(static_cast<unsigned char>(word[i]))
                                        : std::tolower(static_cast<unsigned char>(word[i])));
    }
    return word;
  };
  for (int m = 0; m < 12; ++m) {
    for (int how = 0; how < 3; ++how) {
      const std::string date = "1 " + cased(months[m], how) + " 2003 00:00:00 +0000";
      EXPECT_EQ(parse_mail_date(date), first_of_2003 + days_before[m] * std::int64_t{86400}) << date;
      EXPECT_EQ(parse_mail_date_word_by_word(date), first_of_2003 + days_before[m] * std::int64_t{86400}) << date;
    }
  }
  for (const char* day : {"Mon", "Tue", "Wed", "Thu", "Fri", "Sat", "Sun", "Monday", "Tuesday", "Wednesday",
                          "Thursday", "Friday", "Saturday", "Sunday"}) {
    for (int how = 0; how < 3; ++how) {
      const std::string date = cased(day, how) + ", 1 Jan 2003 00:00:00 +0000";
      EXPECT_EQ(parse_mail_date(date), first_of_2003) << date;
      EXPECT_EQ(parse_mail_date_word_by_word(date), first_of_2003) << date;
    }
  }
  for (const char* month :
       {"Jna", "Ja", "Janu", "J@n", "J[n", "Jan\x80", "\xca" "an", "Mon", "Sept", "jam", "Dez"}) {
    const std::string date = std::string("1 ") + month + " 2003 00:00:00 +0000";
    EXPECT_EQ(parse_mail_date(date), std::nullopt) << date;
    EXPECT_EQ(parse_mail_date_word_by_word(date), std::nullopt) << date;
  }
  for (const char* day : {"Mox", "Jan", "M@n", "Mo", "Mond", "\xcd" "on", "Mond@y", "Sundays"}) {
    const std::string date = std::string(day) + ", 1 Jan 2003 00:00:00 +0000";
    EXPECT_EQ(parse_mail_date(date), std::nullopt) << date;
    EXPECT_EQ(parse_mail_date_word_by_word(date), std::nullopt) << date;
  }
}

TEST(parse_mail_date, reads_the_forms_of_a_mail_date) {
  const std::optional<std::int64_t> none;
  const struct {
    const char* value;
    std::optional<std::int64_t> instant;
  } cases[] = {
      {"Sat, 5 Apr 2003 10:23:45 +0900", sat_5_apr_2003_012345},
      {"5 Apr 2003 10:23:45 +0900", sat_5_apr_2003_012345},
      {"Saturday, 05 Apr 2003 10:23:45 +0900", sat_5_apr_2003_012345},
      {"sAT, 5 aPR 2003 01:23:45 gmt", sat_5_apr_2003_012345},
      {"Mon, 5 Apr 2003 01:23:45 +0000", sat_5_apr_2003_012345},  // the day name is never checked
      {"  Sat,5 Apr 2003  01:23:45\t+0000 ", sat_5_apr_2003_012345},
      {"Sat, 5 Apr 2003 01:23 +0000", sat_5_apr_2003_012345 - 45},
      {"5 Apr 2003 1:23:45", sat_5_apr_2003_012345},  // no zone: UTC
      {"5 Apr 03 01:23:45 UT", sat_5_apr_2003_012345},
      {"5 Apr 103 01:23:45 UTC", sat_5_apr_2003_012345},
      {"1 Jan 49 00:00:00 Z", 2493072000},
      {"1 Jan 70 00:00:00 +0000", 0},
      {"1 Jan 99 00:00:00 +0000", 915148800},
      {"1 Jan 50 00:00:00 +0000", none},  // 1950
      {"31 Dec 1998 23:59:60 +0000", 915148799},
      {"31 Dec 1998 23:59:61 +0000", none},
      // Zones.
      {"5 Apr 2003 10:23:45 +09:00", sat_5_apr_2003_012345},
      {"5 Apr 2003 01:23:45 -0000", sat_5_apr_2003_012345},
      {"5 Apr 2003 01:23:45 +2359", sat_5_apr_2003_012345 - 86340},
      {"5 Apr 2003 01:23:45 -23:59", sat_5_apr_2003_012345 + 86340},
      {"5 Apr 2003 01:23:45 +2400", sat_5_apr_2003_012345},  // no zone: UTC
      {"5 Apr 2003 01:23:45 +0960", sat_5_apr_2003_012345},
      {"5 Apr 2003 01:23:45 +090", sat_5_apr_2003_012345},
      {"5 Apr 2003 01:23:45 XYZ", sat_5_apr_2003_012345},
      {"4 Apr 2003 20:23:45 EST", sat_5_apr_2003_012345},
      {"4 Apr 2003 21:23:45 edt", sat_5_apr_2003_012345},
      {"4 Apr 2003 19:23:45 CST", sat_5_apr_2003_012345},
      {"4 Apr 2003 20:23:45 CDT", sat_5_apr_2003_012345},
      {"4 Apr 2003 18:23:45 MST", sat_5_apr_2003_012345},
      {"4 Apr 2003 19:23:45 MDT", sat_5_apr_2003_012345},
      {"4 Apr 2003 17:23:45 PST", sat_5_apr_2003_012345},
      {"4 Apr 2003 18:23:45 pdt", sat_5_apr_2003_012345},
      {"5 Apr 2003 10:23:45 JST and anything after it", sat_5_apr_2003_012345},
      // GMT, UTC or UT with an offset joined to it.
      {"Sat, 5 Apr 2003 10:23:45 GMT+9", sat_5_apr_2003_012345},
      {"5 Apr 2003 10:23:45 GMT+0900", sat_5_apr_2003_012345},
      {"5 Apr 2003 10:23:45 gmt+09", sat_5_apr_2003_012345},
      {"5 Apr 2003 10:23:45 UTC+9:00", sat_5_apr_2003_012345},
      {"5 Apr 2003 10:53:45 UT+930", sat_5_apr_2003_012345},  // three digits: 9:30
      {"4 Apr 2003 19:53:45 UTC-05:30", sat_5_apr_2003_012345},
      {"4 Apr 2003 19:53:45 utc-0530", sat_5_apr_2003_012345},
      {"5 Apr 2003 01:23:45 GMT+24", sat_5_apr_2003_012345},     // past 23 hours: +0000
      {"5 Apr 2003 01:23:45 GMT+0960", sat_5_apr_2003_012345},   // past 59 minutes: +0000
      {"5 Apr 2003 01:23:45 GMT+12345", sat_5_apr_2003_012345},  // no such offset
      {"5 Apr 2003 01:23:45 GMT+9:0", sat_5_apr_2003_012345},
      {"5 Apr 2003 01:23:45 GMT+", sat_5_apr_2003_012345},
      {"5 Apr 2003 01:23:45 JST+9", sat_5_apr_2003_012345},      // only GMT, UTC and UT take one
      {"5 Apr 2003 01:23:45 GMT +0900", sat_5_apr_2003_012345},  // not joined: GMT
      // A 12-hour clock.
      {"Sat, 5 Apr 2003 10:23:45 AM +0900", sat_5_apr_2003_012345},
      {"Sat, 5 Apr 2003 10:23:45 PM +0900", sat_5_apr_2003_012345 + 12 * 3600},
      {"5 Apr 2003 10:23:45pm +0900", sat_5_apr_2003_012345 + 12 * 3600},
      {"5 Apr 2003 10:23 Pm +0900", sat_5_apr_2003_012345 + 12 * 3600 - 45},
      {"5 Apr 2003 1:23:45am", sat_5_apr_2003_012345},
      {"5 Apr 2003 12:23:45 AM +0000", sat_5_apr_2003_012345 - 3600},
      {"5 Apr 2003 12:23:45 PM +0000", sat_5_apr_2003_012345 + 11 * 3600},
      {"5 Apr 2003 13:23:45 PM +0000", none},
      {"5 Apr 2003 13:23:45 am", none},
      {"5 Apr 2003 01:23:45 PMT", sat_5_apr_2003_012345},  // no meridiem: a zone word, unknown
      // Comments, commas and folding.
      {"Sat, 5 Apr 2003 10:23:45 +0900 (JST)", sat_5_apr_2003_012345},
      {"(a (nested) comment) Sat, 5 Apr 2003 10:23:45 +0900", sat_5_apr_2003_012345},
      {"(a quoted \\) is no end) 5 Apr 2003 10:23:45 +0900", sat_5_apr_2003_012345},
      {"5 Apr 2003 01:23:45 (no zone) JST", sat_5_apr_2003_012345 - 9 * 3600},
      {"5 Apr 2003(a comment parts words)10:23:45(and)+0900", sat_5_apr_2003_012345},
      {"5 Apr 2003 10:23:45 (\x95\x5c) +0900", sat_5_apr_2003_012345},  // 表: its 0x5C quotes nothing
      {"5 Apr 2003 01:23:45 (\xa0\\) +0900) JST", sat_5_apr_2003_012345 - 9 * 3600},  // 0xA0 leads nothing
      {"5 Apr 2003 01:23:45 (never closed +0900", sat_5_apr_2003_012345},
      {"Sat,,5,Apr,2003,01:23:45", sat_5_apr_2003_012345},
      {"Sat, 5 Apr 2003\n 10:23:45\n\t+0900", sat_5_apr_2003_012345},
      // Days that exist and days that do not.
      {"30 Apr 2003 00:00:00", 1051660800},
      {"31 Apr 2003 00:00:00", none},
      {"29 Feb 2004 00:00:00", 1078012800},
      {"29 Feb 2000 00:00:00", 951782400},
      {"29 Feb 2003 00:00:00", none},
      {"29 Feb 2100 00:00:00", none},
      {"0 Jan 2003 00:00:00", none},
      {"5 Apr 2003 24:00:00", none},
      {"5 Apr 2003 23:60:00", none},
      // The range of the instant.
      {"1 Jan 1970 00:00:00 +0000", 0},
      {"31 Dec 1969 23:59:59 +0000", none},
      {"1 Jan 1970 08:59:59 +0900", none},
      {"31 Dec 9999 23:59:59 +0000", 253402300799},
      {"31 Dec 9999 23:59:59 -0001", none},
      // Other forms.
      {"Sat Apr  5 01:23:45 2003", none},
      {"yesterday", none},
      {"", none},
      {"5 April 2003 01:23:45", none},
      {"5 Apr 20031 01:23:45", none},
      {"5 Apr 2003 01:23:45:67", none},
      {"5 Apr 2003 012:23:45", none},
      {"5 Apr 2003", none},
      {"123 Apr 2003 01:23:45", none},
      {"5 Apr 2003 01:23:45678901234", none},
      {"5 Apr 2003 01:23:45 +090000000000", sat_5_apr_2003_012345},  // a long word is no zone
      {"Wednesdays, 5 Apr 2003 01:23:45", none},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(parse_mail_date(c.value), c.instant) << c.value;
    EXPECT_EQ(parse_mail_date_word_by_word(c.value), c.instant) << c.value;
  }
}

// The common layout is read by position; every date, common or not, must
// come out as the word by word reading gives it. Dates are built from pieces
// that each form takes, and from the common layout with one piece changed.
TEST(parse_mail_date, reads_the_common_layout_as_it_reads_every_form) {
  static constexpr std::string_view pieces[] = {
      "Sat", "sat,", "Saturday,", "Sa", ",", " ", "  ", "\t", "\r\n ", "\n", "\n\t", "(", ")", "(JST)", "\\)",
      "5",   "05",   "31",        "29", "0", "123", "Apr", "Feb", "aPR", "Apri", "2003", "03", "103", "1969", "9999",
      "20031", "01:23:45", "23:59:60", "1:2:3", "01:23", "24:00:00", "01:23:45:", "+0900", "-2359", "+2400",
      "+09:00", "+090", "-0000", "GMT", "JST", "x", "+0900x", "\nx", "x\n", "PM", "am", "01:23:45pm", "13:00:00",
      "GMT+9", "UTC-05:30", "\x95\x5c", "\x81"};
  const std::vector<std::size_t> picks = testing::random_sizes(3, 300000, std::size(pieces));
  std::size_t next = 0;
  const auto pick = [&] { return pieces[picks[next++ % picks.size()] - 1]; };
  for (int round = 0; round < 20000; ++round) {
    std::string value;
    const std::size_t count = 1 + picks[next++ % picks.size()] % 12;
    for (std::size_t i = 0; i < count; ++i) value += pick();
    ASSERT_EQ(parse_mail_date(value), parse_mail_date_word_by_word(value)) << testing::hex(value);
  }
  const std::vector<std::string> common = {"Sat,", " ", "5", " ", "Apr", " ", "2003", " ", "01:23:45", " ", "+0900", " ", "(JST)"};
  for (std::size_t changed = 0; changed < common.size(); ++changed) {
    for (const std::string_view piece : pieces) {
      std::string value;
      for (std::size_t i = 0; i < common.size(); ++i) value += i == changed ? std::string(piece) : common[i];
      ASSERT_EQ(parse_mail_date(value), parse_mail_date_word_by_word(value)) << testing::hex(value);
      value.erase(value.find(piece), piece.size());  // and with the piece left out
      ASSERT_EQ(parse_mail_date(value), parse_mail_date_word_by_word(value)) << testing::hex(value);
    }
  }
}

// The date of a Received: value follows its last ';' outside comments. The
// check of the last ';' alone must give what the scan of the whole value gives.
TEST(parse_received_date, reads_after_the_last_semicolon_outside_comments) {
  const std::optional<std::int64_t> none;
  constexpr std::int64_t at_102402 = sat_5_apr_2003_012345 + 17;  // Sat, 5 Apr 2003 10:24:02 +0900
  constexpr std::int64_t first_of_2000 = 946684800;
  const struct {
    const char* value;
    std::optional<std::int64_t> instant;
  } cases[] = {
      {"from a by b; Sat, 5 Apr 2003 10:24:02 +0900 (JST; queued)", at_102402},
      {"from a by b; Sat, 5 Apr 2003 10:24:02 +0900 (JST)", at_102402},
      {"from a (x; y) by b;\r\n\tSat, 5 Apr 2003 10:24:02 +0900", at_102402},
      {"from a; by b; 5 Apr 2003 01:23:45", sat_5_apr_2003_012345},
      {"by b (queued; Sat, 5 Apr 2003 10:24:02 +0900)", none},
      {"by b; 1 Jan 2000 00:00:00 (a (nested; one) x)", first_of_2000},
      {"by b; 1 Jan 2000 00:00:00 (a (nested) one; x)", first_of_2000},
      {"by b; 1 Jan 2000 00:00:00 (a \\) b; c)", first_of_2000},
      {"by b; 1 Jan 2000 00:00:00 x\\; 5 Apr 2003 01:23:45", first_of_2000},  // a quoted ';'
      // A '(' that is never closed opens no comment.
      {"by b; 1 Jan 2000 00:00:00 (never closed; 5 Apr 2003 01:23:45", sat_5_apr_2003_012345},
      {"by b; 1 Jan 2000 00:00:00 (never (closed); 5 Apr 2003 01:23:45", sat_5_apr_2003_012345},
      {"by b; 1 Jan 2000 00:00:00 ((x) (never closed; 5 Apr 2003 01:23:45", sat_5_apr_2003_012345},
      // A ')' that closes nothing is a byte.
      {"by b) x; 5 Apr 2003 01:23:45", sat_5_apr_2003_012345},
      {"by b; 5 Apr 2003 01:23:45 ) (x; y)", sat_5_apr_2003_012345},
      {"by b; 5 Apr 2003 01:23:45 ))", sat_5_apr_2003_012345},
      // Shift_JIS characters read whole: 表's 0x5C quotes nothing; 0xA0 leads nothing.
      {"by b; 1 Jan 2000 00:00:00 (\x95\x5c; 5 Apr 2003 01:23:45", sat_5_apr_2003_012345},
      {"by b; 1 Jan 2000 00:00:00 (\x95\x5c) x (y; z)", first_of_2000},
      {"by b; 1 Jan 2000 00:00:00 (\xa0\\; 5 Apr 2003 01:23:45", first_of_2000},
      {"by b; 5 Apr 2003 01:23:45 \x95\x5c", sat_5_apr_2003_012345},
      // No ';', or no date after the last.
      {"from a by b 5 Apr 2003 01:23:45", none},
      {"from a by b; 5 Apr 2003 01:23:45;", none},
      {"", none},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(parse_received_date(c.value), c.instant) << testing::hex(c.value);
    EXPECT_EQ(received_date_start(c.value), received_date_start_scanned(c.value)) << testing::hex(c.value);
  }
  // Values built from pieces that each path takes, comments nested deep among them.
  static constexpr std::string_view pieces[] = {";", "(", ")", "\\", "\\(", "\\;", "\x95\x5c", "\xa0", "x", " ",
                                                "5 Apr 2003 01:23:45", "(JST)", "((", "))"};
  const std::vector<std::size_t> picks = testing::random_sizes(5, 200000, std::size(pieces));
  std::size_t next = 0;
  for (int round = 0; round < 20000; ++round) {
    std::string value;
    const std::size_t count = 1 + picks[next++ % picks.size()] % 16;
    for (std::size_t i = 0; i < count; ++i) value += pieces[picks[next++ % picks.size()] - 1];
    ASSERT_EQ(received_date_start(value), received_date_start_scanned(value)) << testing::hex(value);
    // Behind text of every size, the same bytes lie across the turns of
    // the check from the end in other places.
    const std::string behind = "from a by b " + std::string(static_cast<std::size_t>(round % 40), 'x');
    ASSERT_EQ(received_date_start(behind + value), received_date_start_scanned(behind + value)) << testing::hex(value);
  }
}

// The look back of received_date_start(), in both kernels: every ';', '(',
// ')' and '\\' from the last back, in texts of every size up to a few turns
// at each offset, among bytes that differ from them in the top bit alone.
TEST(backward_marks, give_every_mark_from_the_last_back) {
  static constexpr std::string_view alphabet = ";()\\\xbb\xa8\xa9\xdc:'x\x95";
  const std::vector<std::size_t> picks = testing::random_sizes(7, 200, alphabet.size());
  std::string text;
  for (const std::size_t pick : picks) text += alphabet[pick - 1];
  for (std::size_t offset = 0; offset < 16; ++offset) {
    for (std::size_t size = 0; size <= 80; ++size) {
      const std::string_view bytes = std::string_view(text).substr(offset, size);
      backward_marks<';', '(', ')', '\\'> vector(bytes);
      backward_marks_portable<';', '(', ')', '\\'> portable(bytes);
      for (std::size_t i = size; i-- > 0;) {
        if (std::string_view(";()\\").find(bytes[i]) == std::string_view::npos) continue;
        ASSERT_EQ(vector.next(), i) << testing::hex(bytes);
        ASSERT_EQ(portable.next(), i) << testing::hex(bytes);
      }
      ASSERT_EQ(vector.next(), std::string_view::npos) << testing::hex(bytes);
      ASSERT_EQ(portable.next(), std::string_view::npos) << testing::hex(bytes);
    }
  }
}

// A block line's label found among its first bytes is the one a walk a
// character at a time finds: every label read, in any case for the ASCII
// ones, cut short, run on, and followed by each byte that ends a label or
// may seem to, with spaces before the label and around the colon.
TEST(export_block, finds_a_label_as_a_walk_a_character_at_a_time_finds_it) {
  static constexpr std::string_view labels[] = {
      "\x93\xfa\x95\x74", "\x8e\xf3\x90\x4d\x93\xfa\x8e\x9e", "\x91\x97\x90\x4d\x93\xfa\x8e\x9e",
      "\x8d\xb7\x8f\x6f\x90\x6c", "\x91\x97\x90\x4d\x8e\xd2", "\x94\xad\x90\x4d\x8e\xd2", "\x88\xb6\x90\xe6",
      "\x8e\xf3\x90\x4d\x8e\xd2", "\x93\xaf\x95\xf1", "\x8c\x8f\x96\xbc", "\x91\xe8\x96\xbc", "date", "DaTe",
      "from", "FROM", "to", "tO", "cc", "CC", "subject", "SUBJECT", "Date\x93", "\x93\x81", "\x81", "X-Date",
      "dat", "dates", "\x93\xfa\x95", "\x93\xfa\x95\x74\x93", "cC\x81", "subjects", "\x8e\xf3\x90\x4d\x93\xfa\x8e",
      "d\xe1te", "fr\x8fm", "t\xef", "", "@ate", "Dat\x05"};
  static constexpr std::string_view befores[] = {"", " ", "\t ", "        "};
  static constexpr std::string_view afters[] = {"", ":", ": x", " : a@b.jp", "\t\x81\x46v", "\x81\x46",
                                                "\x81", "\x81\x47:", "\x46:", "x:", "\x81\x40:", " \x93\x81\x46"};
  const auto same = [](std::string_view line) {
    const labeled_value fast = block_label_of(line);
    const labeled_value walked = block_label_of_char_by_char(line);
    EXPECT_EQ(fast.label, walked.label) << testing::hex(line);
    EXPECT_EQ(fast.value.data(), walked.value.data()) << testing::hex(line);
    EXPECT_EQ(fast.value.size(), walked.value.size()) << testing::hex(line);
  };
  int found = 0;
  for (const std::string_view before : befores) {
    for (const std::string_view label : labels) {
      for (const std::string_view after : afters) {
        const std::string line = std::string(before) + std::string(label) + std::string(after);
        same(line);
        found += block_label_of(line).label != block_label::other;
        // Cut short at every size, as the end of a piece cuts a line.
        for (std::size_t size = 0; size < line.size(); ++size) same(std::string_view(line).substr(0, size));
      }
    }
  }
  EXPECT_GT(found, 100);  // the table reaches the labels read, not only other lines
  // What the lines give: the value after the colon, nothing for other lines.
  const labeled_value date = block_label_of(" \x93\xfa\x95\x74 \t\x81\x46 2003/04/05 10:23");
  EXPECT_EQ(date.label, block_label::date);
  EXPECT_EQ(date.value, " 2003/04/05 10:23");
  EXPECT_EQ(block_label_of("cc:").label, block_label::copies);
  EXPECT_EQ(block_label_of("SuBjEcT\t:x").value, "x");
  EXPECT_EQ(block_label_of("subject x: y").label, block_label::other);
  EXPECT_EQ(block_label_of("Date\x93\x81\x46 2003/04/05 10:23").label, block_label::other);
}

TEST(address_of, takes_the_address_alone) {
  const std::string long_local(249, 'a');
  const struct {
    std::string value;
    address_kind kind;
    std::string address;
  } cases[] = {
      {"<taro@example.jp>", address_kind::valid, "taro@example.jp"},
      {"Taro Yamada <taro@example.jp>", address_kind::valid, "taro@example.jp"},
      {"=?ISO-2022-JP?B?GyRCOzNFRBsoQg==?= < taro@example.jp >", address_kind::valid, "taro@example.jp"},
      {"\x8e\x52\x93\x63 <taro@example.jp>", address_kind::valid, "taro@example.jp"},
      {"Taro\n <taro@example.jp>", address_kind::valid, "taro@example.jp"},
      {"taro@example.jp (Taro Yamada)", address_kind::valid, "taro@example.jp"},
      {"taro(a (nested) comment)@example.jp", address_kind::valid, "taro@example.jp"},
      {"taro@example.jp, hanako@example.jp", address_kind::valid, "taro@example.jp"},
      {" \t taro@example.jp\r ", address_kind::valid, "taro@example.jp"},
      {"<@a.example,@b.example:taro@example.jp>", address_kind::valid, "taro@example.jp"},
      {"a@b", address_kind::valid, "a@b"},
      {"a@b@c", address_kind::valid, "a@b@c"},
      {long_local + "@b.jp", address_kind::valid, long_local + "@b.jp"},  // 254 bytes
      {long_local + "@bc.jp", address_kind::none, ""},                      // 255 bytes
      {"<>", address_kind::empty, ""},
      {"< \t>", address_kind::empty, ""},
      {"", address_kind::empty, ""},
      {"<taro@example.jp", address_kind::none, ""},
      {"taro", address_kind::none, ""},
      {"@example.jp", address_kind::none, ""},
      {"taro@", address_kind::none, ""},
      {"\x8e\x52\x93\x63@example.jp", address_kind::none, ""},
      {"\"Taro\" taro@example.jp", address_kind::none, ""},
      {"<taro yamada@example.jp>", address_kind::none, ""},
      {"<taro;@example.jp>", address_kind::none, ""},
      {"<taro\\@example.jp>", address_kind::none, ""},
      // Quoted strings and comments are names: what looks like an address in them is none.
      {"\"Boss <boss@corp.example>\" <taro@example.jp>", address_kind::valid, "taro@example.jp"},
      {"taro@example.jp (Taro <t@x.example>)", address_kind::valid, "taro@example.jp"},
      {"\"Yamada, Taro\" <taro@example.jp>", address_kind::valid, "taro@example.jp"},
      {"\"a \\\" <b@c.example>\" <taro@example.jp>", address_kind::valid, "taro@example.jp"},
      {"(a, <b@c.example>) <taro@example.jp>", address_kind::valid, "taro@example.jp"},
      {"\"taro@example.jp\"", address_kind::none, ""},
      {"\"never closed <taro@example.jp>", address_kind::none, ""},
      // A ',' outside brackets ends the first mailbox.
      {"taro@example.jp, Hanako <hanako@example.jp>", address_kind::valid, "taro@example.jp"},
      {"Taro <taro@example.jp>, Hanako <hanako@example.jp>", address_kind::valid, "taro@example.jp"},
      // Nested brackets: the innermost, without "mailto:".
      {"<a@b.example <mailto:a@b.example>>", address_kind::valid, "a@b.example"},
      {"<x <y <taro@example.jp>>>", address_kind::valid, "taro@example.jp"},
      {"<MailTo:taro@example.jp>", address_kind::valid, "taro@example.jp"},
      {"<mailto:>", address_kind::empty, ""},
      // Shift_JIS characters read whole: a second byte is never '\\' or '@'.
      {"(\x95\x5c) taro@example.jp", address_kind::valid, "taro@example.jp"},
      {"\"\x95\x5c\" <taro@example.jp>", address_kind::valid, "taro@example.jp"},
      {"\"\x95\x5c\\\"\" <taro@example.jp>", address_kind::valid, "taro@example.jp"},
      {"(\xa0\\) x) taro@example.jp", address_kind::valid, "taro@example.jp"},  // 0xA0 leads nothing: '\\' quotes ')'
      {"(\x95) taro@example.jp", address_kind::valid, "taro@example.jp"},  // a first byte alone
      {"taro\x81\x40" "example.jp", address_kind::none, ""},
      // The mail system itself.
      {"<MAILER-DAEMON>", address_kind::empty, ""},
      {"< mailer-daemon\t>", address_kind::empty, ""},
      {"MAILER-DAEMON", address_kind::none, ""},
      {"<MAILER-DAEMON@example.jp>", address_kind::valid, "MAILER-DAEMON@example.jp"},
      {"<mailer\rdaemon>", address_kind::none, ""},  // a CR is no '-'
  };
  for (const auto& c : cases) {
    address_room room;
    const mail_address got = address_of(c.value, room);
    EXPECT_EQ(got.kind, c.kind) << c.value;
    EXPECT_EQ(got.text, c.address) << c.value;
    const mail_address in_full = address_of_in_full(c.value, room);
    EXPECT_EQ(in_full.kind, c.kind) << c.value;
    EXPECT_EQ(in_full.text, c.address) << c.value;
  }
}

// The bare "<address>" is read at once; every value, bare or not, must give
// what the full reading gives. Values are built from pieces near the bare
// layout and from the bare layout with one piece changed.
TEST(address_of, reads_the_bare_address_as_it_reads_every_form) {
  static constexpr std::string_view pieces[] = {
      "<", ">", "@", " ", "\t", "\r\n ", "taro", "example.jp", ":", "mailto:", "MAILER-DAEMON", "mailer-daemon",
      "\"", "(", ")", ",", ";", "\\", "<>", "@@", "x", "\x95\x5c", "\x81", "\x7f", std::string_view("\0", 1),
      "taro.yamada.example"};
  const auto same = [](std::string_view value) {
    address_room a, b;
    const mail_address fast = address_of(value, a), full = address_of_in_full(value, b);
    return fast.kind == full.kind && fast.text == full.text && fast.bracketed == full.bracketed;
  };
  const std::vector<std::size_t> picks = testing::random_sizes(5, 200000, std::size(pieces));
  std::size_t next = 0;
  for (int round = 0; round < 20000; ++round) {
    std::string value;
    const std::size_t count = 1 + picks[next++ % picks.size()] % 8;
    for (std::size_t i = 0; i < count; ++i) value += pieces[picks[next++ % picks.size()] - 1];
    ASSERT_TRUE(same(value)) << testing::hex(value);
  }
  const std::vector<std::string> bare = {" ", "<", "taro", "@", "example.jp", ">", "\r\n"};
  for (std::size_t changed = 0; changed < bare.size(); ++changed) {
    for (const std::string_view piece : pieces) {
      std::string value;
      for (std::size_t i = 0; i < bare.size(); ++i) value += i == changed ? std::string(piece) : bare[i];
      ASSERT_TRUE(same(value)) << testing::hex(value);
      value.erase(value.find(piece), piece.size());  // and with the piece left out
      ASSERT_TRUE(same(value)) << testing::hex(value);
    }
  }
}

// The export's header block: the first date and the first sender that lines
// of their labels give. Labels in Shift_JIS: 日付, 受信日時, 送信日時 (dates);
// 差出人, 送信者, 発信者 (senders); 件名 (subject), 宛先 (to), 書き出し日時 (written).
TEST(export_block, keeps_the_first_date_and_sender_its_lines_give) {
  const std::optional<std::int64_t> none;
  const std::string hiduke = "\x93\xfa\x95\x74", jushin = "\x8e\xf3\x90\x4d\x93\xfa\x8e\x9e",
                    soushin = "\x91\x97\x90\x4d\x93\xfa\x8e\x9e", sashidashi = "\x8d\xb7\x8f\x6f\x90\x6c",
                    soushinsha = "\x91\x97\x90\x4d\x8e\xd2", hasshinsha = "\x94\xad\x90\x4d\x8e\xd2",
                    kenmei = "\x8c\x8f\x96\xbc", atesaki = "\x88\xb6\x90\xe6",
                    kakidashi = "\x8f\x91\x82\xab\x8f\x6f\x82\xb5\x93\xfa\x8e\x9e";
  const std::string colon = "\x81\x46", space = "\x81\x40", yamada = "\x8e\x52\x93\x63";
  const std::string at_102345 = "2003/04/05 10:23:45";
  const struct {
    std::vector<std::string> lines;
    std::optional<std::int64_t> date;
    std::string sender;
  } cases[] = {
      // Date labels, with either colon, spaces and tabs around them.
      {{hiduke + ": " + at_102345}, sat_5_apr_2003_012345, ""},
      {{hiduke + colon + "2003/04/05 10:23"}, sat_5_apr_2003_012345 - 45, ""},
      {{jushin + " : 2003/4/5 9:05"}, sat_5_apr_2003_012345 - 4725, ""},
      {{soushin + "\t" + colon + "\t2003-04-05 10:23:45"}, sat_5_apr_2003_012345, ""},
      {{"DATE: " + at_102345}, sat_5_apr_2003_012345, ""},
      {{" dAtE\t: 2003-4-5 10:23:45"}, sat_5_apr_2003_012345, ""},
      {{"Date" + colon + at_102345}, sat_5_apr_2003_012345, ""},
      // The date anywhere in the value, where its year starts.
      {{hiduke + ": (\x93\x79) 2003/04/05 10:23"}, sat_5_apr_2003_012345 - 45, ""},
      {{hiduke + ": " + at_102345 + " +0900"}, sat_5_apr_2003_012345, ""},
      {{hiduke + ": 12003/04/05 10:23"}, none, ""},
      // Only date labels count.
      {{kenmei + ": " + at_102345, "Subject: " + at_102345, kakidashi + ": " + at_102345}, none, ""},
      {{"X-Date: " + at_102345, hiduke + "2: " + at_102345, hiduke + " " + at_102345}, none, ""},
      // No date: then a later line gives it; of two, the first.
      {{hiduke + ": unknown", jushin + ": " + at_102345}, sat_5_apr_2003_012345, ""},
      {{hiduke + ": " + at_102345, "Date: 2000/01/01 00:00"}, sat_5_apr_2003_012345, ""},
      // Dates that are none.
      {{hiduke + ": 2003/04-05 10:23"}, none, ""},
      {{hiduke + ": 2003-04/05 10:23"}, none, ""},
      {{hiduke + ": 2003/13/05 10:23"}, none, ""},
      {{hiduke + ": 2003/0/05 10:23"}, none, ""},
      {{hiduke + ": 2003/02/29 10:23"}, none, ""},
      {{hiduke + ": 2003/004/05 10:23"}, none, ""},
      {{hiduke + ": 2003/04/05 24:00"}, none, ""},
      {{hiduke + ": 2003/04/05 10:60"}, none, ""},
      {{hiduke + ": 2003/04/05 10:2"}, none, ""},
      {{hiduke + ": 2003/04/05 10:235"}, none, ""},
      {{hiduke + ": 2003/04/05 10:23:60"}, none, ""},
      {{hiduke + ": 2003/04/05 10:23:4"}, none, ""},
      {{hiduke + ": 2003/04/05 1023"}, none, ""},
      {{hiduke + ": 2003/04/0510:23"}, none, ""},
      {{hiduke + ": 2003/04/05"}, none, ""},
      // Japan time, from 1970 to 9999.
      {{hiduke + ": 1970/01/01 09:00"}, 0, ""},
      {{hiduke + ": 1970/01/01 08:59"}, none, ""},
      {{hiduke + ": 9999/12/31 23:59:59"}, 253402300799 - 9 * 3600, ""},
      {{hiduke + ": 2000/02/29 09:00"}, 951782400, ""},
      // Sender labels: the first address between '<' and '>', else the first word with an '@'.
      {{sashidashi + ": " + yamada + " <taro.yamada@example.jp>"}, none, "taro.yamada@example.jp"},
      {{soushinsha + colon + "taro@example.jp"}, none, "taro@example.jp"},
      {{hasshinsha + " : hanako@example.jp (" + yamada + ")"}, none, "hanako@example.jp"},
      {{"FROM: < x@y.jp >"}, none, "x@y.jp"},
      {{"from : a@b.jp"}, none, "a@b.jp"},
      {{"From" + colon + "a@b.jp"}, none, "a@b.jp"},
      {{sashidashi + ": Taro <not an address> taro@example.jp"}, none, "taro@example.jp"},
      {{sashidashi + ": a@b.jp <c@d.jp>"}, none, "c@d.jp"},
      {{sashidashi + ": " + yamada + "<taro@example.jp"}, none, "taro@example.jp"},
      {{sashidashi + ": @x.jp a@ \"q\"@r.jp @"}, none, ""},
      {{sashidashi + ": " + yamada, "From: x@y.jp", "From: z@y.jp"}, none, "x@y.jp"},
      {{atesaki + ": hanako@example.ne.jp", "To: a@b.jp", "Reply-To: c@d.jp", sashidashi + " a@b.jp"}, none, ""},
      // Shift_JIS characters read whole: the 0x40 of a full-width space is no '@', the
      // 0x5C of 表 no '\', and a first byte 0x93 takes 0x81 as its second, so that
      // the 0x46 after them is no full-width colon.
      {{sashidashi + ": " + yamada + space + "taro@example.jp"}, none, "taro@example.jp"},
      {{sashidashi + ": \x95\x5ctaro@example.jp"}, none, "taro@example.jp"},
      {{"Date\x93\x81\x46 " + at_102345, "From\x93\x81\x46 a@b.jp"}, none, ""},
      // Both from one block.
      {{"\x8e\xf3\x90\x4d\x83\x81\x81\x5b\x83\x8b", sashidashi + ": Taro <taro@example.jp>", atesaki + ": hanako@example.jp",
        kenmei + ": hello", hiduke + ": 2003/04/05 10:23"},
       sat_5_apr_2003_012345 - 45, "taro@example.jp"},
      // Lines longer than a piece: their first max_piece_size bytes alone.
      {{"Date: " + std::string(2022, ' ') + at_102345 + " and more"}, sat_5_apr_2003_012345, ""},
      {{"Date: " + std::string(2023, ' ') + at_102345}, none, ""},
      {{"Date: " + std::string(3000, ' ') + at_102345}, none, ""},
      {{"From: " + std::string(2024, ' ') + "<taro@example.jp> and more"}, none, "taro@example.jp"},
      // A date or an address that the cut goes through is none; a word cut
      // after the address does not hide it.
      {{"Date: " + std::string(2025, ' ') + at_102345}, none, ""},
      {{"From: " + std::string(2030, ' ') + "<taro@example.jp>"}, none, ""},
      {{"From: " + std::string(2032, ' ') + "taro@example.jp"}, none, ""},
      {{"From: " + std::string(2020, ' ') + "<taro@example.jp>xyzxyz"}, none, "taro@example.jp"},
      // More lines of a kind than the block keeps before it reads them: the
      // first that gives a date or a sender gives it.
      {{hiduke + ": soon", "Date: later", jushin + ": 2003/04/05 10:23:45", soushin + ": 2001/01/01 00:00"},
       sat_5_apr_2003_012345, ""},
      {{"From: nobody", sashidashi + ": none", soushinsha + ": <a@b.jp>", "From: <c@d.jp>", hasshinsha + ": e@f.jp"},
       none, "a@b.jp"},
      {{"From: <a@b.jp>", "From: <c@d.jp>", "From: <e@f.jp>"}, none, "a@b.jp"},
      {{"From: " + std::string(3000, ' ') + "taro@example.jp", "From: a@b.jp"}, none, "a@b.jp"},
  };
  export_block block;
  for (const auto& c : cases) {
    // The block is used again and again, as the machine uses it for each message.
    block.clear();
    for (const std::string& l : c.lines) block.take_line(l);
    EXPECT_EQ(block.date(), c.date) << testing::hex(c.lines.front().substr(0, 60));
    EXPECT_EQ(block.sender(), c.sender) << testing::hex(c.lines.front().substr(0, 60));
    // Given in pieces, as the reader gives a long line, they give the same.
    block.clear();
    for (const std::string& l : c.lines) {
      block.take_line(std::string_view(l).substr(0, max_piece_size), l.size() <= max_piece_size);
      if (l.size() > max_piece_size) block.take_more(std::string_view(l).substr(max_piece_size), true);
    }
    EXPECT_EQ(block.date(), c.date) << testing::hex(c.lines.front().substr(0, 60));
    EXPECT_EQ(block.sender(), c.sender) << testing::hex(c.lines.front().substr(0, 60));
  }
}

// A block value that goes on past the line's first max_piece_size bytes is
// cut at the last whole character inside them; the same whether the line
// comes whole or in pieces, however they are cut. 件名 (subject), ア (0x83 0x41).
TEST(export_block, cuts_a_long_value_at_the_last_whole_character) {
  const std::string kenmei = "\x8c\x8f\x96\xbc", a = "\x83\x41";
  const auto a_times = [&](std::size_t n) { return testing::repeat(a, n); };
  const struct {
    std::string line;
    std::string subject;
  } cases[] = {
      // The 2,047th byte is the first of a character: it is left out.
      {kenmei + ": " + a_times(1021), " " + a_times(1020)},
      {kenmei + ": " + a_times(1021) + "tail", " " + a_times(1020)},
      // First bytes only, which pair up: the odd one at the cut is left out.
      {kenmei + ": " + std::string(2042, '\x83'), " " + std::string(2040, '\x83')},
      // The cut falls between characters: nothing is left out.
      {kenmei + ":  " + a_times(1021), "  " + a_times(1020)},
      {kenmei + ": x" + a_times(1021), " x" + a_times(1020)},
      // A first byte whose next byte is no second byte is a character of its own.
      {kenmei + ": " + a_times(1020) + "\x83 more", " " + a_times(1020) + "\x83"},
      // A line of 2,047 bytes is read whole, a first byte at its end kept.
      {kenmei + ": " + a_times(1020) + "\x83", " " + a_times(1020) + "\x83"},
  };
  export_block block;
  for (const auto& c : cases) {
    const std::string_view line = c.line;
    for (const std::size_t first : {line.size(), max_piece_size, max_piece_size - 1, std::size_t{100}}) {
      for (const std::size_t piece : {std::size_t{1}, line.size()}) {
        block.clear();
        // A line that the first piece holds whole ends there, or, as the reader gives one that fills
        // a piece, at an empty last piece.
        const bool whole = first >= line.size();
        block.take_line(line.substr(0, first), whole && piece != 1);
        if (whole && piece == 1) block.take_more({}, true);
        for (std::size_t at = first; at < line.size(); at += piece) {
          block.take_more(line.substr(at, piece), at + piece >= line.size());
        }
        ASSERT_TRUE(block.subject().has_value());
        const std::string_view got = *block.subject();
        EXPECT_TRUE(got == c.subject) << testing::hex(line.substr(0, 8)) << "..., first piece " << first
                                      << ", then pieces of " << piece << ": " << got.size() << " bytes, ending "
                                      << testing::hex(got.substr(got.size() - 4)) << "; want " << c.subject.size();
      }
    }
  }
}

// The From_ line for a header written with bare line feeds, its lines held
// as the machine holds them.
std::string from_line(std::string_view header) {
  header_hold hold(conversion_limits{}.header_hold);
  std::size_t at = 0;
  while (at < header.size()) {
    std::size_t lf = header.find('\n', at);
    const bool ends = lf != std::string_view::npos;
    if (!ends) lf = header.size();
    const line l = ends ? whole_line(header.data() + at, header.data() + lf) : first_piece(header.data() + at, lf - at);
    EXPECT_EQ(hold.take(l), header_hold::verdict::held) << l.view();
    at = lf + 1;
  }
  char out[from_line_capacity];
  return {out, hold.from_line(export_block{}, out)};
}

// The same From_ line from header_fields alone, with the export block's
// lines: each field's value after its ':', a CR LF before each continuation line.
std::string from_line(std::string_view header, const std::vector<std::string>& block_lines) {
  export_block block;
  block.clear();
  for (const std::string& l : block_lines) block.take_line(l);
  header_fields fields;
  std::deque<std::string> values;  // where the fields' values stay while the fields read them
  std::string name, value;
  const auto add = [&] {
    if (!name.empty()) fields.add(field_name_of(name), values.emplace_back(value));
  };
  std::size_t at = 0;
  while (at < header.size()) {
    std::size_t lf = header.find('\n', at);
    if (lf == std::string_view::npos) lf = header.size();
    const std::string_view l = header.substr(at, lf - at);
    at = lf + 1;
    if (l.starts_with(' ') || l.starts_with('\t')) {
      value += "\r\n";
      value += l;
      continue;
    }
    add();
    const std::size_t colon = l.find(':');
    name = l.substr(0, l.find_last_not_of(" \t", colon - 1) + 1);
    value = l.substr(colon + 1);
  }
  add();
  char out[from_line_capacity];
  return {out, fields.from_line(block, out)};
}

// The names the From_ line reads, in any case, and names near them.
TEST(header_fields, know_the_names_they_read) {
  const struct {
    const char* name;
    field_name is;
  } cases[] = {
      {"From", field_name::from},         {"FROM", field_name::from},
      {"fRoM", field_name::from},         {"Date", field_name::date},
      {"DATE", field_name::date},         {"Sender", field_name::sender},
      {"sENDER", field_name::sender},     {"Received", field_name::received},
      {"RECEIVED", field_name::received}, {"Return-Path", field_name::return_path},
      {"return-PATH", field_name::return_path},
      {"Fro", field_name::other},         {"Froms", field_name::other},
      {"D@te", field_name::other},        {"Dat`", field_name::other},
      {"Return_Path", field_name::other}, {"Return-Pat", field_name::other},
      {"Received-SPF", field_name::other}, {"X-From", field_name::other},
      {"Subject", field_name::subject},   {"SUBJECT", field_name::subject},
      {"To", field_name::to},             {"tO", field_name::to},
      {"Cc", field_name::cc},             {"CC", field_name::cc},
      {"Subjects", field_name::other},    {"Tx", field_name::other},
      {"Bcc", field_name::other},         {"Senders", field_name::other},
  };
  for (const auto& c : cases) EXPECT_EQ(field_name_of(c.name), c.is) << c.name;
}

// A name compared in any case, a word at a time: every byte value at every
// place of names of each length the words take apart, against the rule that
// a byte matches only itself or, for a letter, its other case. Names with
// '-', '_', digits and other bytes that a control byte is 32 below.
TEST(is_name, matches_letters_in_any_case_and_every_other_byte_exactly) {
  static constexpr cased_name names[] = {
      "", "m", "to", "ut", "gmt", "7bit", "text/", "base64", "subject", "charset*", "charset=", "ms_kanji",
      "iso-2022-", "shift_jis", "return-path", "mime-version", "mailer-daemon", "quoted-printable",
      "content-transfer-encoding"};
  for (const cased_name& name : names) {
    const std::string_view want = name.view();
    for (std::size_t at = 0; at < want.size(); ++at) {
      const bool letter = want[at] >= 'a' && want[at] <= 'z';
      for (int byte = 0; byte < 256; ++byte) {
        std::string text(want);
        text[at] = static_cast<char>(byte);
        const bool same = byte == static_cast<unsigned char>(want[at]) || (letter && byte == want[at] - 0x20);
        EXPECT_EQ(is_name(text, name), same) << want << " " << at << " " << byte;
      }
    }
    EXPECT_TRUE(is_name(want, name));
    EXPECT_FALSE(is_name(std::string(want) + "x", name));
    EXPECT_TRUE(starts_with_name(std::string(want) + "x", name));
  }
}

TEST(header_fields, give_the_sender_and_the_delivery_date) {
  const std::string date = "Date: Sat, 5 Apr 2003 10:23:45 +0900\n";
  const std::string when = " Sat Apr  5 01:23:45 2003 +0000\n";
  const std::string epoch = " Thu Jan  1 00:00:00 1970 +0000\n";
  const struct {
    const char* name;
    std::string header;
    std::string from_line;
    std::vector<std::string> block = {};  // the export block's lines
  } cases[] = {
      {"nothing", "", "From MAILER-DAEMON" + epoch},
      {"no field of use", "Subject: hello\nTo: a@b.jp\n", "From MAILER-DAEMON" + epoch},
      {"From and Date", "From: Taro <taro@example.jp>\n" + date, "From taro@example.jp" + when},
      {"Sender before From", "From: a@from.jp\nSender: b@sender.jp\n", "From b@sender.jp" + epoch},
      {"Return-Path first", "From: a@from.jp\nSender: b@sender.jp\nReturn-Path: <c@path.jp>\n",
       "From c@path.jp" + epoch},
      {"a bounce", "Return-Path: <>\nFrom: a@from.jp\n" + date, "From MAILER-DAEMON" + when},
      {"an unusable Return-Path", "Return-Path: <c>\nSender: <>\nFrom: a@from.jp\n", "From a@from.jp" + epoch},
      {"only the first of each", "From: Taro\nFrom: a@from.jp\n", "From MAILER-DAEMON" + epoch},
      {"names in any case, spaces before ':'", "FROM \t: a@from.jp\nreturn-PATH:<c@path.jp>\n",
       "From c@path.jp" + epoch},
      {"a folded From", "From: =?ISO-2022-JP?B?GyRCOzNFRBsoQg==?=\n <taro@example.jp>\n", "From taro@example.jp" + epoch},
      {"the top Received", "Received: from a by b; Sat, 5 Apr 2003 10:23:45 +0900\nReceived: from c; 1 Jan 2000 00:00:00\n" + date,
       "From MAILER-DAEMON" + when},
      {"a Received without ';' or date is passed over",
       "Received: from a by b\nReceived: by c; not a date\nReceived: by d (x; y);\n\tSat, 5 Apr 2003 10:23:45 +0900\n"
       "Date: 1 Jan 2000 00:00:00\n",
       "From MAILER-DAEMON" + when},
      {"after the last ';'", "Received: from a; by b; 5 Apr 2003 01:23:45\n", "From MAILER-DAEMON" + when},
      {"Date when no Received parses", "Received: from a\n" + date, "From MAILER-DAEMON" + when},
      {"only the first Date", "Date: soon\n" + date, "From MAILER-DAEMON" + epoch},
      {"a last line without its line feed", "From: a@from.jp\nDate: 5 Apr 2003 01:23:45", "From a@from.jp" + when},
      // Addresses as mail readers read them.
      {"a quoted name that looks like an address", "From: \"Boss <boss@corp.example>\" <taro@example.jp>\n",
       "From taro@example.jp" + epoch},
      {"a comment that holds an address", "From: taro@example.jp (Taro <t@x.example>)\n", "From taro@example.jp" + epoch},
      {"nested brackets", "Return-Path: <a@b.example <mailto:a@b.example>>\n", "From a@b.example" + epoch},
      {"a Shift_JIS comment", "From: (\x95\x5c) taro@example.jp\n", "From taro@example.jp" + epoch},
      // Bounces, and a Return-Path with nothing in it.
      {"a bounce from the mail system", "Return-Path: <MAILER-DAEMON>\nSender: b@sender.jp\nFrom: a@from.jp\n",
       "From MAILER-DAEMON" + epoch},
      {"a bounce in any case, spaced", "Return-Path: < Mailer-Daemon >\nFrom: a@from.jp\n", "From MAILER-DAEMON" + epoch},
      {"a bounce with spaces inside", "Return-Path: < >\nFrom: a@from.jp\n", "From MAILER-DAEMON" + epoch},
      {"an empty Return-Path", "Return-Path:\nSender: b@sender.jp\nFrom: a@from.jp\n", "From b@sender.jp" + epoch},
      {"a blank Return-Path", "Return-Path:  \nFrom: a@from.jp\n", "From a@from.jp" + epoch},
      // Dates that only the newer rules read.
      {"a Received with a ';' in its last comment",
       "Received: from a by b; Sat, 5 Apr 2003 10:23:45 +0900 (JST; queued)\nDate: 1 Jan 2000 00:00:00\n",
       "From MAILER-DAEMON" + when},
      {"a Date on a 12-hour clock", "Date: Sat, 5 Apr 2003 10:23:45 AM GMT+9\n", "From MAILER-DAEMON" + when},
      // The export block, last.
      {"the block's sender and date", "Subject: hello\n", "From taro@example.jp" + when,
       {"\x8d\xb7\x8f\x6f\x90\x6c: Taro <taro@example.jp>", "\x93\xfa\x95\x74: 2003/04/05 10:23:45"}},
      {"the header's sender and date first", "From: a@from.jp\nDate: 1 Jan 2000 00:00:00\n",
       "From a@from.jp Sat Jan  1 00:00:00 2000 +0000\n",
       {"From: taro@example.jp", "Date: 2003/04/05 10:23:45"}},
      {"the Received first", "Received: by b; 1 Jan 2000 00:00:00\n", "From taro@example.jp Sat Jan  1 00:00:00 2000 +0000\n",
       {"From: taro@example.jp", "Date: 2003/04/05 10:23:45"}},
      {"a Date that is none, an unusable From", "From: Taro\nDate: soon\n", "From taro@example.jp" + when,
       {"From: taro@example.jp", "Date: 2003/04/05 10:23:45"}},
      {"no block sender after a bounce", "Return-Path: <>\n", "From MAILER-DAEMON" + when,
       {"From: taro@example.jp", "Date: 2003/04/05 10:23:45"}},
      {"the block's sender after an empty Return-Path", "Return-Path:\n", "From taro@example.jp" + when,
       {"From: taro@example.jp", "Date: 2003/04/05 10:23:45"}},
      {"a block that gives nothing", "", "From MAILER-DAEMON" + epoch, {"Subject: 2003/04/05 10:23", "To: a@b.jp"}},
  };
  for (const auto& c : cases) {
    if (c.block.empty()) {
      EXPECT_EQ(from_line(c.header), c.from_line) << c.name;  // as the header hold reads it
    }
    EXPECT_EQ(from_line(c.header, c.block), c.from_line) << c.name;
  }
}

TEST(format_from_line, writes_the_date_in_utc_in_the_asctime_layout) {
  const struct {
    std::int64_t seconds;
    const char* date;
  } cases[] = {
      {0, "Thu Jan  1 00:00:00 1970"},
      {sat_5_apr_2003_012345, "Sat Apr  5 01:23:45 2003"},
      {951782400, "Tue Feb 29 00:00:00 2000"},
      {1071822600, "Fri Dec 19 08:30:00 2003"},
      {253402300799, "Fri Dec 31 23:59:59 9999"},
  };
  for (const auto& c : cases) {
    char out[from_line_capacity];
    EXPECT_EQ(std::string(out, format_from_line("a@b", c.seconds, out)), "From a@b " + std::string(c.date) + " +0000\n");
  }
  // Senders of every size, each byte where it belongs.
  for (std::size_t size = 1; size <= 254; ++size) {
    std::string sender;
    for (std::size_t i = 0; i < size; ++i) sender += static_cast<char>('!' + i % 90);
    char out[from_line_capacity];
    const std::size_t written = format_from_line(sender, 0, out);
    EXPECT_EQ(std::string(out, written), "From " + sender + " Thu Jan  1 00:00:00 1970 +0000\n") << size;
  }
  const std::string longest = std::string(249, 'a') + "@b.jp";
  char out[from_line_capacity];
  EXPECT_EQ(format_from_line(longest, 253402300799, out), from_line_capacity);
  // Days from 1970 to 9999, one in every eleven (each weekday and month day
  // comes round), and the days around each year's end, give back their
  // day, with its weekday and the time of day.
  static constexpr std::string_view months = "JanFebMarAprMayJunJulAugSepOctNovDec";
  static constexpr std::string_view weekdays = "MonTueWedThuFriSatSun";
  const auto check_day = [&](std::int64_t day, std::int64_t second_of_day) {
    const std::string line(out, format_from_line("a", day * 86400 + second_of_day, out));
    const int month = static_cast<int>(months.find(line.substr(11, 3))) / 3 + 1;
    const int day_of_month = std::stoi(line.substr(15, 2)), year = std::stoi(line.substr(27, 4));
    ASSERT_EQ(days_from_civil(year, month, day_of_month), day) << line;
    ASSERT_EQ(line.substr(7, 3), weekdays.substr(static_cast<std::size_t>((day + 3) % 7) * 3, 3)) << line;
    const std::int64_t h = std::stoi(line.substr(18, 2)), m = std::stoi(line.substr(21, 2)), sec = std::stoi(line.substr(24, 2));
    ASSERT_EQ(h * 3600 + m * 60 + sec, second_of_day) << line;
  };
  const std::int64_t last_day = 253402300799 / 86400;
  for (std::int64_t day = 0; day <= last_day; day += 11) check_day(day, day % 86400);
  for (int year = 1971; year <= 9999; year += 7) {
    const std::int64_t new_year = days_from_civil(year, 1, 1);
    check_day(new_year - 1, 86399);
    check_day(new_year, 0);
  }
}

// Days from 1970 in every era, year 0 and the days around its leap day among them.
TEST(days_from_civil, counts_days_from_1970_in_any_year_from_0) {
  const struct {
    int year, month, day;
    std::int64_t days;
  } cases[] = {
      {1970, 1, 1, 0},       {1969, 12, 31, -1},        {2000, 2, 29, 11016},   {9999, 12, 31, 2932896},
      {1, 1, 1, -719162},    {0, 1, 1, -719528},        {0, 2, 29, -719469},    {0, 3, 1, -719468},
      {399, 12, 31, -573432}, {400, 1, 1, -573431},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(days_from_civil(c.year, c.month, c.day), c.days) << c.year << "-" << c.month << "-" << c.day;
  }
}

// The bytes a field name may hold: every byte value, at every place in a
// line's first 64 bytes.
TEST(field_line, counts_the_bytes_a_field_name_may_hold) {
  for (int byte = 0; byte < 256; ++byte) {
    const char c = static_cast<char>(byte);
    const bool in_name = byte >= 0x21 && byte <= 0x7e && c != ':';
    for (std::size_t at = 0; at < 70; ++at) {
      std::string text(at, 'n');
      text += c;
      text += "tail: of the line";
      const std::size_t want = in_name ? at + 5 : at;
      EXPECT_EQ(name_bytes_size(text.data(), text.size()), want) << "byte " << byte << " at " << at;
      EXPECT_EQ(name_byte_run_portable(text.data(), text.size()), want) << "byte " << byte << " at " << at;
    }
  }
  for (std::size_t size = 0; size < 40; ++size) {
    const std::string name(size, 'n');
    EXPECT_EQ(name_bytes_size(name.data(), name.size()), size);
  }
  // Past the longest name the count stops: a longer run is no name.
  const std::string long_run(5000, 'n');
  EXPECT_EQ(name_bytes_size(long_run.data(), long_run.size()), max_field_name_size + 1);
  for (std::size_t size = 990; size < 1010; ++size) {
    EXPECT_EQ(name_bytes_size(long_run.data(), size), name_bytes_size_byte_by_byte(long_run.data(), size)) << size;
  }
}

// A line's form, read whole or cut into pieces anywhere: the same form, the
// same name, the ':' at the same place.
TEST(field_line, tells_a_line_the_same_in_any_pieces) {
  const std::string long_name(max_field_name_size, 'n');
  const struct {
    std::string text;
    line_form form;
    std::size_t colon;  // of a field line
  } cases[] = {
      {"From: a@b.jp", line_form::field, 4},
      {"Return-Path \t :<c@d.jp>", line_form::field, 14},
      {"X:", line_form::field, 1},
      {"\tcontinued", line_form::continuation, 0},
      {" : x", line_form::continuation, 0},
      {":no name", line_form::other, 0},
      {"no colon", line_form::other, 0},
      {"Name \t ", line_form::undecided, 0},
      {"Name", line_form::undecided, 0},
      {"", line_form::undecided, 0},
      {"A\x7f:x", line_form::other, 0},
      {"A\x80:x", line_form::other, 0},
      {"A\r:x", line_form::other, 0},
      {long_name + ":x", line_form::field, max_field_name_size},
      {"n" + long_name + ":x", line_form::other, 0},
      {long_name + "n", line_form::other, 0},
  };
  for (const auto& c : cases) {
    for (std::size_t cut = 0; cut <= c.text.size(); ++cut) {
      // In two pieces cut at `cut` (the first may be empty), or in pieces of `cut` bytes.
      for (const bool even : {false, true}) {
        if (even && cut == 0) continue;
        std::vector<std::size_t> sizes;
        if (!even) sizes = {cut, c.text.size() - cut};
        for (std::size_t at = 0; even && at < c.text.size(); at += cut) sizes.push_back(std::min(cut, c.text.size() - at));
        field_line_scan scan;
        std::size_t at = 0, colon = c.text.size();
        for (const std::size_t size : sizes) {
          if (scan.form() != line_form::undecided) break;
          const std::size_t found = scan.read(c.text.data() + at, size);
          if (scan.form() == line_form::field && found < size) colon = at + found;
          at += size;
        }
        EXPECT_EQ(scan.form(), c.form) << testing::hex(c.text) << " cut " << cut;
        if (c.form == line_form::field) {
          EXPECT_EQ(colon, c.colon) << testing::hex(c.text) << " cut " << cut;
          EXPECT_EQ(scan.name_size(), c.text.find_first_of(" \t:")) << testing::hex(c.text) << " cut " << cut;
        }
      }
    }
  }
}

// Where the first Content-Type and Content-Transfer-Encoding of a header of
// CR LF lines lie, and whether it has a MIME-Version, found line by line
// from the rules alone: a field line is a name of printable ASCII other than
// ':', optional spaces or tabs, then ':'; a line that starts with a space or a
// tab continues the field before it.
label_fields find_label_fields(std::string_view header) {
  label_fields fields;
  field_place* open = nullptr;  // the field whose continuation lines are looked for
  std::size_t at = 0;
  while (at < header.size()) {
    const std::size_t line_feed = header.find('\n', at);
    const std::size_t end = line_feed == std::string_view::npos ? header.size() : line_feed + 1;
    const std::string_view line = header.substr(at, end - at);
    if (line[0] == ' ' || line[0] == '\t') {
      if (open != nullptr) open->end = end;
      at = end;
      continue;
    }
    open = nullptr;
    std::size_t i = 0;
    while (i < line.size() && line[i] > ' ' && line[i] < 0x7f && line[i] != ':') ++i;
    std::string name(line.substr(0, i));
    for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
    if (!name.empty() && name.size() <= 998 && i < line.size() && line[i] == ':') {
      field_place place{at, end, at + i + 1};
      if (name == "mime-version") {
        fields.mime_version = true;
      } else if (name == "content-type" && !fields.content_type.found()) {
        fields.content_type = place;
        open = &fields.content_type;
      } else if (name == "content-transfer-encoding" && !fields.transfer_encoding.found()) {
        fields.transfer_encoding = place;
        open = &fields.transfer_encoding;
      }
    }
    at = end;
  }
  return fields;
}

// A hold that has taken `before` line by line (lines written with LF).
void hold_lines(header_hold& hold, std::string_view before) {
  std::size_t at = 0;
  while (at < before.size()) {
    const std::size_t lf = before.find('\n', at);
    ASSERT_EQ(hold.take(whole_line(before.data() + at, before.data() + lf)), header_hold::verdict::held);
    at = lf + 1;
  }
}

struct hold_state {
  std::string held;
  std::size_t whole_size;
  bool needs_quoting;
  std::string from_line;
  std::size_t label_fields[7];  // where the Content-Type and Content-Transfer-Encoding lie, and MIME-Version
  friend bool operator==(const hold_state&, const hold_state&) = default;
};
hold_state state_of(header_hold& hold) {
  const label_fields& fields = hold.label_fields_held();
  // The hold finds the fields that a search of the lines it holds finds.
  const label_fields found = find_label_fields(hold.whole_lines());
  EXPECT_TRUE(fields == found) << testing::hex(hold.held());
  char out[from_line_capacity];
  const std::size_t size = hold.from_line(export_block{}, out);
  return {std::string(hold.held()),
          hold.whole_lines().size(),
          hold.needs_quoting(),
          std::string(out, size),
          {fields.content_type.begin, fields.content_type.end, fields.content_type.value, fields.transfer_encoding.begin,
           fields.transfer_encoding.end, fields.transfer_encoding.value, fields.mime_version}};
}

// Which lines the hold takes in one go from the read's index, with either
// kernel, at the read's start or at a line further in; and that it holds
// them, and reads their fields, as it does line by line.
TEST(header_hold, takes_the_lines_a_header_holds_from_the_index) {
  const std::string long_name(max_field_name_size, 'n');
  const std::string long_value(100, 'v');
  // Before a case: a field line held, or none, or one that leaves `room` bytes.
  const auto filler = [](std::size_t room) { return "X: " + std::string(conversion_limits{}.header_hold - room - 4, 'h') + "\n"; };
  const struct {
    std::string before;
    std::string bytes;
    std::size_t size;
  } cases[] = {
      {"", "From: a@b.jp\r\nTo: c\r\n\r\nbody\r\n", 21},
      {"", "Received: x;\r\n\t5 Apr 2003 01:23:45\r\n  more\r\nDate: 1 Jan 2001 00:00:00\r\nX", 71},
      {"", "Return-Path \t :<c@d.jp>\r\n", 25},  // spaces and tabs before ':'
      {"A: 1\n", "\tcontinued\r\nA:\r\n", 16},    // a field line was held before
      {"", "\tcontinued\r\nA:\r\n", 0},           // none was
      {"", "A:1\r\nno colon\r\nB:2\r\n", 5},
      {"", "A:1\r\n:no name\r\n", 5},
      {"", "A:1\r\nbare lf\n", 5},
      {"", "A:1\r\nB:2 not whole", 5},
      {"", "A:1\r\nB:2\r", 5},
      {"", "A:\xfe\x81\r\n\xfe:x\r\n", 6},  // 8-bit bytes: in a value only
      {"", "A\x7f:x\r\n", 0},
      {"", long_name + ":x\r\n", 1002},
      {"", "n" + long_name + ":x\r\n", 0},
      {"", "From : a@b.jp\r\n>From: c\r\nSender: <e@f.jp>\r\n", 43},  // lines the mailbox quotes
      {"", "Fromage: x\r\n>>From:\r\n", 21},
      // The fields that say what the text is, folded, repeated, in any case.
      {"", "MIME-version: 1.0\r\ncontent-TYPE: text/plain;\r\n\tcharset=us-ascii\r\nContent-Type: x/y\r\n"
           "Content-Transfer-Encoding :\r\n 7bit\r\nSubject: s\r\n", 132},
      {"Subject: s\nContent-Type: text/plain\n", "\tcharset=iso-2022-jp\r\nContent-Transfer-Encoding: 7bit\r\n", 55},
      // Room counts each line with its CR LF as one byte.
      {filler(8), "A:1\r\nB:2\r\n", 10},
      {filler(7), "A:1\r\nB:2\r\n", 5},
      {filler(102), "A:" + long_value + "\r\n", 0},
      {filler(103), "A:" + long_value + "\r\n", 104},
      {"", "", 0},
  };
  for (const auto& c : cases) {
    for (const index_kernel kernel : testing::both_kernels) {
      for (const std::size_t skipped : {std::size_t{0}, std::size_t{61}}) {
        header_hold at_once(conversion_limits{}.header_hold), line_by_line(conversion_limits{}.header_hold);
        hold_lines(at_once, c.before);
        hold_lines(line_by_line, c.before);
        const testing::indexed_text read(std::string(skipped, 'p') + c.bytes, kernel);
        EXPECT_EQ(at_once.take_lines(read.view().from(skipped)), c.size) << testing::hex(c.bytes);
        std::size_t at = 0;
        while (at < c.size) {
          const std::size_t lf = c.bytes.find('\n', at);
          ASSERT_EQ(line_by_line.take(whole_line(c.bytes.data() + at, c.bytes.data() + lf)), header_hold::verdict::held);
          at = lf + 1;
        }
        EXPECT_TRUE(state_of(at_once) == state_of(line_by_line)) << testing::hex(c.bytes);
      }
    }
  }
  // Any number of fields in one go.
  std::string many;
  for (std::size_t i = 0; i < 100; ++i) many += "A:1\r\n\tz\r\n";
  many += "From: <a@b.jp>\r\n";
  header_hold hold(conversion_limits{}.header_hold);
  EXPECT_EQ(hold.take_lines(testing::indexed_text(many, index_kernel::vector).view()), many.size());
  EXPECT_EQ(state_of(hold).from_line, "From a@b.jp Thu Jan  1 00:00:00 1970 +0000\n");
}

}  // namespace
}  // namespace cabinet2mbox
