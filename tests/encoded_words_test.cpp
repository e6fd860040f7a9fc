// Tests of the fields written from Shift_JIS text: runs of encoded words, mailbox fields and the Date field.
#include "byte_tools/shift_jis.h"
#include "collected_header.h"
#include "mail_header/encoded_words.h"
#include "mail_header/from_line.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace cabinet2mbox {
namespace {

using collected = testing::collected_header;

std::string text_field(std::string_view name, std::string_view value) {
  collected out;
  write_text_field(name, value, out);
  return out.text;
}

std::string mailbox_field(std::string_view name, std::string_view value) {
  collected out;
  write_mailbox_field(name, value, out);
  return out.text;
}

// The lines of a written field, without their CR LF; each must end so.
std::vector<std::string> lines_of(const std::string& field) {
  std::vector<std::string> lines;
  std::size_t begin = 0;
  while (begin < field.size()) {
    const std::size_t end = field.find("\r\n", begin);
    if (end == std::string::npos) {
      ADD_FAILURE() << "a line without CR LF: " << field.substr(begin);
      break;
    }
    lines.push_back(field.substr(begin, end - begin));
    begin = end + 2;
  }
  return lines;
}

std::string base64_decoded(std::string_view text) {
  static constexpr std::string_view digits = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string bytes;
  unsigned bits = 0;
  int count = 0;
  for (const char c : text) {
    if (c == '=') break;
    const std::size_t digit = digits.find(c);
    EXPECT_NE(digit, std::string_view::npos) << "not base64: " << text;
    bits = bits << 6 | static_cast<unsigned>(digit);
    count += 6;
    if (count >= 8) {
      count -= 8;
      bytes += static_cast<char>(bits >> count & 0xff);
    }
  }
  return bytes;
}

// The encoded words of a field, in order.
std::vector<std::string> words_of(const std::string& field) {
  std::vector<std::string> words;
  for (std::size_t at = field.find(encoded_word_start); at != std::string::npos;
       at = field.find(encoded_word_start, at + 1)) {
    const std::size_t end = field.find(encoded_word_end, at + encoded_word_start.size());
    if (end == std::string::npos) {
      ADD_FAILURE() << "an encoded word without its end: " << field.substr(at);
      break;
    }
    words.push_back(field.substr(at, end + encoded_word_end.size() - at));
  }
  return words;
}

// What every field written must be: CR LF lines within 78 characters, each
// after the first beginning with white space; encoded words within 75.
void expect_well_folded(const std::string& field) {
  const std::vector<std::string> lines = lines_of(field);
  for (std::size_t i = 0; i < lines.size(); ++i) {
    EXPECT_LE(lines[i].size(), folded_line_max) << lines[i];
    if (i > 0) {
      EXPECT_TRUE(lines[i].starts_with(' ') || lines[i].starts_with('\t')) << lines[i];
    }
  }
  for (const std::string& word : words_of(field)) EXPECT_LE(word.size(), encoded_word_max) << word;
}

std::size_t word_frame_size() { return encoded_word_start.size() + encoded_word_end.size(); }

std::string_view without_spaces(std::string_view text) {
  const std::size_t begin = text.find_first_not_of(" \t");
  if (begin == std::string_view::npos) return {};
  return text.substr(begin, text.find_last_not_of(" \t") + 1 - begin);
}

// That the words of `field` decode to `text` and part it only between characters.
void expect_words_hold(const std::string& field, std::string_view text) {
  std::string decoded;
  for (const std::string& word : words_of(field)) {
    const std::string bytes =
        base64_decoded(std::string_view(word).substr(encoded_word_start.size(), word.size() - word_frame_size()));
    EXPECT_FALSE(bytes.empty()) << word;
    decoded += bytes;
    // The text's characters from the start: one must end where this word ends.
    std::size_t at = 0;
    while (at < decoded.size() && at < text.size()) at += char_size(text, at);
    EXPECT_EQ(at, decoded.size()) << "a character split after byte " << decoded.size() << " by " << word;
  }
  EXPECT_EQ(decoded, text);
}

// Subjects, ASCII or Shift_JIS. Each expected field was written once with
// Python's base64, and read back with email.header.decode_header.
TEST(write_text_field, writes_shift_jis_as_one_run_of_encoded_words) {
  const struct {
    const char* name;
    std::string_view subject;
    std::string_view field;
  } cases[] = {
      {"ascii", "Trip report", "Subject: Trip report\r\n"},
      {"kanji", "\x89\xef\x8b""c\x82\xcc\x8c\x8f",  // 会議の件
       "Subject: =?Shift_JIS?B?ie+LY4LMjI8=?=\r\n"},
      {"half_width_kana", "\xb6\xc0\xb6\xc5",  // ｶﾀｶﾅ
       "Subject: =?Shift_JIS?B?tsC2xQ==?=\r\n"},
      {"mixed", "Re: \x89\xef\x8b""c\x82\xcc\x8c\x8f \xb6\xc5",  // Re: 会議の件 ｶﾅ
       "Subject: =?Shift_JIS?B?UmU6IInvi2OCzIyPILbF?=\r\n"},
      // 来週の会議は火曜日の午後二時からです。資料は前日までにお送りします。よろしくお願いします。
      // 90 bytes: 38 on the first line (39 would fit, the 39th is a lead byte), 42, 10.
      {"several_words",
       "\x97\x88\x8fT\x82\xcc\x89\xef\x8b""c\x82\xcd\x89\xce\x97j\x93\xfa\x82\xcc\x8c\xdf\x8c\xe3\x93\xf1\x8e\x9e"
       "\x82\xa9\x82\xe7\x82\xc5\x82\xb7\x81""B\x8e\x91\x97\xbf\x82\xcd\x91O\x93\xfa\x82\xdc\x82\xc5\x82\xc9\x82\xa8"
       "\x91\x97\x82\xe8\x82\xb5\x82\xdc\x82\xb7\x81""B\x82\xe6\x82\xeb\x82\xb5\x82\xad\x82\xa8\x8a\xe8\x82\xa2\x82"
       "\xb5\x82\xdc\x82\xb7\x81""B",
       "Subject: =?Shift_JIS?B?l4iPVILMie+LY4LNic6XapP6gsyM34zjk/GOnoKpgueCxYK3gUI=?=\r\n"
       " =?Shift_JIS?B?jpGXv4LNkU+T+oLcgsWCyYKokZeC6IK1gtyCt4FCguaC64K1gq2CqIro?=\r\n"
       " =?Shift_JIS?B?gqKCtYLcgreBQg==?=\r\n"},
      // 会議室の予約表について第二会議室の予約表, ｱ, 来週月曜日の会議室を予約しました第二会議室午:
      // 38 bytes, then 41 (the half-width ｱ puts a lead byte at the 42nd), then 6.
      // 表 and 予 end in 0x5C, which is no '\' inside them.
      {"straddles_word_ends",
       "\x89\xef\x8b""c\x8e\xba\x82\xcc\x97\\\x96\xf1\x95\\\x82\xc9\x82\xc2\x82\xa2\x82\xc4\x91\xe6\x93\xf1\x89\xef"
       "\x8b""c\x8e\xba\x82\xcc\x97\\\x96\xf1\x95\\\xb1\x97\x88\x8fT\x8c\x8e\x97j\x93\xfa\x82\xcc\x89\xef\x8b""c\x8e"
       "\xba\x82\xf0\x97\\\x96\xf1\x82\xb5\x82\xdc\x82\xb5\x82\xbd\x91\xe6\x93\xf1\x89\xef\x8b""c\x8e\xba\x8c\xdf",
       "Subject: =?Shift_JIS?B?ie+LY466gsyXXJbxlVyCyYLCgqKCxJHmk/GJ74tjjrqCzJdclvE=?=\r\n"
       " =?Shift_JIS?B?lVyxl4iPVIyOl2qT+oLMie+LY466gvCXXJbxgrWC3IK1gr2R5pPxie8=?=\r\n"
       " =?Shift_JIS?B?i2OOuozf?=\r\n"},
      // A lead byte before a byte that is no second byte, and one at the end: single bytes.
      {"lone_lead_bytes", "\x89\xef\x81 x\x81", "Subject: =?Shift_JIS?B?ie+BIHiB?=\r\n"},
      {"spaces_around_left_out", " \t\x89\xef\x8b""c \t", "Subject: =?Shift_JIS?B?ie+LYw==?=\r\n"},
      {"empty", "", "Subject:\r\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string field = text_field("Subject", c.subject);
    EXPECT_EQ(field, c.field);
    expect_well_folded(field);
    if (!words_of(field).empty()) expect_words_hold(field, without_spaces(c.subject));
  }
}

// An ASCII value is written as it is, folded before the white space where a line would pass 78.
TEST(write_text_field, folds_ascii_text_at_white_space) {
  EXPECT_EQ(text_field("Subject", "The minutes of the meeting on the twentieth, with the new office plan attached"),
            "Subject: The minutes of the meeting on the twentieth, with the new office plan\r\n attached\r\n");
  // A run too long for any line is never cut: the whole value goes as encoded words.
  const std::string value = "Log: " + std::string(1200, 'x') + " end";
  const std::string field = text_field("Subject", value);
  expect_well_folded(field);
  expect_words_hold(field, value);
}

// The first word takes the rest of the line the caller's text leaves; every
// word after it goes on a line of its own.
TEST(write_encoded_words, fits_the_first_word_to_the_line_it_starts) {
  // 来週の会議は火曜日の午後二時からです。ｶﾅ
  const std::string_view text =
      "\x97\x88\x8fT\x82\xcc\x89\xef\x8b""c\x82\xcd\x89\xce\x97j\x93\xfa\x82\xcc\x8c\xdf\x8c\xe3\x93\xf1\x8e\x9e"
      "\x82\xa9\x82\xe7\x82\xc5\x82\xb7\x81""B\xb6\xc5";
  for (const std::size_t column : {0u, 4u, 9u, 40u, 58u, 62u, 77u}) {
    SCOPED_TRACE(column);
    collected out;
    const std::size_t end = write_encoded_words(text, column, out);
    const std::string field = std::string(column, 'x') + out.text + "\r\n";
    const std::vector<std::string> lines = lines_of(field);
    EXPECT_EQ(end, lines.back().size());
    expect_words_hold(field, text);
    for (const std::string& word : words_of(field)) EXPECT_LE(word.size(), encoded_word_max);
    // A word of one character takes 20 characters of a line: where the
    // first line has no room for them, its word passes 78 with one character.
    const std::string first_word = words_of(field).front();
    if (column + 20 <= folded_line_max) {
      EXPECT_LE(lines.front().size(), folded_line_max);
    } else {
      EXPECT_EQ(base64_decoded(std::string_view(first_word).substr(14, first_word.size() - word_frame_size())),
                text.substr(0, 2));
    }
    for (std::size_t i = 1; i < lines.size(); ++i) {
      EXPECT_TRUE(lines[i].starts_with(" =?Shift_JIS?B?")) << lines[i];
      EXPECT_LE(lines[i].size(), folded_line_max);
    }
  }
  collected out;
  EXPECT_EQ(write_encoded_words("", 9, out), 9u);
  EXPECT_EQ(out.text, "");
}

// Mailbox fields from the export's values: display names in Shift_JIS as
// encoded words (each expected field written once with Python's base64 and
// read back with email.header), addresses and ',' as they are.
TEST(write_mailbox_field, encodes_display_names_and_keeps_addresses) {
  const struct {
    const char* name;
    std::string_view field_name;
    std::string_view value;
    std::string_view field;
  } cases[] = {
      {"encoded_name", "From", "\x8eR\x93""c \x91\xbe\x98Y <taro@example.jp>",  // 山田 太郎
       "From: =?Shift_JIS?B?jlKTYyCRvphZ?= <taro@example.jp>\r\n"},
      {"quoted_name_loses_quotes", "From", "\"\x8eR\x93""c \x91\xbe\x98Y\" <taro@example.jp>",
       "From: =?Shift_JIS?B?jlKTYyCRvphZ?= <taro@example.jp>\r\n"},
      {"no_space_before_the_bracket", "From", "\x8eR\x93""c \x91\xbe\x98Y<taro@example.jp>",
       "From: =?Shift_JIS?B?jlKTYyCRvphZ?= <taro@example.jp>\r\n"},
      // "表\"計\"": the 0x5C that ends 表 quotes nothing; the name is 表"計".
      {"quoted_pairs", "From", "\"\x95\\\\\"\x8cv\\\"\" <hyo@example.jp>",
       "From: =?Shift_JIS?B?lVwijHYi?= <hyo@example.jp>\r\n"},
      {"ascii_name_stays", "From", "\"Smith, John\" <john@example.com>", "From: \"Smith, John\" <john@example.com>\r\n"},
      {"bare_address", "From", "  jiro.kimura@example.co.jp\t", "From: jiro.kimura@example.co.jp\r\n"},
      {"comment_of_a_bare_address", "From", "taro@example.jp (\x8eR\x93""c \x91\xbe\x98Y)",
       "From: taro@example.jp (=?Shift_JIS?B?jlKTYyCRvphZ?=)\r\n"},
      {"name_without_an_address", "From", "\x8eR\x93""c \x91\xbe\x98Y", "From: =?Shift_JIS?B?jlKTYyCRvphZ?=\r\n"},
      // The ',' inside the quoted 佐藤, 花子 parts no mailboxes; the white space after a ',' stays.
      {"list", "To",
       "\x8eR\x93""c \x91\xbe\x98Y <taro@example.jp>,hanako@example.ne.jp,  \"\x8d\xb2\x93\xa1, \x89\xd4\x8eq\" "
       "<hanako.sato@example.jp>",
       "To: =?Shift_JIS?B?jlKTYyCRvphZ?= <taro@example.jp>,hanako@example.ne.jp,\r\n"
       "  =?Shift_JIS?B?jbKToSwgidSOcQ==?= <hanako.sato@example.jp>\r\n"},
      {"ascii_list_folds", "Cc",
       "member1@example.ne.jp, member2@example.ne.jp, member3@example.ne.jp, member4@example.ne.jp, "
       "member5@example.ne.jp",
       "Cc: member1@example.ne.jp, member2@example.ne.jp, member3@example.ne.jp,\r\n"
       " member4@example.ne.jp, member5@example.ne.jp\r\n"},
      // 株式会社山田商事 東京本社 営業部 第一営業課 山田 太郎: two words, the address after the second.
      {"long_name", "From",
       "\x8a\x94\x8e\xae\x89\xef\x8e\xd0\x8eR\x93""c\x8f\xa4\x8e\x96 \x93\x8c\x8b\x9e\x96{\x8e\xd0 \x89""c\x8b\xc6"
       "\x95\x94 \x91\xe6\x88\xea\x89""c\x8b\xc6\x89\xdb \x8eR\x93""c \x91\xbe\x98Y <taro.yamada@example.jp>",
       "From: =?Shift_JIS?B?ipSOronvjtCOUpNjj6SOliCTjIuelnuO0CCJY4vGlZQgkeaI6olji8Y=?=\r\n"
       " =?Shift_JIS?B?idsgjlKTYyCRvphZ?= <taro.yamada@example.jp>\r\n"},
      {"empty", "To", "", "To:\r\n"},
      {"empty_mailbox_between_commas", "To", "a@example.jp, ,b@example.jp", "To: a@example.jp, ,b@example.jp\r\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string field = mailbox_field(c.field_name, c.value);
    EXPECT_EQ(field, c.field);
    expect_well_folded(field);
  }
}

// An address goes to a line of its own when the name's words leave no
// room for it; one too long for any line is cut at 998.
TEST(write_mailbox_field, folds_before_an_address_that_does_not_fit) {
  // 佐藤 花子 four times over, 39 bytes: one word of 68 characters, which the address after it passes 78.
  const std::string name = "\x8d\xb2\x93\xa1 \x89\xd4\x8eq \x8d\xb2\x93\xa1 \x89\xd4\x8eq \x8d\xb2\x93\xa1 "
                           "\x89\xd4\x8eq \x8d\xb2\x93\xa1 \x89\xd4\x8eq";
  const std::string field = mailbox_field("From", name + " <hanako.sato@example.jp>");
  const std::vector<std::string> lines = lines_of(field);
  ASSERT_EQ(lines.size(), 2u) << field;
  EXPECT_EQ(lines[1], " <hanako.sato@example.jp>");
  expect_well_folded(field);
  expect_words_hold(field, name);

  const std::string address = "<" + std::string(1200, 'a') + "@example.jp>";
  const std::vector<std::string> long_lines = lines_of(mailbox_field("To", address));
  ASSERT_EQ(long_lines.size(), 3u);
  EXPECT_EQ(long_lines[0], "To:");
  EXPECT_EQ(long_lines[1], ' ' + address.substr(0, line_max - 1));
  EXPECT_EQ(long_lines[2], ' ' + address.substr(line_max - 1));
}

// What the made fields never write: a control byte (a space stands for it),
// raw 8-bit bytes in a comment or quoted string, a line past 998 in an
// address list without white space, a cut word of a subject.
TEST(made_fields, write_no_raw_control_or_8bit_byte_and_cut_nothing) {
  std::string list;  // u0@example.jp,...,u79@example.jp: 80 addresses of 14 or 15 bytes and their ','
  for (int i = 0; i < 80; ++i) {
    if (i > 0) list += ',';
    list += 'u';
    list += std::to_string(i);
    list += "@example.jp";
  }
  const std::size_t list_cut = list.find("u66@");  // "To: " and u0 to u65 with their ',': 998 bytes
  const std::string long_word(line_max, 'x');
  const struct {
    const char* name;
    std::string_view field_name;  // Subject, or a mailbox field
    std::string value;
    std::string field;
  } cases[] = {
      {"cr_inside", "Subject", "a\rb", "Subject: a b\r\n"},
      {"cr_of_cr_cr_lf_at_the_end", "Subject", "Trip report\r", "Subject: Trip report\r\n"},
      {"nul_and_escape", "Subject", std::string("a\0b\x1b", 4) + "c", "Subject: a b c\r\n"},
      {"tab_stays", "Subject", "a\tb", "Subject: a\tb\r\n"},
      {"cr_in_encoded_words", "Subject", "\x89\xef\r\x8b""c", "Subject: =?Shift_JIS?B?ie8gi2M=?=\r\n"},
      {"cr_in_a_mailbox", "From", "Taro\r<taro@example.jp>\r,\rb@example.jp", "From: Taro <taro@example.jp> , b@example.jp\r\n"},
      // 会社 in a comment and in quotes after the address, and after an encoded name (山田).
      {"comment_after_the_address", "From", "<t@example.jp> (\x89\xef\x8e\xd0)",
       "From: <t@example.jp> (=?Shift_JIS?B?ie+O0A==?=)\r\n"},
      {"quoted_after_the_address", "From", "<t@example.jp> \"\x89\xef\x8e\xd0\"",
       "From: <t@example.jp> =?Shift_JIS?B?ie+O0A==?=\r\n"},
      {"comment_after_an_encoded_name", "From", "\x8eR\x93""c <t@example.jp>(\x89\xef\x8e\xd0)",
       "From: =?Shift_JIS?B?jlKTYw==?= <t@example.jp>(=?Shift_JIS?B?ie+O0A==?=)\r\n"},
      {"quoted_set_apart", "From", "Taro <t@example.jp>\"\x89\xef\x8e\xd0\"x",
       "From: Taro <t@example.jp> =?Shift_JIS?B?ie+O0A==?= x\r\n"},
      {"ascii_comment_and_quotes_stay", "From", "<t@example.jp> (office) \"desk\"",
       "From: <t@example.jp> (office) \"desk\"\r\n"},
      {"list_without_spaces", "To", list,
       "To: " + list.substr(0, list_cut) + "\r\n " + list.substr(list_cut) + "\r\n"},
      {"word_of_998_as_encoded_words", "Subject", long_word, ""},
      {"word_of_997_stays", "Subject", "a " + long_word.substr(1), "Subject: a\r\n " + long_word.substr(1) + "\r\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string field =
        c.field_name == "Subject" ? text_field(c.field_name, c.value) : mailbox_field(c.field_name, c.value);
    if (!c.field.empty()) {
      EXPECT_EQ(field, c.field);
    }
    for (const char byte : field.substr(0, field.size() - 2)) {
      EXPECT_TRUE(static_cast<unsigned char>(byte) < 0x80 && (byte >= 0x20 || byte == '\t' || byte == '\r' || byte == '\n'));
    }
    for (const std::string& line : lines_of(field)) {
      EXPECT_LE(line.size(), line_max);
      EXPECT_EQ(line.find_first_of("\r\n"), std::string::npos) << line;
    }
  }
  // The word of 998 decodes whole.
  const std::string field = text_field("Subject", long_word);
  expect_well_folded(field);
  expect_words_hold(field, long_word);
}

// The Date field, written with the From_ line's calendar; the expected
// fields are Python's email.utils.format_datetime() of the same instants.
TEST(write_date_field, writes_the_local_time_and_its_offset) {
  const struct {
    std::int64_t seconds;
    int offset;
    std::string_view field;
  } cases[] = {
      {1049505780, 9 * 3600, "Date: Sat, 05 Apr 2003 10:23:00 +0900\r\n"},
      {0, 0, "Date: Thu, 01 Jan 1970 00:00:00 +0000\r\n"},
      {1071822600, -5 * 3600, "Date: Fri, 19 Dec 2003 03:30:00 -0500\r\n"},
      {951762600, 5 * 3600 + 30 * 60, "Date: Tue, 29 Feb 2000 00:00:00 +0530\r\n"},
      {1077980400, 9 * 3600, "Date: Sun, 29 Feb 2004 00:00:00 +0900\r\n"},
      {last_instant, 0, "Date: Fri, 31 Dec 9999 23:59:59 +0000\r\n"},
  };
  for (const auto& c : cases) {
    collected out;
    EXPECT_TRUE(write_date_field(c.seconds, c.offset, out)) << c.field;
    EXPECT_EQ(out.text, c.field);
  }
  // Local times outside 1970 to 9999, and offsets of a day or more, write nothing.
  const struct {
    std::int64_t seconds;
    int offset;
  } refused[] = {{-1, 0}, {0, -60}, {last_instant, 60}, {last_instant + 1, 0}, {1049505780, 86400}, {1049505780, -86400}};
  for (const auto& r : refused) {
    collected out;
    EXPECT_FALSE(write_date_field(r.seconds, r.offset, out)) << r.seconds << " " << r.offset;
    EXPECT_EQ(out.text, "");
  }
}

}  // namespace
}  // namespace cabinet2mbox
