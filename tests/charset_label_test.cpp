// Tests of the charset label: which headers declare a charset that Shift_JIS text is shown wrong under, and the header written with a true one.
#include "collected_header.h"
#include "conversion/header_hold.h"
#include "conversion_support.h"
#include "mail_header/charset_label.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace cabinet2mbox {
namespace {

using testing::difference;
using testing::with_crlf;

using testing::collected_header;

// The label of a header as the program reads it: the fields' places found
// as its lines (CR LF each, all of them field or continuation lines) are
// held, then read. The hold is as large as the header.
text_label read_label(std::string_view header) {
  header_hold hold(header.size());
  for (std::size_t at = 0; at < header.size();) {
    const std::size_t lf = header.find('\n', at);
    EXPECT_NE(lf, std::string_view::npos);
    if (lf == std::string_view::npos) break;
    EXPECT_EQ(hold.take(whole_line(header.data() + at, header.data() + lf)), header_hold::verdict::held) << header;
    at = lf + 1;
  }
  EXPECT_EQ(hold.held(), header);
  return label_of(header, hold.label_fields_held());
}

std::string relabelled(std::string_view header, bool body_8bit) {
  collected_header out;
  write_true_label(header, read_label(header), body_8bit, out);
  return out.text;
}

// A Shift_JIS Subject, "件名", raw in the header: 8-bit text of the header.
constexpr std::string_view raw_subject = "Subject: \x8c\x8f\x96\xbc\n";

// Which labels are false for Shift_JIS text, and which encodings are encoded.
TEST(read_label, tells_a_false_label_from_a_true_one) {
  const struct {
    const char* header;  // LF for CR LF
    bool seven_bit;
  } cases[] = {
      {"From: a@example.jp\nSubject: x\n", true},  // no Content-Type at all
      {"Content-Type: text/plain\n", true},
      {"Content-Type: text/plain; format=flowed\n", true},
      {"Content-Type: text/plain; charset=us-ascii\n", true},
      {"Content-Type: text/plain; charset=\"US-ASCII\"\n", true},
      {"Content-Type: text/plain; charset=ISO-2022-JP\n", true},
      {"Content-Type: text/plain; charset=\"iso-2022-jp\"\n", true},
      {"Content-Type: text/plain; charset=iso-2022-jp-2\n", true},
      {"Content-Type: text/plain; charset=\"ISO-2022-JP-2\"\n", true},
      {"Content-Type: text/html; charset=iso-2022-jp\n", true},
      {"Content-Type: TEXT/PLAIN; CHARSET=ISO-2022-JP\n", true},
      {"content-type: Text/Plain; Charset=Iso-2022-Jp\n", true},
      {"Content-Type : text/plain; charset=iso-2022-jp\n", true},  // spaces before the ':'
      {"Content-Type: text/plain; charset = iso-2022-jp\n", true},
      {"Content-Type: text/plain; charset=\"\"\n", true},
      {"Content-Type: text\n", true},  // no subtype: still text
      {"Content-Type:\n", true},       // no type: text/plain in us-ascii
      {"Content-Type: text/plain; xcharset=shift_jis\n", true},
      {"Content-Type: text/plain; name=\"a; charset=shift_jis\"\n", true},  // inside a quoted value
      {"Content-Type: text/plain (charset=shift_jis)\n", true},               // inside a comment
      // Folded over lines, the charset on a continuation line.
      {"Content-Type: text/plain;\n\tcharset=\"iso-2022-jp\"\n", true},
      {"Content-Type: text/plain;\n charset=shift_jis\n", false},
      {"Content-Type:\n text/plain;\n  charset=\n  iso-2022-jp\n", true},
      // Shift_JIS under any of its names, and other 8-bit charsets.
      {"Content-Type: text/plain; charset=Shift_JIS\n", false},
      {"Content-Type: text/plain; charset=\"shift_jis\"\n", false},
      {"Content-Type: text/plain; charset=shift-jis\n", false},
      {"Content-Type: text/plain; charset=sjis\n", false},
      {"Content-Type: text/plain; charset=x-sjis\n", false},
      {"Content-Type: text/plain; charset=windows-31j\n", false},
      {"Content-Type: text/plain; charset=CP932\n", false},
      {"Content-Type: text/plain; charset=MS_Kanji\n", false},
      {"Content-Type: text/plain; charset=csShiftJIS\n", false},
      {"Content-Type: text/plain; charset=EUC-JP\n", false},
      {"Content-Type: text/plain; charset=utf-8\n", false},
      {"Content-Type: text/plain; charset=iso-8859-1\n", false},
      {"Content-Type: text/plain; charset=iso-2022\n", false},  // no such charset, and not of the iso-2022-* family
      // A quoted charset open over a fold: its CR is no '-' of iso-2022-*.
      {"Content-Type: text/plain; charset=\"iso-2022\n\t\n", false},
      // The first charset counts.
      {"Content-Type: text/plain; charset=shift_jis; charset=iso-2022-jp\n", false},
      {"Content-Type: text/plain; charset=iso-2022-jp; charset=shift_jis\n", true},
      // RFC 2231's charset*=: the charset before its language.
      {"Content-Type: text/plain; charset*=us-ascii''\n", true},
      {"Content-Type: text/plain; CHARSET*=\"iso-2022-jp'ja'\"\n", true},
      {"Content-Type: text/plain; charset*=shift_jis'ja'\n", false},
      {"Content-Type: text/plain; charset*=shift_jis; charset=us-ascii\n", false},
      {"Content-Type: text/plain; charset*0*=shift_jis''\n", true},  // a continued value is not read
      // Types other than text/*: their labels stay.
      {"Content-Type: multipart/mixed; boundary=\"b1\"\n", false},
      {"Content-Type: multipart/alternative; charset=iso-2022-jp; boundary=b2\n", false},
      {"Content-Type: message/rfc822\n", false},
      {"Content-Type: application/octet-stream\n", false},
      {"Content-Type: textual/plain\n", false},
      // Only the first Content-Type counts.
      {"Content-Type: text/plain; charset=shift_jis\nContent-Type: text/plain; charset=iso-2022-jp\n", false},
      {"Content-Type: text/plain; charset=iso-2022-jp\nContent-Type: text/plain; charset=shift_jis\n", true},
      {"Content-Type: multipart/mixed; boundary=b\ncontent-type: text/plain\n", false},
      // A field whose name only starts or ends like it, and a line that only looks like a continuation of it.
      {"X-Content-Type: text/plain; charset=shift_jis\n", true},
      {"Content-Typed: text/plain; charset=shift_jis\n", true},
      {"Subject: x\n Content-Type: text/plain; charset=shift_jis\n", true},
      // A Shift_JIS character whose second byte is '\' ends neither a quoted string nor a comment early.
      {"Content-Type: text/plain; name=\"\x95\\\"; charset=shift_jis\n", false},
      {"Content-Type: text/plain (\x95\\) ; charset=shift_jis\n", false},
      {"Content-Type: text/plain; name=\x95\\; charset=shift_jis\n", false},
  };
  for (const auto& c : cases) {
    const std::string header = with_crlf(c.header);
    EXPECT_EQ(read_label(header).seven_bit, c.seven_bit) << c.header;
  }
}

// The common "text/plain; charset=TOKEN" is read at once; every value,
// common or not, must give the label that the full reading gives. Values
// are built from pieces near the common layout and from the common layout
// with one piece changed.
TEST(read_label, reads_the_common_content_type_as_it_reads_every_form) {
  static constexpr std::string_view pieces[] = {
      "text", "TEXT", "Text/Plain", "/", "plain", "html", ";", "; ", " ", "\t", "\r\n ", "charset", "CharSet", "=",
      "charset=", "iso-2022-jp", "ISO-2022-JP", "us-ascii", "shift_jis", "\"", "(", ")", "(c)", "\\", "x", "\x95\x5c",
      "\x81", "\x80", "\x7f", "\x1d", "\x0f"};
  const auto same = [](std::string_view value) {
    const std::string header = "Content-Type:" + std::string(value) + "\r\n";
    label_fields fields;
    fields.content_type = {0, header.size(), 13};
    const text_label fast = label_of(header, fields), full = label_of_in_full(header, fields);
    return fast.seven_bit == full.seven_bit && fast.has_type == full.has_type && fast.has_charset == full.has_charset &&
           fast.charset_begin == full.charset_begin && fast.charset_end == full.charset_end;
  };
  const std::vector<std::size_t> picks = testing::random_sizes(7, 200000, std::size(pieces));
  std::size_t next = 0;
  for (int round = 0; round < 20000; ++round) {
    std::string value;
    const std::size_t count = 1 + picks[next++ % picks.size()] % 10;
    for (std::size_t i = 0; i < count; ++i) value += pieces[picks[next++ % picks.size()] - 1];
    ASSERT_TRUE(same(value)) << testing::hex(value);
  }
  const std::vector<std::string> common = {" ", "text", "/", "plain", ";", " ", "charset", "=", "iso-2022-jp", " "};
  for (std::size_t changed = 0; changed < common.size(); ++changed) {
    for (const std::string_view piece : pieces) {
      std::string value;
      for (std::size_t i = 0; i < common.size(); ++i) value += i == changed ? std::string(piece) : common[i];
      ASSERT_TRUE(same(value)) << testing::hex(value);
      value.erase(value.find(piece), piece.size());  // and with the piece left out
      ASSERT_TRUE(same(value)) << testing::hex(value);
    }
  }
}

TEST(read_label, reads_the_transfer_encoding_and_mime_version) {
  const struct {
    const char* header;
    transfer_encoding encoding;
    bool encoded;
  } cases[] = {
      {"Subject: x\n", transfer_encoding::none, false},
      {"Content-Transfer-Encoding: 7bit\n", transfer_encoding::seven_bit, false},
      {"content-transfer-encoding: 7BIT\n", transfer_encoding::seven_bit, false},
      {"Content-Transfer-Encoding:\n", transfer_encoding::seven_bit, false},
      {"Content-Transfer-Encoding: 8bit\n", transfer_encoding::eight_bit, false},
      {"Content-Transfer-Encoding: binary\n", transfer_encoding::binary, false},
      {"Content-Transfer-Encoding: quoted-printable\n", transfer_encoding::quoted_printable, true},
      {"Content-Transfer-Encoding: Quoted-Printable (as sent)\n", transfer_encoding::quoted_printable, true},
      {"Content-Transfer-Encoding:\n\tBASE64\n", transfer_encoding::base64, true},
      {"Content-Transfer-Encoding: x-uuencode\n", transfer_encoding::other, false},
      {"Content-Transfer-Encoding: base64\nContent-Transfer-Encoding: 7bit\n", transfer_encoding::base64, true},
  };
  for (const auto& c : cases) {
    const text_label label = read_label(with_crlf(c.header));
    EXPECT_EQ(label.encoding, c.encoding) << c.header;
    EXPECT_EQ(label.encoded, c.encoded) << c.header;
  }
  EXPECT_TRUE(read_label(with_crlf("mime-version: 1.0\n")).fields.mime_version);
  EXPECT_FALSE(read_label(with_crlf("X-MIME-Version: 1.0\nSubject: MIME-Version: 1.0\n")).fields.mime_version);
}

// Where the fields lie: all their lines, the last CR LF included.
TEST(read_label, places_the_first_fields_on_all_their_lines) {
  const std::string header = with_crlf(
      "Subject: x\nContent-Type: text/plain;\n\tcharset=iso-2022-jp\nX-A: 1\n"
      "Content-Transfer-Encoding:\n 7bit\nContent-Type: text/html\n");
  const text_label label = read_label(header);
  EXPECT_EQ(header.substr(label.fields.content_type.begin, label.fields.content_type.end - label.fields.content_type.begin),
            "Content-Type: text/plain;\r\n\tcharset=iso-2022-jp\r\n");
  EXPECT_EQ(header.substr(label.charset_begin, label.charset_end - label.charset_begin), "iso-2022-jp");
  const field_place& encoding = label.fields.transfer_encoding;
  EXPECT_EQ(header.substr(encoding.begin, encoding.end - encoding.begin), "Content-Transfer-Encoding:\r\n 7bit\r\n");
}

// The header written with a true label: every case of its Content-Type and
// Content-Transfer-Encoding, byte for byte.
TEST(write_true_label, writes_a_true_label_and_keeps_the_original) {
  const struct {
    const char* header;  // LF for CR LF
    bool body_8bit;
    const char* written;
  } cases[] = {
      // No Content-Type: the MIME fields go last.
      {"From: a@example.jp\nSubject: \x8c\x8f\x96\xbc\n", false,
       "From: a@example.jp\nSubject: \x8c\x8f\x96\xbc\n"
       "MIME-Version: 1.0\nContent-Type: text/plain; charset=Shift_JIS\nContent-Transfer-Encoding: 8bit\n"},
      {"Mime-Version: 1.0\nSubject: x\n", true,
       "Mime-Version: 1.0\nSubject: x\nContent-Type: text/plain; charset=Shift_JIS\nContent-Transfer-Encoding: 8bit\n"},
      {"Content-Transfer-Encoding: 7bit\nSubject: x\n", true,
       "X-Original-Content-Transfer-Encoding: 7bit\nSubject: x\n"
       "MIME-Version: 1.0\nContent-Type: text/plain; charset=Shift_JIS\nContent-Transfer-Encoding: 8bit\n"},
      {"Content-Transfer-Encoding: 8bit\nSubject: x\n", true,
       "Content-Transfer-Encoding: 8bit\nSubject: x\nMIME-Version: 1.0\nContent-Type: text/plain; charset=Shift_JIS\n"},
      {"Content-Transfer-Encoding: quoted-printable\n", true,
       "X-Original-Content-Transfer-Encoding: quoted-printable\n"
       "MIME-Version: 1.0\nContent-Type: text/plain; charset=Shift_JIS\nContent-Transfer-Encoding: 8bit\n"},
      {"", true, "MIME-Version: 1.0\nContent-Type: text/plain; charset=Shift_JIS\nContent-Transfer-Encoding: 8bit\n"},
      // text/plain without a charset: one appended; no CTE: one after the original.
      {"MIME-Version: 1.0\nContent-Type: text/plain\nSubject: x\n", true,
       "MIME-Version: 1.0\nContent-Type: text/plain; charset=Shift_JIS\nX-Original-Content-Type: text/plain\n"
       "Content-Transfer-Encoding: 8bit\nSubject: x\n"},
      {"Content-Type: text/plain (plain); format=flowed\n", false,
       "Content-Type: text/plain (plain); format=flowed; charset=Shift_JIS\n"
       "X-Original-Content-Type: text/plain (plain); format=flowed\nContent-Transfer-Encoding: 8bit\n"},
      {"Content-Type:text/plain\n", true,
       "Content-Type:text/plain; charset=Shift_JIS\nX-Original-Content-Type:text/plain\nContent-Transfer-Encoding: 8bit\n"},
      // The charset replaced, quoted or not, the parameters after it kept.
      {"Content-Type: text/plain; charset=us-ascii\nContent-Transfer-Encoding: 7bit\n", true,
       "Content-Type: text/plain; charset=Shift_JIS\nX-Original-Content-Type: text/plain; charset=us-ascii\n"
       "Content-Transfer-Encoding: 8bit\nX-Original-Content-Transfer-Encoding: 7bit\n"},
      {"Content-Type: text/plain; charset=\"ISO-2022-JP\"; format=flowed\nX-A: 1\nContent-Transfer-Encoding: 7bit\n"
       "Subject: x\n",
       true,
       "Content-Type: text/plain; charset=Shift_JIS; format=flowed\n"
       "X-Original-Content-Type: text/plain; charset=\"ISO-2022-JP\"; format=flowed\nX-A: 1\n"
       "Content-Transfer-Encoding: 8bit\nX-Original-Content-Transfer-Encoding: 7bit\nSubject: x\n"},
      {"Content-Type: text/plain; charset=; format=flowed\n", true,
       "Content-Type: text/plain; charset=Shift_JIS; format=flowed\n"
       "X-Original-Content-Type: text/plain; charset=; format=flowed\nContent-Transfer-Encoding: 8bit\n"},
      {"Content-Type: text/plain; charset=\"\"\n", true,
       "Content-Type: text/plain; charset=Shift_JIS\nX-Original-Content-Type: text/plain; charset=\"\"\n"
       "Content-Transfer-Encoding: 8bit\n"},
      {"Content-Type: text/plain; charset=iso-2022-jp-2\n", true,
       "Content-Type: text/plain; charset=Shift_JIS\nX-Original-Content-Type: text/plain; charset=iso-2022-jp-2\n"
       "Content-Transfer-Encoding: 8bit\n"},
      // Folded: the new field folded as the original, the charset on its continuation line.
      {"Content-Type: text/plain;\n\tcharset=\"iso-2022-jp\"\nSubject: x\n", true,
       "Content-Type: text/plain;\n\tcharset=Shift_JIS\nX-Original-Content-Type: text/plain;\n\tcharset=\"iso-2022-jp\"\n"
       "Content-Transfer-Encoding: 8bit\nSubject: x\n"},
      {"Content-Type: text/plain;\n format=flowed\n", true,
       "Content-Type: text/plain;\n format=flowed; charset=Shift_JIS\nX-Original-Content-Type: text/plain;\n format=flowed\n"
       "Content-Transfer-Encoding: 8bit\n"},
      {"Content-Transfer-Encoding:\n 7bit\nContent-Type: text/plain\n", true,
       "Content-Transfer-Encoding: 8bit\nX-Original-Content-Transfer-Encoding:\n 7bit\n"
       "Content-Type: text/plain; charset=Shift_JIS\nX-Original-Content-Type: text/plain\n"},
      // Names in any case: the new fields in their usual case, the originals' names kept behind the prefix.
      {"content-type: TEXT/PLAIN; CHARSET=ISO-2022-JP\ncontent-transfer-encoding: 7BIT\n", true,
       "Content-Type: TEXT/PLAIN; CHARSET=Shift_JIS\nX-Original-content-type: TEXT/PLAIN; CHARSET=ISO-2022-JP\n"
       "Content-Transfer-Encoding: 8bit\nX-Original-content-transfer-encoding: 7BIT\n"},
      // Quoted-printable and base64: 8bit over an 8-bit body, kept over a 7-bit one.
      {"Content-Type: text/plain; charset=iso-2022-jp\nContent-Transfer-Encoding: quoted-printable\n", true,
       "Content-Type: text/plain; charset=Shift_JIS\nX-Original-Content-Type: text/plain; charset=iso-2022-jp\n"
       "Content-Transfer-Encoding: 8bit\nX-Original-Content-Transfer-Encoding: quoted-printable\n"},
      {"Content-Type: text/plain; charset=iso-2022-jp\nContent-Transfer-Encoding: quoted-printable\n", false,
       "Content-Type: text/plain; charset=Shift_JIS\nX-Original-Content-Type: text/plain; charset=iso-2022-jp\n"
       "Content-Transfer-Encoding: quoted-printable\n"},
      {"Content-Type: text/plain; charset=iso-2022-jp\nContent-Transfer-Encoding: Base64\n", true,
       "Content-Type: text/plain; charset=Shift_JIS\nX-Original-Content-Type: text/plain; charset=iso-2022-jp\n"
       "Content-Transfer-Encoding: 8bit\nX-Original-Content-Transfer-Encoding: Base64\n"},
      {"Content-Type: text/plain; charset=iso-2022-jp\nContent-Transfer-Encoding: Base64\n", false,
       "Content-Type: text/plain; charset=Shift_JIS\nX-Original-Content-Type: text/plain; charset=iso-2022-jp\n"
       "Content-Transfer-Encoding: Base64\n"},
      // 8bit and binary stay.
      {"Content-Type: text/plain; charset=iso-2022-jp\nContent-Transfer-Encoding: 8bit\n", true,
       "Content-Type: text/plain; charset=Shift_JIS\nX-Original-Content-Type: text/plain; charset=iso-2022-jp\n"
       "Content-Transfer-Encoding: 8bit\n"},
      {"Content-Transfer-Encoding: binary\nContent-Type: text/plain\n", true,
       "Content-Transfer-Encoding: binary\nContent-Type: text/plain; charset=Shift_JIS\nX-Original-Content-Type: text/plain\n"},
      // Only the first Content-Type and CTE change; later ones are copied.
      {"Content-Type: text/plain; charset=iso-2022-jp\nContent-Transfer-Encoding: 7bit\n"
       "Content-Type: text/plain; charset=iso-2022-jp\nContent-Transfer-Encoding: 7bit\n",
       true,
       "Content-Type: text/plain; charset=Shift_JIS\nX-Original-Content-Type: text/plain; charset=iso-2022-jp\n"
       "Content-Transfer-Encoding: 8bit\nX-Original-Content-Transfer-Encoding: 7bit\n"
       "Content-Type: text/plain; charset=iso-2022-jp\nContent-Transfer-Encoding: 7bit\n"},
      // A value that ends with ';' has its parameter's ';' already.
      {"Content-Type: text/plain;\n", true,
       "Content-Type: text/plain; charset=Shift_JIS\nX-Original-Content-Type: text/plain;\nContent-Transfer-Encoding: 8bit\n"},
      {"Content-Type: text/plain; \t\n", true,
       "Content-Type: text/plain; \tcharset=Shift_JIS\nX-Original-Content-Type: text/plain; \t\nContent-Transfer-Encoding: 8bit\n"},
      {"Content-Type: text/plain; format=flowed;\n", true,
       "Content-Type: text/plain; format=flowed; charset=Shift_JIS\nX-Original-Content-Type: text/plain; format=flowed;\n"
       "Content-Transfer-Encoding: 8bit\n"},
      // charset*= is replaced whole, the parameters after it kept.
      {"Content-Type: text/plain; charset*=us-ascii'en'; format=flowed\n", true,
       "Content-Type: text/plain; charset=Shift_JIS; format=flowed\n"
       "X-Original-Content-Type: text/plain; charset*=us-ascii'en'; format=flowed\nContent-Transfer-Encoding: 8bit\n"},
      {"Content-Type: text/plain;\n charset*=\"iso-2022-jp''\"\n", true,
       "Content-Type: text/plain;\n charset=Shift_JIS\nX-Original-Content-Type: text/plain;\n charset*=\"iso-2022-jp''\"\n"
       "Content-Transfer-Encoding: 8bit\n"},
      // A value with no type to read.
      {"Content-Type: (none)\n", true,
       "Content-Type: text/plain; charset=Shift_JIS\nX-Original-Content-Type: (none)\nContent-Transfer-Encoding: 8bit\n"},
      // A Shift_JIS character whose second byte is '\' keeps the charset after it in reach.
      {"Content-Type: text/plain; name=\"\x95\\\"; charset=iso-2022-jp\n", true,
       "Content-Type: text/plain; name=\"\x95\\\"; charset=Shift_JIS\n"
       "X-Original-Content-Type: text/plain; name=\"\x95\\\"; charset=iso-2022-jp\nContent-Transfer-Encoding: 8bit\n"},
  };
  for (const auto& c : cases) {
    const std::string header = with_crlf(c.header);
    const std::string want = with_crlf(c.written);
    const std::string got = relabelled(header, c.body_8bit);
    EXPECT_EQ(got, want) << c.header << "\n" << difference(got, want);
  }
}

// A body part's header gets no MIME-Version; a multipart message's header
// gets only its charset, the rest of it as it is.
TEST(write_true_label, labels_a_body_part_and_a_multipart_header) {
  const std::string part = with_crlf("Content-Transfer-Encoding: 7bit\n");
  collected_header part_out;
  write_true_label(part, read_label(part), true, part_out, label_scope::body_part);
  EXPECT_EQ(part_out.text, with_crlf("X-Original-Content-Transfer-Encoding: 7bit\nContent-Type: text/plain; charset=Shift_JIS\n"
                                     "Content-Transfer-Encoding: 8bit\n"));
  const struct {
    const char* header;
    const char* written;
  } cases[] = {
      {"Subject: \x8c\x8f\nContent-Type: multipart/mixed; boundary=b\nContent-Transfer-Encoding: 7bit\n",
       "Subject: \x8c\x8f\nContent-Type: multipart/mixed; boundary=b; charset=Shift_JIS\n"
       "X-Original-Content-Type: multipart/mixed; boundary=b\nContent-Transfer-Encoding: 7bit\n"},
      {"Content-Type: multipart/mixed;\n boundary=b;\nX: y\n",
       "Content-Type: multipart/mixed;\n boundary=b; charset=Shift_JIS\nX-Original-Content-Type: multipart/mixed;\n boundary=b;\nX: y\n"},
  };
  for (const auto& c : cases) {
    const std::string header = with_crlf(c.header);
    collected_header out;
    write_true_charset(header, read_label(header), out);
    EXPECT_EQ(out.text, with_crlf(c.written)) << c.header;
  }
}

// Which Content-Types open a multipart body, and its boundary as the delimiter lines carry it.
TEST(multipart_of, reads_the_type_and_the_boundary) {
  const struct {
    std::string header;
    bool multipart;
    bool digest;
    std::string boundary;
  } cases[] = {
      {"Content-Type: multipart/mixed; boundary=b1\n", true, false, "b1"},
      {"Content-Type:\n Multipart/Alternative;\n\tBOUNDARY=\"=_a b:c\"\n", true, false, "=_a b:c"},
      {"Content-Type: multipart/digest; boundary=\"a\\\"b\"\n", true, true, "a\"b"},
      {"Content-Type: multipart/mixed; name=\"boundary=x\"; boundary=y\n", true, false, "y"},
      {"Content-Type: multipart/mixed; boundary=" + std::string(70, 'b') + "\n", true, false, std::string(70, 'b')},
      {"Content-Type: multipart/mixed; boundary=" + std::string(71, 'b') + "\n", false, false, ""},
      {"Content-Type: multipart/mixed; boundary=\"\"\n", false, false, ""},
      {"Content-Type: multipart/mixed\n", false, false, ""},
      {"Content-Type: (c) multipart/mixed; boundary=b\n", true, false, "b"},
      {"Content-Type: (a (nested) comment)\n\t(and one more) Multipart/Mixed; boundary=b\n", true, false, "b"},
      {"Content-Type: multipart; boundary=b\n", false, false, ""},
      {"Content-Type: text/plain; boundary=b\n", false, false, ""},
      {"Subject: x\n", false, false, ""},
  };
  for (const auto& c : cases) {
    const std::string header = with_crlf(c.header);
    header_hold hold(header.size());
    for (std::size_t at = 0; at < header.size();) {
      const std::size_t lf = header.find('\n', at);
      hold.take(whole_line(header.data() + at, header.data() + lf));
      at = lf + 1;
    }
    const field_place& place = hold.label_fields_held().content_type;
    const multipart_type type = multipart_of(header, place);
    EXPECT_EQ(type.multipart, c.multipart) << c.header;
    EXPECT_EQ(type.digest, c.digest) << c.header;
    EXPECT_EQ(type.boundary_text(), c.boundary) << c.header;
    if (type.multipart) {
      EXPECT_TRUE(may_be_multipart(header, place)) << c.header;
    }
  }
  const std::string text = with_crlf("Content-Type:\n text/plain\n");
  EXPECT_FALSE(may_be_multipart(text, {0, text.size(), 13}));
  EXPECT_FALSE(may_be_multipart(text, {}));
}

// The fields around the label, raw Shift_JIS and folded ones among them, are copied byte for byte.
TEST(write_true_label, copies_every_other_line_as_it_is) {
  const std::string header = with_crlf(std::string("Return-Path: <a@example.jp>\nReceived: from x\n\tby y; Sat, 5 Apr 2003\n") +
                                       std::string(raw_subject) +
                                       "From: \x8e\x52\x93\x63 <a@example.jp>\nMIME-Version: 1.0\n"
                                       "Content-Type: text/plain; charset=ISO-2022-JP\nX-Mailer: \x83\x5c\x83\x74\x83\x67\n");
  const std::string want = with_crlf(std::string("Return-Path: <a@example.jp>\nReceived: from x\n\tby y; Sat, 5 Apr 2003\n") +
                                     std::string(raw_subject) +
                                     "From: \x8e\x52\x93\x63 <a@example.jp>\nMIME-Version: 1.0\n"
                                     "Content-Type: text/plain; charset=Shift_JIS\n"
                                     "X-Original-Content-Type: text/plain; charset=ISO-2022-JP\n"
                                     "Content-Transfer-Encoding: 8bit\nX-Mailer: \x83\x5c\x83\x74\x83\x67\n");
  const std::string got = relabelled(header, true);
  EXPECT_EQ(got, want) << difference(got, want);
}

// A Content-Type as long as the hold, its charset at the far end: all of it
// written again around the new charset, nothing cut at any bound.
TEST(write_true_label, writes_a_field_as_long_as_the_hold) {
  std::string parameters;
  while (parameters.size() < 120 * 1024) parameters += ";\n x-p=\"\x95\\ aaaaaaaaaaaaaaaaaaaaaaaaaaa\"";
  const std::string header = with_crlf("Subject: x\nContent-Type: text/plain" + parameters + ";\n charset=iso-2022-jp\n");
  const std::string want = with_crlf("Subject: x\nContent-Type: text/plain" + parameters + ";\n charset=Shift_JIS\n" +
                                     "X-Original-Content-Type: text/plain" + parameters + ";\n charset=iso-2022-jp\n" +
                                     "Content-Transfer-Encoding: 8bit\n");
  const std::string got = relabelled(header, true);
  EXPECT_EQ(got, want) << difference(got, want);
}

}  // namespace
}  // namespace cabinet2mbox
