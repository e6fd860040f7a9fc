// Tests of the state machine and the conversion pass: small exports and the exact mailboxes they give.
#include "conversion/convert_export.h"
#include "conversion/mail_converter.h"
#include "conversion_support.h"
#include "scripted_io.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace cabinet2mbox {
namespace {

using testing::convert;
using testing::difference;
using testing::pass_result;
using testing::repeat;
using testing::with_crlf;
using testing::scripted_sink;
using testing::scripted_source;

const std::string marker = std::string(message_marker_text) + "\n";
const std::string sep = std::string(separator_text) + "\n";
const std::string from = std::string(from_line);
const std::string head = marker + "date\nsubject\n\n";  // marker, export header block, its blank line

struct conversion_case {
  const char* name;
  std::string input;
  std::string mailbox;
  std::int64_t count;
};

const std::vector<conversion_case>& cases() {
  const std::string x2047 = repeat("x", 2047);
  static const std::vector<conversion_case> table = {
      {"empty input", "", "", 0},
      {"no marker line", "text\n\nmore\n" + sep, "", 0},
      {"one message", "before\n" + head + "l1\nl2\nl3\n\n" + sep + "after\n", from + "l1\nl2\nl3\n\n", 1},
      {"two messages", head + "a\n\n" + sep + head + "b\n\n" + sep, from + "a\n\n" + from + "b\n\n", 2},
      {"separator without a blank line before it is a message line", head + "a\n" + sep + "b\n\n" + sep,
       from + "a\n" + sep + "b\n\n", 1},
      {"blank run before the separator", head + "a\n\n\n\n" + sep, from + "a\n\n\n\n", 1},
      {"blank lines inside the message", head + "a\n\nb\n\n\nc\n\n" + sep, from + "a\n\nb\n\n\nc\n\n", 1},
      {"input ends in the message: held blank lost, not counted", head + "a\n\n", from + "a\n", 0},
      {"input ends in the header block", head.substr(0, head.size() - 1), "", 0},
      {"marker among the message lines is copied", head + "a\n" + marker + "b\n\n" + sep,
       from + "a\n" + marker + "b\n\n", 1},
      {"marker inside the header block is skipped with it", marker + "h\n" + head + "a\n\n" + sep, from + "a\n\n", 1},
      {"marker with a trailing space", std::string(message_marker_text) + " \nh\n\na\n\n" + sep, "", 0},
      {"separators of 79 and 81 hyphens", head + "a\n\n" + repeat("-", 79) + "\n\n" + repeat("-", 81) + "\n\n" + sep,
       from + "a\n\n" + repeat("-", 79) + "\n\n" + repeat("-", 81) + "\n\n", 1},
      {"two blank lines after the header block", head + "\n" + sep, from + "\n", 1},
      {"separator right after the header block is a message line", head + sep + "a\n\n" + sep + head + "b\n\n" + sep,
       from + sep + "a\n\n" + from + "b\n\n", 2},
      {"NUL bytes are copied with the rest of the line", head + std::string("a\0b\nc\n\n", 7) + sep,
       from + std::string("a\0b\nc\n\n", 7), 1},
      {"lone CR stays in the line", head + "a\rb\n\n" + sep, from + "a\rb\n\n", 1},
      {"last line without line end", head + "a\nb", from + "a\nb", 0},
      {"0x1A ends the export", head + "a\n\n" + sep + head + "b\x1a\n\n" + sep, from + "a\n\n" + from + "b", 1},
      // Lines that a mailbox reader would take for a message boundary get one more '>'.
      {"From quoting",
       head + "From here\n>From there\n>>From x\nFrom\n>From\n From x\nFROM x\nFrom:x\n> From x\nFrom \n\nFrom y\n\n" +
           sep,
       from + ">From here\n>>From there\n>>>From x\nFrom\n>From\n From x\nFROM x\nFrom:x\n> From x\n>From \n\n>From y\n\n",
       1},
      {"From lines in the header block are not written", marker + "From x\n\na\n\n" + sep, from + "a\n\n", 1},
      // A line longer than the line buffer is one line, wherever it is cut.
      {"2047-byte line in the header block", marker + x2047 + "\nh\n\na\n\n" + sep, from + "a\n\n", 1},
      {"4094-byte line in the header block", marker + x2047 + x2047 + "\nh\n\na\n\n" + sep, from + "a\n\n", 1},
      {"2047-byte line before the separator", head + x2047 + "\n" + sep + "b\n\n" + sep,
       from + x2047 + "\n" + sep + "b\n\n", 1},
      {"2047-byte line closes a message", head + x2047 + "\n\n" + sep + head + "b\n\n" + sep,
       from + x2047 + "\n\n" + from + "b\n\n", 2},
      {"tail of a long line looks like a marker", head + "a\n\n" + sep + x2047 + marker + "h\n\nb\n\n" + sep,
       from + "a\n\n", 1},
      {"tail of a long line looks like a From line", head + x2047 + "From x\n\n" + sep,
       from + x2047 + "From x\n\n", 1},
      {"long line starting with From", head + "From " + x2047 + "\n\n" + sep, from + ">From " + x2047 + "\n\n", 1},
      {"From after more '>' than a piece holds",
       head + repeat(">", 2042) + "From a\n" + repeat(">", 2043) + "From b\n" + repeat(">", 2045) + "From c\n" +
           repeat(">", 5000) + "From d\n\n" + sep,
       from + repeat(">", 2043) + "From a\n" + repeat(">", 2044) + "From b\n" + repeat(">", 2046) + "From c\n" +
           repeat(">", 5001) + "From d\n\n",
       1},
      {"long runs of '>' that are not From lines",
       head + repeat(">", 3000) + "Fromage\n" + repeat(">", 4094) + "\n" + repeat(">", 2044) + "From\n\n" + sep,
       from + repeat(">", 3000) + "Fromage\n" + repeat(">", 4094) + "\n" + repeat(">", 2044) + "From\n\n", 1},
      {"input ends in a long run of '>'", head + repeat(">", 3000), from + repeat(">", 3000), 0},
      {"input ends in a long From line", head + ">From " + x2047, from + ">>From " + x2047, 0},
  };
  return table;
}

// Every case with CR LF and with bare LF line ends, read whole and in small
// pieces, gives the same mailbox.
TEST(convert_export, maps_exports_onto_mailboxes) {
  for (const auto& c : cases()) {
    const std::string want = with_crlf(c.mailbox);
    for (const bool crlf : {true, false}) {
      const std::string input = crlf ? with_crlf(c.input) : c.input;
      for (const std::size_t read_size : {std::size_t{0}, std::size_t{3}}) {
        const pass_result got = convert(input, {read_size});
        const char* const line_ends = crlf ? ", CR LF" : ", LF";
        EXPECT_EQ(got.mailbox, want) << c.name << line_ends << ", reads of " << read_size << ": "
                                     << difference(got.mailbox, want);
        EXPECT_EQ(got.count, c.count) << c.name;
        EXPECT_EQ(got.read_error + got.write_error + got.flush_error, 0) << c.name;
      }
    }
  }
}

// Runs of plain message lines are copied in one piece while they lie in the
// read buffer; read a byte at a time, every line goes through the machine on
// its own. Each line that ends a run, at every offset within the 16-byte
// blocks that the scan takes, must come out the same both ways.
TEST(convert_export, runs_of_plain_lines_end_where_the_machine_would_end_them) {
  const std::vector<std::string> enders = {
      "From x\r\n", ">From x\r\n", "F\r\n", ">\r\n", "-\r\n", "\r\n" + std::string(separator_text) + "\r\n",
      "\r\n\r\n", "\n", "bare\n", "\r\r\n", "x\rFrom\r\n", std::string("\0\r\n", 3)};
  const std::string open = with_crlf(head);
  for (const std::string& ender : enders) {
    for (std::size_t offset = 0; offset < 40; ++offset) {
      const std::string plain = repeat("p", offset) + "\r\n";
      const std::string input = open + "q\r\n" + plain + ender + "tail\r\n\r\n" + with_crlf(sep) + open + "z\r\n";
      const pass_result whole = convert(input, {0});
      const pass_result by_byte = convert(input, {1});
      EXPECT_EQ(whole.mailbox, by_byte.mailbox) << testing::hex(ender) << " after " << offset << " bytes: "
                                               << difference(whole.mailbox, by_byte.mailbox);
      EXPECT_EQ(whole.count, by_byte.count) << testing::hex(ender) << " after " << offset << " bytes";
    }
  }
}

TEST(mail_converter, walks_the_states_of_one_message) {
  scripted_sink sink;
  line_writer mailbox(sink);
  mail_converter machine(mailbox);
  const auto feed = [&](std::string_view text) {
    machine.step({text.data(), text.size(), true, false, false});
    return machine.state();
  };
  EXPECT_EQ(feed("x"), converter_state::seek_message);
  EXPECT_EQ(feed(message_marker_text), converter_state::skip_header);
  EXPECT_EQ(feed(message_marker_text), converter_state::skip_header);
  EXPECT_EQ(feed(""), converter_state::copy_body);
  EXPECT_EQ(feed(separator_text), converter_state::copy_body);
  EXPECT_EQ(feed(""), converter_state::held_blank);
  EXPECT_EQ(feed(""), converter_state::held_blank);
  EXPECT_EQ(feed("y"), converter_state::copy_body);
  EXPECT_EQ(feed(""), converter_state::held_blank);
  EXPECT_EQ(feed(separator_text), converter_state::seek_message);
  EXPECT_EQ(machine.message_count(), 1);
}

TEST(convert_export, stops_at_the_first_failed_write) {
  const std::string input = with_crlf(repeat(head + repeat("some message line\n", 400) + "\n" + sep, 10));
  scripted_source source(input);
  scripted_sink sink;
  sink.fail_at(5000, ENOSPC);
  line_reader reader(source);
  line_writer mailbox(sink);
  const conversion_result result = convert_export(reader, mailbox);
  EXPECT_EQ(result.write_error, ENOSPC);
  EXPECT_EQ(sink.written.size(), 5000u);
  EXPECT_LT(static_cast<std::size_t>(source.calls), input.size() / read_buffer_size);
}

TEST(convert_export, reports_a_failed_read) {
  const std::string input = with_crlf(head + "a\n\n" + sep + head + repeat("b\n", 5000));
  scripted_source source(input);
  source.fail_at(8192, EIO);
  scripted_sink sink;
  line_reader reader(source);
  line_writer mailbox(sink);
  const conversion_result result = convert_export(reader, mailbox);
  EXPECT_EQ(result.read_error, EIO);
  EXPECT_EQ(result.write_error, 0);
  EXPECT_EQ(result.message_count, 1);
}

}  // namespace
}  // namespace cabinet2mbox
