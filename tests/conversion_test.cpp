// Tests of the state machine and the conversion pass: small exports and the exact mailboxes they give.
#include "conversion/convert_export.h"
#include "conversion/fixed_texts.h"
#include "conversion/held_text.h"
#include "conversion/plain_run.h"
#include "conversion_support.h"
#include "scripted_io.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <cstdint>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

namespace cabinet2mbox {
namespace {

using testing::convert;
using testing::convert_line_by_line;
using testing::difference;
using testing::hex;
using testing::pass_result;
using testing::random_sizes;
using testing::repeat;
using testing::with_crlf;

const std::string marker = std::string(message_marker_text) + "\n";
const std::string sep = std::string(separator_text) + "\n";
const std::string from = std::string(placeholder_from_line);
const std::string head = marker + "date\nsubject\n\n";  // marker, export header block, its blank line
const std::string mime_fields = "MIME-Version: 1.0\nContent-Type: text/plain; charset=Shift_JIS\nContent-Transfer-Encoding: 8bit\n";

struct conversion_case {
  const char* name;
  std::string input;
  std::string mailbox;
  std::int64_t count;
};

const std::vector<conversion_case>& cases() {
  const std::string x2047 = repeat("x", 2047);
  // A mail header of `size` bytes, each line counted with its line feed.
  const auto header_of = [](std::size_t size) {
    const std::string first = "From: a@b.jp\nX: ";
    return first + repeat("h", size - first.size() - 1) + "\n";
  };
  // The same in lines of 32 bytes, the last one longer by what is left.
  const auto short_lines_of = [](std::size_t size) {
    std::string out = "From: a@b.jp\n";
    while (size - out.size() >= 64) out += "X: " + repeat("h", 28) + "\n";
    return out + "X: " + repeat("h", size - out.size() - 4) + "\n";
  };
  const std::string from_a = "From a@b.jp Thu Jan  1 00:00:00 1970 +0000\n";
  const std::string kanji = "\x8a\xbf\x8e\x9a";  // 漢字
  // A text without a mail header gets one, made from the export's block;
  // from a block without the labels it reads, it holds the label alone.
  const std::string made = from + mime_fields + "\n";
  // A header of one field gets a second: the default made explicit.
  const std::string two = "MIME-Version: 1.0\n";
  // A block with each label the header takes fields from: 差出人 (sender),
  // 宛先 (to), Cc, 件名 (subject), 日付 (date); and the fields it gives.
  const std::string block = marker +
                            "\x8d\xb7\x8fo\x90l: \x8eR\x93" "c \x91\xbe\x98Y <taro@example.jp>\n\x88\xb6\x90\xe6: hanako@example.ne.jp\n"
                            "Cc: jiro@example.jp\n\x8c\x8f\x96\xbc: \x89\xef\x8b" "c\x82\xcc\x8c\x8f\n\x93\xfa\x95t: 2003/04/05 10:23\n";
  const std::string block_fields =
      "From: =?Shift_JIS?B?jlKTYyCRvphZ?= <taro@example.jp>\nTo: hanako@example.ne.jp\nCc: jiro@example.jp\n"
      "Subject: =?Shift_JIS?B?ie+LY4LMjI8=?=\n";
  const std::string honbun = "\x96{\x95\xb6\x82\xc5\x82\xb7";  // 本文です
  // A multipart header of two fields, which needs none added.
  const std::string mixed = "MIME-Version: 1.0\nContent-Type: multipart/mixed; boundary=b\n";
  const std::string part_fields = "Content-Type: text/plain; charset=Shift_JIS\nContent-Transfer-Encoding: 8bit\n";
  // `depth` multiparts, each the only part of the one around it, the last
  // with one text part of Shift_JIS text whose header is `part_header`.
  const auto nested = [&](int depth, const std::string& part_header) {
    std::string out = "MIME-Version: 1.0\nContent-Type: multipart/mixed; boundary=b1\n\n";
    for (int level = 1; level < depth; ++level) {
      out += "--b" + std::to_string(level) + "\nContent-Type: multipart/mixed; boundary=b" + std::to_string(level + 1) + "\n\n";
    }
    out += "--b" + std::to_string(depth) + "\n" + part_header + "\n" + kanji + "\n";
    for (int level = depth; level >= 1; --level) out += "--b" + std::to_string(level) + "--\n";
    return out + "\n";
  };
  static const std::vector<conversion_case> table = {
      {"empty input", "", "", 0},
      {"no marker line", "text\n\nmore\n" + sep, "", 0},
      {"one message", "before\n" + head + "l1\nl2\nl3\n\n" + sep + "after\n", made + "l1\nl2\nl3\n\n", 1},
      {"two messages", head + "a\n\n" + sep + head + "b\n\n" + sep, made + "a\n\n" + made + "b\n\n", 2},
      {"every state and each way out of it",
       "x\n" + marker + marker + "\n" + sep + "\n\ny\n\n" + sep + "z\n", made + sep + "\n\ny\n\n", 1},
      {"separator without a blank line before it is a message line", head + "a\n" + sep + "b\n\n" + sep,
       made + "a\n" + sep + "b\n\n", 1},
      {"blank run before the separator", head + "a\n\n\n\n" + sep, made + "a\n\n\n\n", 1},
      {"blank lines inside the message", head + "a\n\nb\n\n\nc\n\n" + sep, made + "a\n\nb\n\n\nc\n\n", 1},
      // A message the input ends inside is not counted, but ends as every
      // message does: its last line gets its line end, then one blank line.
      {"input ends in the message after a blank line: that is its last", head + "a\n\n", made + "a\n\n", 0},
      {"input ends in the header block", head.substr(0, head.size() - 1), "", 0},
      {"input ends after the header block", head, made + "\n", 0},
      {"input ends after a message line", head + "a\n", made + "a\n\n", 0},
      // The separator without its line end, where nothing can follow it.
      {"separator at the input's end closes its message", head + "a\n\n" + std::string(separator_text),
       made + "a\n\n", 1},
      {"separator before 0x1A closes its message", head + "a\n\n" + std::string(separator_text) + "\x1a" + head + "b\n",
       made + "a\n\n", 1},
      {"separator at the end after a message line is a message line", head + "a\n" + std::string(separator_text),
       made + "a\n" + sep + "\n", 0},
      {"separator at the end right after the header block is a message line", head + std::string(separator_text),
       made + sep + "\n", 0},
      {"80 hyphens and a lone CR at the end are a message line", head + "a\n\n" + std::string(separator_text) + "\r",
       made + "a\n\n" + std::string(separator_text) + "\r\n\n", 0},
      {"marker among the message lines is copied", head + "a\n" + marker + "b\n\n" + sep,
       made + "a\n" + marker + "b\n\n", 1},
      {"marker inside the header block is skipped with it", marker + "h\n" + head + "a\n\n" + sep, made + "a\n\n", 1},
      {"marker with a trailing space", std::string(message_marker_text) + " \nh\n\na\n\n" + sep, "", 0},
      {"separators of 79 and 81 hyphens", head + "a\n\n" + repeat("-", 79) + "\n\n" + repeat("-", 81) + "\n\n" + sep,
       made + "a\n\n" + repeat("-", 79) + "\n\n" + repeat("-", 81) + "\n\n", 1},
      {"two blank lines after the header block", head + "\n" + sep, from + mime_fields + "\n", 1},
      {"separator right after the header block is a message line", head + sep + "a\n\n" + sep + head + "b\n\n" + sep,
       made + sep + "a\n\n" + made + "b\n\n", 2},
      {"NUL bytes are copied with the rest of the line", head + std::string("a\0b\nc\n\n", 7) + sep,
       made + std::string("a\0b\nc\n\n", 7), 1},
      {"lone CR stays in the line", head + "a\rb\n\n" + sep, made + "a\rb\n\n", 1},
      {"last line without line end", head + "a\nb", made + "a\nb\n\n", 0},
      {"0x1A ends the export", head + "a\n\n" + sep + head + "b\x1a\n\n" + sep, made + "a\n\n" + made + "b\n\n", 1},
      // Lines that a mailbox reader would take for a message boundary get one more '>'.
      {"From quoting",
       head + "From here\n>From there\n>>From x\nFrom\n>From\n From x\nFROM x\nFrom:x\n> From x\nFrom \n\nFrom y\n\n" +
           sep,
       made + ">From here\n>>From there\n>>>From x\nFrom\n>From\n From x\nFROM x\nFrom:x\n> From x\n>From \n\n>From y\n\n",
       1},
      {"From lines in the header block are not written", marker + "From x\n\na\n\n" + sep, made + "a\n\n", 1},
      // The mail's own header gives the From_ line; it is held until it ends.
      {"a header ends at a blank line",
       head + "From: a@b.jp\nDate: 5 Apr 2003 01:23:45\n\nbody\n\n" + sep,
       "From a@b.jp Sat Apr  5 01:23:45 2003 +0000\nFrom: a@b.jp\nDate: 5 Apr 2003 01:23:45\n\nbody\n\n", 1},
      {"field lines that run into body text are body text", head + "From: a@b.jp\nno field\nX: y\n\n" + sep,
       made + "From: a@b.jp\nno field\nX: y\n\n", 1},
      {"a header ends with the input", head + "From: a@b.jp\nSubject: x", from_a + "From: a@b.jp\nSubject: x\n\n", 0},
      {"a field line before the separator is body text", head + "From: a@b.jp\n" + sep + "b\n\n" + sep,
       made + "From: a@b.jp\n" + sep + "b\n\n", 1},
      {"a header and nothing after it", head + "From: a@b.jp\n\n" + sep, from_a + "From: a@b.jp\n" + two + "\n", 1},
      {"no header: the first line is no field", head + "body\nFrom: a@b.jp\n\n" + sep,
       made + "body\nFrom: a@b.jp\n\n", 1},
      {"no header: a continuation line first", head + " x\nFrom: a@b.jp\n\n" + sep, made + " x\nFrom: a@b.jp\n\n", 1},
      {"folded fields", head + "Subject: a\n b\nFrom:\n\t<a@b.jp>\n\n" + sep,
       from_a + "Subject: a\n b\nFrom:\n\t<a@b.jp>\n\n", 1},
      {"a CR in the Return-Path address is no '-' of MAILER-DAEMON",
       head + "Return-Path: <mailer\rdaemon>\nFrom: a@b.jp\n\n" + sep,
       from_a + "Return-Path: <mailer\rdaemon>\nFrom: a@b.jp\n\n", 1},
      {"held header lines are quoted as any other", head + "From : a@b.jp\n>From: c\n\n>From x\n\n" + sep,
       from_a + ">From : a@b.jp\n>From: c\n\n>>From x\n\n", 1},
      {"a header of 65,536 bytes is held", head + header_of(65536) + "\n" + sep, from_a + header_of(65536) + "\n", 1},
      // Too long to hold, it still gives the From_ line that its fields before the bound give.
      {"a header of 65,537 bytes is not", head + header_of(65537) + "\n" + sep, from_a + header_of(65537) + "\n", 1},
      {"a header of 65,536 bytes in short lines", head + short_lines_of(65536) + "\n" + sep,
       from_a + short_lines_of(65536) + "\n", 1},
      {"a header of 65,537 bytes in short lines", head + short_lines_of(65537) + "\n" + sep,
       from_a + short_lines_of(65537) + "\n", 1},
      {"a field cut by the bound gives nothing", head + "X: " + repeat("h", 65530) + "\nFrom: a@b.jp" + repeat(" ", 10) + "\n\n" + sep,
       from + "X: " + repeat("h", 65530) + "\nFrom: a@b.jp" + repeat(" ", 10) + "\n\n", 1},
      {"a field folded past the bound gives nothing",
       head + "From: <a@b.jp>\n" + repeat(" x\n", 21843) + "\n" + sep, from + "From: <a@b.jp>\n" + repeat(" x\n", 21843) + "\n", 1},
      {"a header line in pieces", head + "Subject: " + repeat("s", 5000) + "\nFrom: <a@b.jp>\n\n" + sep,
       "From a@b.jp Thu Jan  1 00:00:00 1970 +0000\nSubject: " + repeat("s", 5000) + "\nFrom: <a@b.jp>\n\n", 1},
      {"a field name decided in a later piece", head + "From" + repeat(" ", 3000) + ": a@b.jp\n\n" + sep,
       from_a + ">From" + repeat(" ", 3000) + ": a@b.jp\n" + two + "\n", 1},
      {"a long first line that is no field", head + "Subject: a\n" + x2047 + x2047 + "\nFrom: a@b.jp\n\n" + sep,
       made + "Subject: a\n" + x2047 + x2047 + "\nFrom: a@b.jp\n\n", 1},
      // The export's own header block gives the date and the sender last.
      {"the block's date and sender when the mail has none",
       marker + "\x8d\xb7\x8f\x6f\x90\x6c: Taro <taro@example.jp>\n\x93\xfa\x95\x74: 2003/12/01 09:41\n\nSubject: x\n\nbody\n\n" + sep,
       "From taro@example.jp Mon Dec  1 00:41:00 2003 +0000\nSubject: x\nFrom: Taro <taro@example.jp>\n"
       "Date: Mon, 01 Dec 2003 09:41:00 +0900\n\nbody\n\n", 1},
      {"the mail's own sender and date first",
       marker + "\x8d\xb7\x8f\x6f\x90\x6c: <b@block.jp>\nDate: 2003/12/01 09:41\n\nFrom: a@b.jp\nDate: 5 Apr 2003 01:23:45\n\n" + sep,
       "From a@b.jp Sat Apr  5 01:23:45 2003 +0000\nFrom: a@b.jp\nDate: 5 Apr 2003 01:23:45\n\n", 1},
      {"a date on another line of the block does not count",
       marker + "\x8c\x8f\x96\xbc: 2003/12/01 09:41\n\nbody\n\n" + sep,
       from + "Subject: 2003/12/01 09:41\n" + mime_fields + "\nbody\n\n", 1},
      {"each message its own block",
       marker + "\x93\xfa\x95\x74: 2003/12/01 09:41\n\na\n\n" + sep + head + "b\n\n" + sep,
       "From MAILER-DAEMON Mon Dec  1 00:41:00 2003 +0000\nDate: Mon, 01 Dec 2003 09:41:00 +0900\n" + mime_fields +
           "\na\n\n" + made + "b\n\n",
       2},
      // A text without a mail header gets one made from the export's block;
      // a header gets the fields it lacks from the block, its own winning.
      {"a text without a header gets one from its block", block + "\n" + honbun + "\n\n" + sep,
       "From taro@example.jp Sat Apr  5 01:23:00 2003 +0000\n" + block_fields + "Date: Sat, 05 Apr 2003 10:23:00 +0900\n" +
           mime_fields + "\n" + honbun + "\n\n",
       1},
      {"a text that begins with a blank line: that ends the made header", block + "\n\n" + honbun + "\n\n" + sep,
       "From taro@example.jp Sat Apr  5 01:23:00 2003 +0000\n" + block_fields + "Date: Sat, 05 Apr 2003 10:23:00 +0900\n" +
           mime_fields + "\n" + honbun + "\n\n",
       1},
      {"an empty text gets the made header alone", block + "\n\n" + sep,
       "From taro@example.jp Sat Apr  5 01:23:00 2003 +0000\n" + block_fields + "Date: Sat, 05 Apr 2003 10:23:00 +0900\n" +
           mime_fields + "\n",
       1},
      {"a block with some of the labels", marker + "Subject: hello\nnot a label\n\nbody\n\n" + sep,
       from + "Subject: hello\n" + mime_fields + "\nbody\n\n", 1},
      {"a quoted display name loses its quotes when encoded",
       marker + "\x8d\xb7\x8fo\x90l: \"\x8eR\x93" "c, \x91\xbe\x98Y\" <taro@example.jp>\n\nbody\n\n" + sep,
       "From taro@example.jp Thu Jan  1 00:00:00 1970 +0000\nFrom: =?Shift_JIS?B?jlKTYywgkb6YWQ==?= <taro@example.jp>\n" +
           mime_fields + "\nbody\n\n",
       1},
      {"a subject long enough for several encoded words",
       marker + "\x8c\x8f\x96\xbc: " + repeat("\x82\xa0\x82\xa2\x82\xa4\x82\xa6\x82\xa8\x82\xa9\x82\xab\x82\xad\x82\xaf\x82\xb1", 4) +
           "\n\nbody\n\n" + sep,
       from + "Subject: =?Shift_JIS?B?gqCCooKkgqaCqIKpgquCrYKvgrGCoIKigqSCpoKogqmCq4Ktgq8=?=\n"
              " =?Shift_JIS?B?grGCoIKigqSCpoKogqmCq4Ktgq+CsYKggqKCpIKmgqiCqYKrgq2Cr4Kx?=\n" + mime_fields + "\nbody\n\n",
       1},
      // A CR inside a block value, and the one of a block line ending CR CR LF, become spaces; 会社 in a
      // comment after the address becomes an encoded word.
      {"control bytes of the block are spaces in the made fields", marker + "\x8c\x8f\x96\xbc: a\rb\r\n\nbody\n\n" + sep,
       from + "Subject: a b\n" + mime_fields + "\nbody\n\n", 1},
      {"a Shift_JIS comment after the sender's address is encoded",
       marker + "\x8d\xb7\x8fo\x90l: <t@example.jp> (\x89\xef\x8e\xd0)\n\nbody\n\n" + sep,
       "From t@example.jp Thu Jan  1 00:00:00 1970 +0000\nFrom: <t@example.jp> (=?Shift_JIS?B?ie+O0A==?=)\n" +
           mime_fields + "\nbody\n\n",
       1},
      // A block line is read up to its 2,047th byte: a subject that goes on
      // past it ends at the last whole character before it, here the 1,020th
      // ア (0x83 0x41) of 1,021; a sender's address that lies past it, even
      // in part, gives no sender.
      {"a long block subject is cut at a whole character",
       marker + "\x8c\x8f\x96\xbc: " + repeat("\x83\x41", 1021) + "\n\nbody\n\n" + sep,
       from + "Subject: =?Shift_JIS?B?" + repeat("g0GDQYNB", 6) + "g0E=?=\n" +
           repeat(" =?Shift_JIS?B?" + repeat("g0GDQYNB", 7) + "?=\n", 47) + " =?Shift_JIS?B?" + repeat("g0GDQYNB", 4) +
           "g0GDQQ==?=\n" + mime_fields + "\nbody\n\n",
       1},
      {"a block sender whose address lies past the bytes read gives none",
       marker + "\x8d\xb7\x8f\x6f\x90\x6c: " + repeat(" ", 2030) + "<taro@example.jp>\n\x8c\x8f\x96\xbc: s\n\nbody\n\n" + sep,
       from + "Subject: s\n" + mime_fields + "\nbody\n\n", 1},
      {"a first line of a URL is body text", head + "http://www.example.jp/\ntext\n\n" + sep,
       made + "http://www.example.jp/\ntext\n\n", 1},
      {"a first line Re: and a subject is body text", head + "Re: \x89\xef\x8b" "c\x82\xcc\x8c\x8f\n" + honbun + "\n\n" + sep,
       made + "Re: \x89\xef\x8b" "c\x82\xcc\x8c\x8f\n" + honbun + "\n\n", 1},
      {"PS: x and a blank line is a header", head + "PS: x\n\nbody\n\n" + sep, from + "PS: x\n" + two + "\nbody\n\n", 1},
      {"a folded field alone gets a second", head + "Message-ID:\n <x@example.jp>\n\nbody\n\n" + sep,
       from + "Message-ID:\n <x@example.jp>\n" + two + "\nbody\n\n", 1},
      {"MIME-Version alone gets the default Content-Type", head + "MIME-Version: 1.0\n\nbody\n\n" + sep,
       from + "MIME-Version: 1.0\nContent-Type: text/plain; charset=us-ascii\n\nbody\n\n", 1},
      {"the mail's own fields win, the block gives the rest",
       block + "\nFrom: other@example.org\nsubject: own\n\nbody\n\n" + sep,
       "From other@example.org Sat Apr  5 01:23:00 2003 +0000\nFrom: other@example.org\nsubject: own\n"
       "To: hanako@example.ne.jp\nCc: jiro@example.jp\nDate: Sat, 05 Apr 2003 10:23:00 +0900\n\nbody\n\n",
       1},
      {"a header cut by the bound gets nothing from the block", block + "\nX: " + repeat("h", 65540) + "\n\nbody\n\n" + sep,
       "From taro@example.jp Sat Apr  5 01:23:00 2003 +0000\nX: " + repeat("h", 65540) + "\n\nbody\n\n", 1},
      // A message with 8-bit text under a 7-bit label gets a true one; the
      // original fields follow as X-Original-.
      {"ISO-2022-JP over Shift_JIS text",
       head + "From: a@b.jp\nContent-Type: text/plain; charset=\"ISO-2022-JP\"\nContent-Transfer-Encoding: 7bit\n\n" + kanji + "\n\n" + sep,
       from_a + "From: a@b.jp\nContent-Type: text/plain; charset=Shift_JIS\nX-Original-Content-Type: text/plain; charset=\"ISO-2022-JP\"\n"
                "Content-Transfer-Encoding: 8bit\nX-Original-Content-Transfer-Encoding: 7bit\n\n" + kanji + "\n\n", 1},
      {"ISO-2022-JP over 7-bit text is left alone",
       head + "From: a@b.jp\nContent-Type: text/plain; charset=ISO-2022-JP\n\nascii\n\n" + sep,
       from_a + "From: a@b.jp\nContent-Type: text/plain; charset=ISO-2022-JP\n\nascii\n\n", 1},
      {"no MIME fields and a raw Shift_JIS Subject",
       head + "From: a@b.jp\nSubject: " + kanji + "\n\nascii\n\n" + sep,
       from_a + "From: a@b.jp\nSubject: " + kanji + "\n" + mime_fields + "\nascii\n\n", 1},
      {"8-bit text after many 7-bit lines and blank ones",
       head + "From: a@b.jp\n\n" + repeat("line\n\n", 300) + "-\n" + kanji + "\n\n" + sep,
       from_a + "From: a@b.jp\n" + mime_fields + "\n" + repeat("line\n\n", 300) + "-\n" + kanji + "\n\n", 1},
      {"8-bit text in a later piece of a long line",
       head + "From: a@b.jp\n\n" + x2047 + x2047 + kanji + "\n\n" + sep,
       from_a + "From: a@b.jp\n" + mime_fields + "\n" + x2047 + x2047 + kanji + "\n\n", 1},
      {"an empty header gets the fields", head + "\n" + kanji + "\n\n" + sep, from + mime_fields + "\n" + kanji + "\n\n", 1},
      {"no mail header at all is left alone", head + kanji + "\nFrom: a@b.jp\n\n" + sep, made + kanji + "\nFrom: a@b.jp\n\n", 1},
      {"a label of Shift_JIS is true", head + "Content-Type: text/plain; charset=x-sjis\n\n" + kanji + "\n\n" + sep,
       from + "Content-Type: text/plain; charset=x-sjis\n" + two + "\n" + kanji + "\n\n", 1},
      // A multipart message's text parts are labelled each on its own.
      {"a part without a header is text/plain in us-ascii",
       head + mixed + "\n--b\n\n" + kanji + "\n--b--\n\n" + sep,
       from + mixed + "\n--b\n" + part_fields + "\n" + kanji + "\n--b--\n\n", 1},
      {"a raw Shift_JIS Subject, a part under ISO-2022-JP, a non-text part, the preamble and the epilogue",
       head + "Subject: " + kanji + "\nMIME-Version: 1.0\nContent-Type: multipart/mixed;\n boundary=\"b\"\n\npreamble " + kanji +
           "\n--b\nContent-Type: text/plain; charset=ISO-2022-JP\nContent-Transfer-Encoding: 7bit\n\n" + kanji +
           "\n--b\nContent-Type: application/octet-stream\n\n" + kanji + "\n--b--\nepilogue " + kanji + "\n\n" + sep,
       from + "Subject: " + kanji + "\nMIME-Version: 1.0\nContent-Type: multipart/mixed;\n boundary=\"b\"; charset=Shift_JIS\n"
              "X-Original-Content-Type: multipart/mixed;\n boundary=\"b\"\n\npreamble " + kanji +
           "\n--b\nContent-Type: text/plain; charset=Shift_JIS\nX-Original-Content-Type: text/plain; charset=ISO-2022-JP\n"
           "Content-Transfer-Encoding: 8bit\nX-Original-Content-Transfer-Encoding: 7bit\n\n" + kanji +
           "\n--b\nContent-Type: application/octet-stream\n\n" + kanji + "\n--b--\nepilogue " + kanji + "\n\n", 1},
      {"a Content-Type ending in ';' and a tab gets its charset after the tab",
       head + "Subject: " + kanji + "\nContent-Type: text/plain;\t\n\nascii\n\n" + sep,
       from + "Subject: " + kanji + "\nContent-Type: text/plain;\tcharset=Shift_JIS\nX-Original-Content-Type: text/plain;\t\n"
              "Content-Transfer-Encoding: 8bit\n\nascii\n\n", 1},
      {"a comment before the multipart type: the part under ISO-2022-JP is still labelled",
       head + "MIME-Version: 1.0\nContent-Type: (c) multipart/mixed; boundary=b\n\n--b\n"
              "Content-Type: text/plain; charset=ISO-2022-JP\n\n" + kanji + "\n--b--\n\n" + sep,
       from + "MIME-Version: 1.0\nContent-Type: (c) multipart/mixed; boundary=b\n\n--b\n"
              "Content-Type: text/plain; charset=Shift_JIS\nX-Original-Content-Type: text/plain; charset=ISO-2022-JP\n"
              "Content-Transfer-Encoding: 8bit\n\n" + kanji + "\n--b--\n\n", 1},
      {"a multipart of 7-bit text is left alone, its charset too",
       head + "Subject: " + kanji + "\nContent-Type: multipart/mixed; charset=us-ascii; boundary=b\n\n--b\n\nascii\n--b--\n\n" + sep,
       from + "Subject: " + kanji + "\nContent-Type: multipart/mixed; charset=us-ascii; boundary=b\n\n--b\n\nascii\n--b--\n\n", 1},
      {"8-bit text first in the second part",
       head + mixed + "\n--b\nContent-Type: text/plain\n\nascii\n\n--b\nContent-Type: text/plain\n\nascii\n\n" + kanji + "\n--b--\n\n" + sep,
       from + mixed + "\n--b\nContent-Type: text/plain\n\nascii\n\n--b\nContent-Type: text/plain; charset=Shift_JIS\n"
              "X-Original-Content-Type: text/plain\nContent-Transfer-Encoding: 8bit\n\nascii\n\n" + kanji + "\n--b--\n\n", 1},
      {"delimiter lines with trailing white space; lines that only begin like one",
       head + mixed + "\n--b \t\n\nascii\n--bx\n--b -\n-- \n" + kanji + "\n--b--  \n\n" + sep,
       from + mixed + "\n--b \t\n" + part_fields + "\nascii\n--bx\n--b -\n-- \n" + kanji + "\n--b--  \n\n", 1},
      {"a delimiter line right after a delimiter line: a part without a line",
       head + mixed + "\n--b\n--b\n\n" + kanji + "\n--b--\n\n" + sep,
       from + mixed + "\n--b\n--b\n" + part_fields + "\n" + kanji + "\n--b--\n\n", 1},
      {"a part's header that runs into a line that is no field",
       head + mixed + "\n--b\nContent-Type: text/plain\n" + kanji + "\n--b--\n\n" + sep,
       from + mixed + "\n--b\nContent-Type: text/plain; charset=Shift_JIS\nX-Original-Content-Type: text/plain\n"
              "Content-Transfer-Encoding: 8bit\n" + kanji + "\n--b--\n\n", 1},
      {"an unterminated multipart: the separator ends its last part", head + mixed + "\n--b\n\n" + kanji + "\n\n" + sep,
       from + mixed + "\n--b\n" + part_fields + "\n" + kanji + "\n\n", 1},
      {"an unterminated multipart of 7-bit text", head + mixed + "\n--b\nContent-Type: text/plain\n\nascii\n\n" + sep,
       from + mixed + "\n--b\nContent-Type: text/plain\n\nascii\n\n", 1},
      {"the input ends in a part", head + mixed + "\n--b\n\nascii", from + mixed + "\n--b\n\nascii\n\n", 0},
      {"the input ends in a part's header", head + mixed + "\n--b\nContent-Type: text/pl",
       from + mixed + "\n--b\nContent-Type: text/pl\n\n", 0},
      {"the separator ends a part's header", head + mixed + "\n--b\nContent-Type: text/plain\n\n" + sep + head + "x\n\n" + sep,
       from + mixed + "\n--b\nContent-Type: text/plain\n\n" + made + "x\n\n", 2},
      {"a delimiter line of the outer multipart ends the inner one",
       head + mixed + "\n--b\nContent-Type: multipart/alternative; boundary=c\n\n--c\n\nascii\n--b\n\n" + kanji + "\n--b--\n\n" + sep,
       from + mixed + "\n--b\nContent-Type: multipart/alternative; boundary=c\n\n--c\n\nascii\n--b\n" + part_fields + "\n" + kanji +
           "\n--b--\n\n", 1},
      {"eight multiparts are followed", head + nested(8, "") + sep, from + nested(8, part_fields), 1},
      {"a ninth is copied as it is", head + nested(9, "") + sep, from + nested(9, ""), 1},
      {"a boundary longer than 70 bytes is not followed",
       head + "MIME-Version: 1.0\nContent-Type: multipart/mixed; boundary=" + repeat("b", 71) + "\n\n--" + repeat("b", 71) + "\n\n" + kanji + "\n\n" + sep,
       from + "MIME-Version: 1.0\nContent-Type: multipart/mixed; boundary=" + repeat("b", 71) + "\n\n--" + repeat("b", 71) + "\n\n" + kanji + "\n\n", 1},
      {"a boundary of 70 bytes, quoted with a quoted pair",
       head + "MIME-Version: 1.0\nContent-Type: multipart/mixed; boundary=\"" + repeat("b", 68) + "\\:c\"\n\n--" + repeat("b", 68) + ":c\n\n" + kanji + "\n\n" + sep,
       from + "MIME-Version: 1.0\nContent-Type: multipart/mixed; boundary=\"" + repeat("b", 68) + "\\:c\"\n\n--" + repeat("b", 68) + ":c\n" + part_fields +
           "\n" + kanji + "\n\n", 1},
      {"in multipart/digest a part without a type is a message",
       head + "MIME-Version: 1.0\nContent-Type: multipart/digest; boundary=d\n\n--d\nSubject: x\n\n" + kanji + "\n--d\nContent-Type: text/plain\n\n" + kanji +
           "\n--d\n\nSubject: y\n\n" + kanji + "\n--d--\n\n" + sep,
       from + "MIME-Version: 1.0\nContent-Type: multipart/digest; boundary=d\n\n--d\nSubject: x\n\n" + kanji +
           "\n--d\nContent-Type: text/plain; charset=Shift_JIS\nX-Original-Content-Type: text/plain\nContent-Transfer-Encoding: 8bit\n\n" +
           kanji + "\n--d\n\nSubject: y\n\n" + kanji + "\n--d--\n\n", 1},
      {"a message/rfc822 part stays as it is",
       head + mixed + "\n--b\nContent-Type: message/rfc822\n\nContent-Type: text/plain; charset=us-ascii\n\n" + kanji + "\n--b--\n\n" + sep,
       from + mixed + "\n--b\nContent-Type: message/rfc822\n\nContent-Type: text/plain; charset=us-ascii\n\n" + kanji + "\n--b--\n\n", 1},
      {"a part's header with a value ending in ';' and with charset*=",
       head + mixed + "\n--b\nContent-Type: text/plain;\n\n" + kanji + "\n--b\nContent-Type: text/plain; charset*=us-ascii'en'; format=flowed\n"
           "Content-Transfer-Encoding: base64\n\n" + kanji + "\n--b--\n\n" + sep,
       from + mixed + "\n--b\nContent-Type: text/plain; charset=Shift_JIS\nX-Original-Content-Type: text/plain;\nContent-Transfer-Encoding: 8bit\n\n" +
           kanji + "\n--b\nContent-Type: text/plain; charset=Shift_JIS; format=flowed\n"
           "X-Original-Content-Type: text/plain; charset*=us-ascii'en'; format=flowed\nContent-Transfer-Encoding: 8bit\n"
           "X-Original-Content-Transfer-Encoding: base64\n\n" + kanji + "\n--b--\n\n", 1},
      {"a part's header line and its text in pieces; a delimiter in a later piece is none",
       head + mixed + "\n--b\nX-Long: " + x2047 + "\nContent-Type: text/plain\n\n" + x2047 + "--b\n" + x2047 + x2047 + kanji + "\n--b--\n\n" + sep,
       from + mixed + "\n--b\nX-Long: " + x2047 + "\nContent-Type: text/plain; charset=Shift_JIS\nX-Original-Content-Type: text/plain\n"
              "Content-Transfer-Encoding: 8bit\n\n" + x2047 + "--b\n" + x2047 + x2047 + kanji + "\n--b--\n\n", 1},
      {"a part's header line decided in a later piece",
       head + mixed + "\n--b\n" + x2047 + x2047 + "\n" + kanji + "\n--b--\n\n" + sep,
       from + mixed + "\n--b\n" + part_fields + x2047 + x2047 + "\n" + kanji + "\n--b--\n\n", 1},
      {"From lines in a part's header and text are quoted",
       head + mixed + "\n--b\nFrom : x\n\nFrom y " + kanji + "\n--b--\n\n" + sep,
       from + mixed + "\n--b\n>From : x\n" + part_fields + "\n>From y " + kanji + "\n--b--\n\n", 1},
      {"quoted-printable over 7-bit text, 8-bit header",
       head + "Subject: " + kanji + "\nContent-Type: text/plain; charset=us-ascii\nContent-Transfer-Encoding: quoted-printable\n\n=1B$B\n\n" + sep,
       from + "Subject: " + kanji + "\nContent-Type: text/plain; charset=us-ascii\nContent-Transfer-Encoding: quoted-printable\n\n=1B$B\n\n", 1},
      {"base64 over 8-bit text",
       head + "Content-Type: text/plain\nContent-Transfer-Encoding: BASE64\n\n" + kanji + "\n\n" + sep,
       from + "Content-Type: text/plain; charset=Shift_JIS\nX-Original-Content-Type: text/plain\nContent-Transfer-Encoding: 8bit\n"
              "X-Original-Content-Transfer-Encoding: BASE64\n\n" + kanji + "\n\n", 1},
      {"only the first Content-Type counts",
       head + "Content-Type: text/plain; charset=Shift_JIS\nContent-Type: text/plain; charset=iso-2022-jp\n\n" + kanji + "\n\n" + sep,
       from + "Content-Type: text/plain; charset=Shift_JIS\nContent-Type: text/plain; charset=iso-2022-jp\n\n" + kanji + "\n\n", 1},
      {"a folded Content-Type and a quoted header line",
       head + "From : a@b.jp\nContent-Type: text/plain;\n\tcharset=us-ascii\n\n" + kanji + "\n\n" + sep,
       from_a + ">From : a@b.jp\nContent-Type: text/plain;\n\tcharset=Shift_JIS\nX-Original-Content-Type: text/plain;\n\tcharset=us-ascii\n"
                "Content-Transfer-Encoding: 8bit\n\n" + kanji + "\n\n", 1},
      {"a message the input ends in keeps its label", head + "From: a@b.jp\n\nascii", from_a + "From: a@b.jp\n" + two + "\nascii\n\n", 0},
      {"a header the input ends inside a Content-Type line of keeps its label",
       head + "Subject: " + kanji + "\nContent-Type: text/plain", from + "Subject: " + kanji + "\nContent-Type: text/plain\n\n", 0},
      {"a header the input ends inside a continuation line of keeps its label",
       head + "Subject: " + kanji + "\nContent-Type: text/plain;\n charset=iso-2022-jp",
       from + "Subject: " + kanji + "\nContent-Type: text/plain;\n charset=iso-2022-jp\n\n", 0},
      {"a message the input ends in, with 8-bit text", head + "From: a@b.jp\n\n" + kanji,
       from_a + "From: a@b.jp\n" + mime_fields + "\n" + kanji + "\n\n", 0},
      {"8-bit text past the hold's bound changes nothing",
       head + "From: a@b.jp\n\n" + repeat(repeat("a", 1023) + "\n", 1025) + kanji + "\n\n" + sep,
       from_a + "From: a@b.jp\n" + two + "\n" + repeat(repeat("a", 1023) + "\n", 1025) + kanji + "\n\n", 1},
      // A line longer than the line buffer is one line, wherever it is cut.
      {"2047-byte line in the header block", marker + x2047 + "\nh\n\na\n\n" + sep, made + "a\n\n", 1},
      {"4094-byte line in the header block", marker + x2047 + x2047 + "\nh\n\na\n\n" + sep, made + "a\n\n", 1},
      {"2047-byte line before the separator", head + x2047 + "\n" + sep + "b\n\n" + sep,
       made + x2047 + "\n" + sep + "b\n\n", 1},
      {"2047-byte line closes a message", head + x2047 + "\n\n" + sep + head + "b\n\n" + sep,
       made + x2047 + "\n\n" + made + "b\n\n", 2},
      {"tail of a long line looks like a marker", head + "a\n\n" + sep + x2047 + marker + "h\n\nb\n\n" + sep,
       made + "a\n\n", 1},
      {"tail of a long line looks like a From line", head + x2047 + "From x\n\n" + sep,
       made + x2047 + "From x\n\n", 1},
      {"long line starting with From", head + "From " + x2047 + "\n\n" + sep, made + ">From " + x2047 + "\n\n", 1},
      {"From after more '>' than a piece holds",
       head + repeat(">", 2042) + "From a\n" + repeat(">", 2043) + "From b\n" + repeat(">", 2045) + "From c\n" +
           repeat(">", 5000) + "From d\n\n" + sep,
       made + repeat(">", 2043) + "From a\n" + repeat(">", 2044) + "From b\n" + repeat(">", 2046) + "From c\n" +
           repeat(">", 5001) + "From d\n\n",
       1},
      {"long runs of '>' that are not From lines",
       head + repeat(">", 3000) + "Fromage\n" + repeat(">", 4094) + "\n" + repeat(">", 2044) + "From\n\n" + sep,
       made + repeat(">", 3000) + "Fromage\n" + repeat(">", 4094) + "\n" + repeat(">", 2044) + "From\n\n", 1},
      {"input ends in a long run of '>'", head + repeat(">", 3000), made + repeat(">", 3000) + "\n\n", 0},
      {"input ends in a long From line", head + ">From " + x2047, made + ">>From " + x2047 + "\n\n", 0},
  };
  return table;
}

// Every case with CR LF and with bare LF line ends, read whole and in small
// pieces, gives the same mailbox, through the whole pass and with every line
// stepped through the machine alone.
TEST(convert_export, maps_exports_onto_mailboxes) {
  for (const auto& c : cases()) {
    const std::string want = with_crlf(c.mailbox);
    for (const bool crlf : {true, false}) {
      const std::string input = crlf ? with_crlf(c.input) : c.input;
      for (const std::size_t read_size : {std::size_t{0}, std::size_t{3}}) {
        const char* const line_ends = crlf ? ", CR LF" : ", LF";
        for (const pass_result& got : {convert(input, {read_size}), convert_line_by_line(input, {read_size})}) {
          EXPECT_EQ(got.mailbox, want) << c.name << line_ends << ", reads of " << read_size << ": "
                                       << difference(got.mailbox, want);
          EXPECT_EQ(got.count, c.count) << c.name;
          EXPECT_EQ(got.read_error + got.write_error + got.flush_error, 0) << c.name;
        }
      }
    }
  }
}

// What a pass tells of how the input ended: the messages that ended with
// their separator line, those the mailbox holds, whether the input ended
// inside a message, and whether the marker line was met in UTF-8.
TEST(convert_export, tells_how_the_input_ended) {
  const std::string utf8_marker = std::string(message_marker_utf8_text) + "\n";
  struct ending_case {
    const char* name;
    std::string input;
    std::int64_t count;
    std::int64_t mailbox_messages;
    bool unfinished;
    bool utf8_marker_seen;
  };
  const ending_case table[] = {
      {"whole messages", head + "a\n\n" + sep + "after\n", 1, 1, false, false},
      {"no message at all", "text\n", 0, 0, false, false},
      {"ends in the export's block", head + "a\n\n" + sep + marker + "date\n", 1, 1, true, false},
      {"ends in the mail header", head + "a\n\n" + sep + head + "From: a@b.jp\n", 1, 2, true, false},
      {"ends in the text", head + "a\n\n" + sep + head + "From: a@b.jp\n\nbody", 1, 2, true, false},
      {"ends in a held blank line", head + "a\n\n", 0, 1, true, false},
      {"ends with the separator and no line end", head + "a\n\n" + std::string(separator_text), 1, 1, false, false},
      {"the marker line in UTF-8", utf8_marker + "date\n\na\n\n" + sep, 0, 0, false, true},
      {"the UTF-8 marker with CR LF", utf8_marker.substr(0, utf8_marker.size() - 1) + "\r\n", 0, 0, false, true},
      {"the UTF-8 marker inside a line", "x" + utf8_marker, 0, 0, false, false},
      {"the UTF-8 marker as the last piece of a long line", repeat("x", 2047) + utf8_marker, 0, 0, false, false},
  };
  for (const auto& c : table) {
    for (const std::size_t read_size : {std::size_t{0}, std::size_t{3}}) {
      testing::scripted_source source(c.input, {read_size});
      testing::scripted_sink sink;
      line_reader reader(source);
      line_writer mailbox(sink);
      const conversion_result got = convert_export(reader, mailbox);
      EXPECT_EQ(got.message_count, c.count) << c.name;
      EXPECT_EQ(got.mailbox_messages, c.mailbox_messages) << c.name;
      EXPECT_EQ(got.unfinished, c.unfinished) << c.name;
      EXPECT_EQ(got.utf8_marker_seen, c.utf8_marker_seen) << c.name;
      mailbox.flush();
      std::int64_t from_lines = sink.written.starts_with("From ") ? 1 : 0;
      for (std::size_t at = sink.written.find("\nFrom "); at != std::string::npos; at = sink.written.find("\nFrom ", at + 1)) {
        ++from_lines;
      }
      EXPECT_EQ(from_lines, c.mailbox_messages) << c.name << ": the mailbox's From_ lines";
    }
  }
}

// A held text takes exactly the room it has; the byte after it is never
// written into it: the text is decided first, its start and the held bytes
// are written, and the byte follows them. Its first 8-bit byte decides it
// true, unless the bytes before that byte fill it.
TEST(held_text, is_decided_at_its_first_8bit_byte_or_before_the_byte_that_would_pass_it) {
  struct start final : text_start {
    explicit start(line_writer& out) : out_(out) {}
    void write_start(bool text_8bit) override {
      ++calls;
      out_.write_raw(text_8bit ? "<true>" : "<kept>");
    }
    line_writer& out_;
    int calls = 0;
  };
  const auto line_of = [](std::string_view text) { return whole_line(text.data(), text.data() + text.size()); };
  for (const std::string& first : {std::string(), std::string("abc"), std::string(10, 'x')}) {
    testing::scripted_sink sink;
    line_writer mailbox(sink);
    quoting_writer writer(mailbox);
    held_text held(writer, mailbox, 10);
    start decider(mailbox);
    writer.write_unquoted("before ");
    held.begin(decider);
    writer.write_unquoted(first);
    writer.write_unquoted(std::string(10 - first.size(), 'r'));  // exactly the room left
    EXPECT_TRUE(held.holding());
    EXPECT_EQ(decider.calls, 0);
    writer.write_unquoted("!");  // one byte more
    EXPECT_FALSE(held.holding());
    EXPECT_EQ(decider.calls, 1);
    writer.write_unquoted("after");  // passes straight on
    mailbox.flush();
    EXPECT_EQ(sink.written, "before <kept>" + first + std::string(10 - first.size(), 'r') + "!after");
  }
  const struct {
    std::size_t capacity;
    std::string text;
    std::string written;
  } cases[] = {
      {10, "12345678\x82\xa0\n", "<true>12345678\x82\xa0\r\n"},
      {8, "12345678\x82\xa0\n", "<true>12345678\x82\xa0\r\n"},  // the bytes before it fill the hold to the byte
      {7, "12345678\x82\xa0\n", "<kept>12345678\x82\xa0\r\n"},  // they pass it
      {10, "From \x82\xa0\n", "<true>>From \x82\xa0\r\n"},      // quoted as the whole line is
  };
  for (const auto& c : cases) {
    testing::scripted_sink sink;
    line_writer mailbox(sink);
    quoting_writer writer(mailbox);
    held_text held(writer, mailbox, c.capacity);
    start decider(mailbox);
    held.begin(decider);
    held.write_line(line_of(std::string_view(c.text).substr(0, c.text.size() - 1)));
    EXPECT_FALSE(held.holding());
    mailbox.flush();
    EXPECT_EQ(sink.written, c.written) << c.capacity << " " << hex(c.text);
  }
  // After a failed read nothing held is written.
  testing::scripted_sink sink;
  line_writer mailbox(sink);
  quoting_writer writer(mailbox);
  held_text held(writer, mailbox, 10);
  start decider(mailbox);
  held.begin(decider);
  writer.write_line_end();
  held.abandon();
  writer.write_unquoted("after");
  mailbox.flush();
  EXPECT_EQ(sink.written, "after");
  EXPECT_EQ(decider.calls, 0);
}

// Through the pass: a message, or a multipart message's text part, held
// under a 7-bit label gets a true one when its 8-bit text comes with the
// hold full to the byte, and keeps its label when one byte more came before
// it, however the lines are read. A part's hold starts after its header,
// afresh for each part.
TEST(convert_export, decides_a_held_message_at_the_hold_bound) {
  const std::string kanji = "\x8a\xbf\x8e\x9a";
  const std::size_t hold_size = 3 * 2047;
  const std::string label = "Content-Type: text/plain; charset=us-ascii\n";
  const std::string multipart = "Content-Type: multipart/mixed; boundary=b\n\n--b\n" + label + "\n" +
                                repeat(repeat("a", 98) + "\n", 80) + "--b\n" + label;
  // The 8-bit text on a line of its own, or at the end of a line longer
  // than a piece, which comes whole from a read or in pieces across reads.
  for (const bool own_line : {true, false}) {
    for (const std::string& start : {"From: a@b.jp\n" + label, "From: a@b.jp\n" + multipart}) {
      for (const std::size_t extra : {std::size_t{0}, std::size_t{1}}) {
        // What is held: the header's blank line, then lines of 100 bytes with
        // their CR LF, the last one shorter, or longer than a piece.
        std::string body;
        std::size_t held = 2;
        const std::size_t last = own_line ? 102 : 3100;
        while (hold_size + extra - held > last) {
          body += repeat("a", 98) + "\r\n";
          held += 100;
        }
        body += own_line ? repeat("b", hold_size + extra - held - 2) + "\r\n" : repeat("b", hold_size + extra - held);
        const std::string input = with_crlf(head + start + "\n") + body + kanji + "\r\n--b--\r\n\r\n" + std::string(separator_text) + "\r\n";
        for (const std::size_t read_size : {std::size_t{0}, std::size_t{3}, std::size_t{1000}}) {
          testing::scripted_source source(input, {read_size});
          testing::scripted_sink sink;
          line_reader reader(source);
          line_writer mailbox(sink);
          const conversion_result got = convert_export(reader, mailbox, {std::size_t{1} << 16, hold_size});
          mailbox.flush();
          EXPECT_EQ(got.message_count, 1);
          const bool made_true = sink.written.find("X-Original-Content-Type") != std::string::npos;
          EXPECT_EQ(made_true, extra == 0) << "held " << hold_size + extra << " bytes, reads of " << read_size << ", "
                                           << (start.size() > 100 ? "a part" : "a message")
                                           << (own_line ? "" : ", 8-bit text at the end of a long line");
          EXPECT_NE(sink.written.find(body + kanji), std::string::npos) << "the body is copied whole";
        }
      }
    }
  }
}

// Runs of plain message lines go to the mailbox in one piece. Each line that
// ends a run, at every offset within the 64-byte blocks of the read's index,
// must come out as it does when every line goes through the machine.
TEST(convert_export, runs_of_plain_lines_end_where_the_machine_would_end_them) {
  const std::vector<std::string> enders = {
      "From x\r\n", ">From x\r\n", ">>From x\r\n", "Fro\r\n", "From\r\n", "F\r\n", ">\r\n", "-\r\n", "\r\n-\r\n",
      "\r\n" + std::string(separator_text) + "\r\n",
      "\r\n\r\n", "\n", "bare\n", "\r\r\n", "x\rFrom\r\n", std::string("\0\r\n", 3),
      "--b\r\n", "--b--\r\n", "--b \r\n", "--c\r\n", "--\r\n", "\r\n--b\r\n", "\x8a\xbf\r\n"};
  // A message, and a text part of a multipart one, held until 8-bit text
  // after the line that ends the run shows where that line was taken.
  const std::string opens[] = {with_crlf(head),
                               with_crlf(head + "MIME-Version: 1.0\nContent-Type: multipart/mixed; boundary=b\n\n--b\n\n")};
  for (const std::string& open : opens) {
    for (const std::string& ender : enders) {
      for (std::size_t offset = 0; offset < 70; ++offset) {
        const std::string plain = repeat("p", offset) + "\r\n";
        const std::string input = open + "q\r\n" + plain + ender + "tail \x8a\xbf\r\n\r\n" + with_crlf(sep) + open + "z\r\n";
        const pass_result fast = convert(input);
        const pass_result plain_pass = convert_line_by_line(input);
        EXPECT_EQ(fast.mailbox, plain_pass.mailbox) << hex(ender) << " after " << offset << " bytes: "
                                                   << difference(fast.mailbox, plain_pass.mailbox);
        EXPECT_EQ(fast.count, plain_pass.count) << hex(ender) << " after " << offset << " bytes";
      }
    }
  }
}

// From outside a message to the end of its header, the lines that lie whole
// in a read are taken from its index in one walk; a line that crosses reads
// goes through the machine alone, and the walk goes on after it. Wherever
// the first read ends (after the marker, in the block or after its blank
// line, in the header, at a bare LF, in a header that fills the hold to the
// byte or passes it), the mailbox is the one every line stepped gives.
TEST(convert_export, walks_each_head_as_the_machine_steps_its_lines) {
  const std::string crlf_marker = std::string(message_marker_text) + "\r\n";
  const std::string crlf_sep = std::string(separator_text) + "\r\n";
  const conversion_limits limits{120, std::size_t{1} << 20};
  // A header of `size` bytes, each line counted with one line feed: a From
  // field whose last line the hold takes, or which it cuts (it gives nothing).
  const auto header_of = [](std::size_t size) { return "From: g@h.jp\r\n\t" + repeat(" ", size - 15) + "\r\n"; };
  const std::string input =
      "between\r\n" + std::string(message_marker_utf8_text) + "\r\n" + crlf_marker +
      "\x93\xfa\x95t: 2003/04/05 10:23\r\nbare\n\x8d\xb7\x8fo\x90l: <a@b.jp>\r\n\r\n"
      "From : c@d.jp\r\nReceived: from x;\r\n\t5 Apr 2003 01:23:45 +0900\r\nX-Bare: lf\nSubject: s\r\n\r\nbody\r\n\r\n" +
      crlf_sep + crlf_marker + "\r\nFrom: e@f.jp\r\nno header line\r\ntext\r\n\r\n" + crlf_sep + crlf_marker + "\n" +
      header_of(limits.header_hold) + "\r\nheld\r\n\r\n" + crlf_sep + crlf_marker + "\r\n" + header_of(limits.header_hold + 1) +
      "\r\nnot held\r\n\r\n" + crlf_sep;
  const pass_result whole = convert(input, {0}, {0}, limits);
  EXPECT_EQ(whole.count, 4);
  EXPECT_NE(whole.mailbox.find("\r\n>From : c@d.jp\r\n"), std::string::npos) << "the field line the mailbox quotes";
  EXPECT_NE(whole.mailbox.find("From g@h.jp "), std::string::npos) << "the header that fills the hold";
  EXPECT_NE(whole.mailbox.find("From MAILER-DAEMON "), std::string::npos) << "the header that passes it";
  for (std::size_t first_read = 1; first_read < input.size(); ++first_read) {
    const pass_result split = convert(input, {first_read, 0}, {0}, limits);
    const pass_result stepped = convert_line_by_line(input, {first_read, 0}, charset_labels::made_true, limits);
    EXPECT_EQ(split.mailbox, stepped.mailbox) << "a first read of " << first_read << " bytes: "
                                               << difference(split.mailbox, stepped.mailbox);
    EXPECT_EQ(split.mailbox, whole.mailbox) << "a first read of " << first_read << " bytes: "
                                             << difference(split.mailbox, whole.mailbox);
    EXPECT_EQ(split.count, stepped.count) << "a first read of " << first_read << " bytes";
  }
}

// What a run is, walked along the index that either kernel builds.
TEST(plain_run, measures_the_lines_the_machine_would_copy_unchanged) {
  const std::string long_plain = repeat("abcdefghij", 7) + "\r\n";  // longer than a 64-byte block
  const struct {
    const char* name;
    std::string bytes;
    std::size_t size;
    std::size_t multipart_size;  // in a multipart body
  } cases[] = {
      {"nothing", "", 0, 0},
      {"a line without its line end", "abc", 0, 0},
      {"a line and the start of the next", "abc\r\nde", 5, 5},
      {"a bare LF ends the run before its line", "a\r\nb\n", 3, 3},
      {"a bare LF after CR LF", "a\r\n\n", 3, 3},
      {"a first line with a bare LF", "abc\nd\r\n", 0, 0},
      {"a From line first", "From x\r\n", 0, 0},
      {"a quoted From line first", ">>From x\r\n", 0, 0},
      {"a line to be quoted", "a\r\n>From b\r\n", 3, 3},
      {"'F' and '>' lines that are not quoted", "F\r\n>b\r\n>>Fro\r\nFrom\r\nFrom:\r\n", 27, 27},
      {"a line that may be the separator", "a\r\n\r\n-\r\n", 3, 3},
      {"a '-' line after one that is not blank", "a\r\n-\r\nb\r\n", 9, 9},
      {"a '-' line first", "-\r\nb\r\n", 6, 6},
      {"a From line after a blank one", "a\r\n\r\nFrom x\r\n", 3, 3},
      {"blank lines inside the run", "a\r\n\r\n\r\nb\r\n", 10, 10},
      {"blank lines at the end are left out", "a\r\n\r\n\r\n", 3, 3},
      {"a blank line alone", "\r\n", 0, 0},
      {"CR CR LF is not blank", "a\r\n\r\r\n", 6, 6},
      {"'F' and '>' inside a line", "aFrom >x\r\n", 10, 10},
      {"a line that ends before it shows whether it is quoted", "a\r\n>>Fro", 3, 3},
      {"long lines", long_plain + long_plain + ">From x\r\n", 2 * long_plain.size(), 2 * long_plain.size()},
      {"long lines, '>' and 'F' lines, a quoted one", long_plain + ">x\r\n" + long_plain + "Fx\r\n>From\r\n" +
       long_plain + ">From x\r\n", 3 * long_plain.size() + 15, 3 * long_plain.size() + 15},
      {"long lines, then a bare LF", long_plain + long_plain + "x\n", 2 * long_plain.size(), 2 * long_plain.size()},
      {"long lines, then a blank line and the separator",
       long_plain + long_plain + "\r\n" + std::string(separator_text) + "\r\n", 2 * long_plain.size(), 2 * long_plain.size()},
      // In a multipart body a line that begins with "--" may be a delimiter line.
      {"a '--' line", "a\r\n--b\r\nc\r\n", 11, 3},
      {"a '--' line first", "--b\r\nc\r\n", 8, 0},
      {"a '-' line and one that ends after its '-'", "a\r\n-b\r\n-", 7, 7},
      {"long lines, then a '--' line", long_plain + long_plain + "--x\r\n", 2 * long_plain.size() + 5, 2 * long_plain.size()},
  };
  for (const auto& c : cases) {
    for (const index_kernel kernel : testing::both_kernels) {
      EXPECT_EQ(plain_run_size(testing::indexed_text(c.bytes, kernel).view()), c.size) << c.name;
      EXPECT_EQ(plain_run_size_in_multipart(testing::indexed_text(c.bytes, kernel).view()), c.multipart_size) << c.name;
    }
  }
}

// Both kernels index text made of the bytes that matter alike, at many
// lengths and alignments, and what a view finds in the index is what its
// bytes hold.
TEST(line_index, kernels_index_alike_and_views_find_what_the_bytes_hold) {
  static constexpr std::string_view pieces[] = {"\r\n", "\r\n", "\r\n",   "plain text", "a",      "F",
                                                ">",    "-",    "\n",     "\r",         "\r\n\r\n", "From ",
                                                ">From ", "From", "twenty bytes of text", "\x82\xa0", "\x80"};
  std::string text;
  for (const std::size_t pick : random_sizes(7, 50000, std::size(pieces))) text += pieces[pick - 1];
  for (std::size_t start = 0; start + 300 < text.size(); start += 97) {
    for (std::size_t size = 0; size <= 300; size += 7) {
      const std::string_view bytes = std::string_view(text).substr(start, size);
      const testing::indexed_text vector(bytes, index_kernel::vector);
      const testing::indexed_text portable(bytes, index_kernel::portable);
      ASSERT_TRUE(vector.index().same_as(portable.index())) << hex(bytes);
      ASSERT_EQ(plain_run_size(vector.view()), plain_run_size(portable.view())) << hex(bytes);
      // A view that starts and ends inside the bytes sees only its part.
      const std::size_t part_from = size / 3, part_to = size - size / 4;
      const indexed_view part(vector.view().data(), vector.index(), part_from, part_to);
      const std::string_view part_bytes = bytes.substr(part_from, part_to - part_from);
      for (std::size_t at = 0; at <= part_bytes.size(); at += 5) {
        // Every line feed from `at` on, in order, then the end.
        auto line_feeds = part.line_feeds(at);
        for (std::size_t lf = part_bytes.find('\n', at);; lf = part_bytes.find('\n', lf + 1)) {
          const std::size_t want = lf == std::string_view::npos ? part_bytes.size() : lf;
          ASSERT_EQ(line_feeds.next(), want) << hex(bytes) << " from " << at;
          if (want == part_bytes.size()) break;
        }
        ASSERT_EQ(line_feeds.next(), part_bytes.size()) << hex(bytes) << " from " << at;
        for (std::size_t end = at; end <= part_bytes.size(); end += 11) {
          const std::string_view range = part_bytes.substr(at, end - at);
          const bool eight_bit = std::any_of(range.begin(), range.end(), [](char c) { return (c & 0x80) != 0; });
          ASSERT_EQ(part.has_8bit(at, end), eight_bit) << hex(bytes) << " from " << at << " to " << end;
        }
      }
    }
  }
}

// The index of a whole read: line feeds in every place of a 64-byte block and
// at both ends of the read.
TEST(line_index, indexes_a_whole_read) {
  std::string text(read_buffer_size, 'x');
  for (std::size_t at = 0; at < text.size(); at += 61) text[at] = '\n';
  text.back() = '\n';
  text[text.size() - 2] = '\x81';
  for (const index_kernel kernel : testing::both_kernels) {
    const testing::indexed_text read(text, kernel);
    const indexed_view view = read.view();
    std::size_t count = 0;
    auto line_feeds = view.line_feeds();
    for (std::size_t at = line_feeds.next(); at < view.size(); at = line_feeds.next()) {
      ASSERT_EQ(text[at], '\n') << at;
      ++count;
    }
    EXPECT_EQ(count, static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n')));
    EXPECT_TRUE(view.has_8bit(text.size() - 2, text.size()));
    EXPECT_FALSE(view.has_8bit(0, text.size() - 2));
  }
}

}  // namespace
}  // namespace cabinet2mbox
