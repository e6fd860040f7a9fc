// Tests that the output does not depend on how reads and writes are split, and that every I/O failure is caught.
#include "conversion/convert_export.h"
#include "conversion/fixed_texts.h"
#include "conversion_support.h"
#include "scripted_io.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdint>
#include <string>
#include <vector>

namespace cabinet2mbox {
namespace {

using testing::convert;
using testing::convert_line_by_line;
using testing::difference;
using testing::hex;
using testing::pass_result;
using testing::repeat;
using testing::run_pass;
using testing::random_sizes;
using testing::scripted_sink;
using testing::scripted_source;

// Pieces of exports, Shift_JIS with CR LF.
const std::string crlf = "\r\n";
// Both lines are built from crlf, which must stay defined above them: globals of one source file
// are initialized in the order they are written, and an empty crlf would run the marker into
// whatever follows it.
const std::string marker = std::string(message_marker_text) + crlf;
const std::string separator = std::string(separator_text) + crlf;
// The From_ line of a message whose only sender is the export block's 差出人 (sender) line.
const std::string mailbox_from_line = "From a@example.jp Thu Jan  1 00:00:00 1970 +0000" + crlf;
// Four bytes, two double-byte characters, and no line end: callers add crlf themselves, or put
// more text on the same line.
const std::string kanji = "\x8a\xbf\x8e\x9a";                                            // 漢字
// The marker, one sender line, and the blank line that ends the export's own block, so whatever is
// appended next is the first byte of the message text. The sender gives the address that the
// mailbox's From_ line and a made From: line must show.
const std::string header = marker + "\x8d\xb7\x8f\x6f\x90\x6c: a@example.jp\r\n\r\n";  // 差出人: ...
// Starts with CR LF because a blank line stands before the separator. The body must therefore end
// its own last line: "a\r\n" gives the line, the blank line and then the separator, but "a"
// without a line end would leave no blank line.
const std::string message_end = crlf + separator;

// A body with NUL bytes must come in as a std::string built with its length, since a plain literal
// would end at the first NUL. The NUL case below passes 13 for its lines of 5, 3 and 5 bytes.
std::string message(std::string_view body) { return header + std::string(body) + message_end; }

// `text` and then a line of `fill` bytes whose CR LF begins at byte `cr_at`.
std::string line_ending_at(std::string text, std::size_t cr_at, char fill = 'a') {
  // `text` may be at most cr_at bytes long: the subtraction is unsigned, so a longer text would
  // wrap to a huge count and append would throw. The fill continues an unfinished last line, and
  // the result is cr_at + 2 bytes long. With cr_at = read_buffer_size - 1, a full first read ends
  // in CR and the LF opens the next one.
  text.append(cr_at - text.size(), fill);
  return text + crlf;
}

// `text` padded with a line so that the next byte is at `offset`.
std::string continue_at(std::string text, std::size_t offset) { return line_ending_at(std::move(text), offset - 2, 'p'); }

// A small export as the mail client writes it: its title line, messages with
// the mail's own header lines, Japanese and ASCII text, blank runs, text
// between messages, and a last message without its separator.
std::string small_export() {
  // The `[` is no bracket but 0x5B, the second byte of ー: in Shift_JIS a trail byte can have an
  // ASCII value, so text cannot be judged byte by byte.
  std::string out = "\x83\x81\x81[\x83\x8b \x8f\x91\x82\xab\x8f\x6f\x82\xb5\r\n\r\n";  // メール 書き出し
  // Has lines that begin with "From " and ">From ", which a mailbox has to quote, and ends in a
  // run of blank lines that belongs to the body, ahead of the one message_end adds.
  out += message(
      "From: taro@example.jp\r\nSubject: test\r\n\r\n" + kanji + "\x82\xc5\x82\xb7\x81\x42\r\n\r\n\r\n" +
      "From the desk of Taro\r\n>From an old mail\r\n\r\n\r\n\r\n");
  out += "\r\n----- text between messages -----\r\n\r\n";
  // Line ends that are not plain CR LF: a CR inside a line, an LF alone, and two CRs before an LF.
  // They must come out alike however the reads cut them.
  out += message("Subject: second\r\n\r\nline with a lone \r in it\r\nLF only line\nCR CR LF line\r\r\n");
  // No message_end here: the input stops inside a message. When copies of this export are joined,
  // as in big_export, the next title line follows straight on this unfinished message.
  out += marker + "date\r\n\r\nunfinished body\r\n\r\n";
  return out;
}

// An input with the name that failure messages show for it.
struct export_case {
  const char* name;
  std::string input;
};

// Inputs that put line ends, markers, separators and 0x1A where a read or a piece of a long line
// is cut. The offsets count from the start of the input and hold for reads of read_buffer_size
// bytes; the split patterns then move the cuts elsewhere.
std::vector<export_case> export_cases() {
  // Offset R - 1 is the last byte of the first full read and R the first byte of the second.
  // Continuing a marker at R - 5 thus leaves its first five bytes in one read and the rest in the
  // next; cutting a text to R bytes after a CR at R - 1 drops the LF and leaves a lone CR.
  constexpr std::size_t R = read_buffer_size;
  // The piece-cut cases count a piece as 2047 bytes. A line of 2046 bytes and CR LF has its CR as
  // byte 2047, the last of the piece, and its LF just behind the cut. After x2047, a marker or
  // separator text starts a new piece without starting a line, so it must not be taken for one.
  const std::string x2047 = std::string(2047, 'x');
  std::vector<export_case> cases = {
      {"empty input", ""},
      {"a single CR", "\r"},
      {"a marker and nothing else", marker},
      {"CR LF across the first refill, in a body", line_ending_at(header, R - 1) + "next\r\n" + message_end},
      {"CR LF across the second refill", line_ending_at(line_ending_at(header, R - 96), 2 * R - 1) + "next\r\n" + message_end},
      {"CR LF across a refill, in the export header",
       marker + line_ending_at(marker, R - 1) + "\r\nbody\r\n" + message_end},
      {"a blank line across a refill", continue_at(header, R - 1) + "\r\nafter the blank\r\n" + message_end},
      {"a separator across a refill",
       continue_at(header + "body\r\n", R - 42) + "\r\n" + separator + message("next\r\n")},
      {"a marker across a refill", continue_at("title\r\n", R - 5) + message("body\r\n")},
      {"lone CR at the end of a read", line_ending_at(header, R - 1).substr(0, R) + "b\r\n" + message_end},
      {"0x1A at a refill", continue_at(header + "body\r\n", R) + "\x1a" + message("hidden\r\n")},
      {"0x1A as the last byte of a read", continue_at(message("body\r\n"), R - 1) + "\x1a" + message("hidden\r\n")},
      {"0x1A inside a long line", header + std::string(3000, 'q') + "\x1a" + std::string(3000, 'r') + message_end},
      {"lines of 2047 to 4097 bytes",
       message(x2047 + crlf + std::string(2048, 'y') + crlf + std::string(4094, 'z') + crlf + std::string(4095, 'w') +
               crlf + std::string(4096, 'v') + crlf + std::string(4097, 'u') + crlf)},
      {"lines of 6000 and 10000 bytes", message(std::string(6000, 'y') + crlf + std::string(10000, 'z') + crlf)},
      {"a line longer than a read", message(std::string(R + 100, 'l') + crlf + "next\r\n")},
      {"a 2047-byte line in the export header", marker + x2047 + crlf + "date\r\n\r\nbody\r\n" + message_end},
      {"a 2047-byte line before the blank of a message", message(x2047 + crlf) + message("next\r\n")},
      {"a 4094-byte line in the text between messages", x2047 + x2047 + crlf + message("body\r\n") + x2047 + crlf},
      {"the tail of a long line looks like a marker", x2047 + std::string(message_marker_text) + crlf + "\r\n"},
      {"the tail of a long line looks like a separator",
       header + "body\r\n\r\n" + x2047 + std::string(separator_text) + crlf + message_end},
      {"CR LF at a piece cut", message(std::string(2046, 'z') + "\r\nq\r\n")},
      {"lone CR at a piece cut", message(std::string(2046, 'z') + "\rq\r\n")},
      {"CR LF at a piece cut where a read ends",
       line_ending_at(continue_at(header, R - 2047), R - 1, 'z') + "q\r\n" + message_end},
      {"lone CR at a piece cut where a read ends",
       line_ending_at(continue_at(header, R - 2047), R - 1, 'z').substr(0, R) + "q\r\n" + message_end},
      {"CR at a piece cut at the end of the input", header + std::string(2046, 'z') + "\r"},
      {"long Shift_JIS lines", message(repeat(kanji, 1500) + crlf + "\x82" + repeat(kanji, 1023) + crlf)},
      {"NUL bytes", message(std::string("a\0b\r\n\0\r\n\0\0\0\r\n", 13)) + std::string(message_marker_text) +
                        std::string("\0\r\n", 3) + message("body\r\n")},
      {"From lines to quote",
       message("From x\r\n>From x\r\n>>From x\r\nFrom\r\nFROM x\r\n From x\r\n>\r\nFrom \r\n" + std::string(3000, 'F') +
               crlf)},
      {"From lines across a piece cut",
       message("From " + std::string(5000, 'f') + crlf + std::string(2040, '>') + "From x\r\n" +
               std::string(2045, '>') + "From x\r\n" + x2047 + "From x\r\n")},
      {"labels made true, the evidence in pieces and across reads",
       message("Content-Type: text/plain;\r\n charset=ISO-2022-JP\r\nContent-Transfer-Encoding: 7bit\r\n\r\n" +
               std::string(3000, 'a') + kanji + crlf + "From here\r\n") +
           message("Subject: x\r\n\r\n" + std::string(R - 1, 'b') + crlf + kanji + crlf) +
           message("Content-Type: text/plain; charset=us-ascii\r\n\r\nascii only\r\n")},
      {"the small export", small_export()},
  };
  // Joined, the inputs lose their exact offsets, but one case's end now meets the next one's
  // start: the single CR, for example, is followed directly by a marker. The sum is added after
  // the loop, so it does not contain itself.
  std::string all;
  for (const auto& c : cases) all += c.input;
  cases.push_back({"every case in one export", all});
  return cases;
}

// Sizes for the reads, one entry for a constant size. Reads of 1 byte part every CR from its LF;
// reads of read_buffer_size - 1 move a CR placed at that offset from the end of the first read to
// the start of the second. The seeds are fixed, so a failing pattern can be run again.
std::vector<std::vector<std::size_t>> split_patterns() {
  std::vector<std::vector<std::size_t>> patterns = {{1}, {2}, {3}, {7}, {4095}, {4096}, {read_buffer_size - 1}};
  for (std::uint64_t seed = 1; seed <= 3; ++seed) patterns.push_back(random_sizes(seed, 101, 4096));
  patterns.push_back(random_sizes(4, 101, 64));
  return patterns;
}

// Needs at least one size, as the first is always read. A random pattern is named by its first
// entry alone, enough to find it among the few patterns of a test.
std::string shown(const std::vector<std::size_t>& sizes) {
  return sizes.size() == 1 ? std::to_string(sizes[0]) : "random (first " + std::to_string(sizes[0]) + ")";
}

// Every split of the reads gives the mailbox of whole reads, through the
// whole pass and with every line stepped through the machine alone.
TEST(read_size_independence, every_read_split_gives_the_bytes_of_whole_reads) {
  for (const auto& c : export_cases()) {
    // The reference for the splits below. Its errors are asserted, not just expected, because
    // comparing with a conversion that broke off would say nothing.
    const pass_result whole = convert(c.input);
    ASSERT_EQ(whole.read_error, 0) << c.name;
    ASSERT_EQ(whole.flush_error, 0) << c.name;
    for (const auto& sizes : split_patterns()) {
      for (const pass_result& split : {convert(c.input, sizes), convert_line_by_line(c.input, sizes)}) {
        // Compared inside EXPECT_TRUE so that a failure prints the difference; EXPECT_EQ would
        // print both mailboxes, which can be longer than a whole read buffer.
        EXPECT_TRUE(split.mailbox == whole.mailbox) << c.name << ", reads of " << shown(sizes) << ": "
                                                << difference(split.mailbox, whole.mailbox);
        EXPECT_EQ(split.count, whole.count) << c.name << ", reads of " << shown(sizes);
      }
    }
  }
}

// A write that takes fewer bytes than offered is no error: the rest must be offered again, from
// the right byte, until it is gone. A lost or repeated byte shows up against the mailbox of whole
// writes.
TEST(read_size_independence, short_writes_are_completed) {
  std::vector<std::vector<std::size_t>> patterns = {{1}, {2}, {3}, {7}, {4095}};
  for (std::uint64_t seed = 1; seed <= 2; ++seed) patterns.push_back(random_sizes(seed, 101, 4096));
  patterns.push_back(random_sizes(3, 101, 64));
  for (const auto& c : export_cases()) {
    const pass_result whole = convert(c.input);
    for (const auto& sizes : patterns) {
      // The {0} fills the place of the read sizes, so that only the writes vary here.
      const pass_result split = convert(c.input, {0}, sizes);
      EXPECT_EQ(split.write_error, 0) << c.name;
      EXPECT_EQ(split.flush_error, 0) << c.name;
      EXPECT_TRUE(split.mailbox == whole.mailbox) << c.name << ", writes of " << shown(sizes) << ": "
                                              << difference(split.mailbox, whole.mailbox);
    }
  }
}

// A line of 2046 bytes and CR LF, placed so that its CR is the last byte of a
// read: the CR must stay with its LF, whatever the read sizes.
TEST(read_size_independence, a_cr_lf_at_a_piece_cut_where_a_read_ends_comes_through) {
  const std::string start = continue_at(header, read_buffer_size - 2047);
  // The text is built behind the header so that the offsets count from the start of the input,
  // then the header is cut off, since the mailbox holds only the body. Putting header and body
  // together again below restores the offsets: 2046 z from read_buffer_size - 2047 on, then the CR
  // at read_buffer_size - 1.
  const std::string body = line_ending_at(start, read_buffer_size - 1, 'z').substr(header.size()) + "q\r\n";
  // The text has no mail header: it gets one made from the export's block.
  const std::string made_header =
      "From: a@example.jp\r\nMIME-Version: 1.0\r\nContent-Type: text/plain; charset=Shift_JIS\r\n"
      "Content-Transfer-Encoding: 8bit\r\n\r\n";
  // Spelled out instead of taken from another conversion, so that a mistake made alike at all read
  // sizes is found too.
  const std::string expected = mailbox_from_line + made_header + body + crlf;
  for (const std::vector<std::size_t>& sizes : {std::vector<std::size_t>{0}, {5}, {4095}, {read_buffer_size - 1}}) {
    const pass_result out = convert(header + body + message_end, sizes);
    EXPECT_TRUE(out.mailbox == expected) << "reads of " << shown(sizes) << ": " << difference(out.mailbox, expected);
    EXPECT_EQ(out.count, 1);
  }
}

// Copies of the small export: large enough that a failure early on leaves
// most of it unread, and that the mailbox fills its buffer many times.
const std::string big_export = repeat(small_export(), 2000);

// Two error numbers show that the source's own error is passed on. The places run from before the
// first byte to `size`, where all data has been delivered and the failure comes in place of the
// end of input.
TEST(injected_faults, a_failed_read_is_reported_once_and_keeps_what_came_before) {
  const pass_result whole = convert(big_export);
  const std::size_t size = big_export.size();
  for (const int error : {EIO, ENOSPC}) {
    for (const std::size_t at : {std::size_t{0}, std::size_t{1}, std::size_t{4095}, std::size_t{4096},
                                 std::size_t{5000}, read_buffer_size - 1, read_buffer_size, size / 2, size - 1,
                                 size}) {
      for (const std::vector<std::size_t>& sizes : {std::vector<std::size_t>{0}, {7}}) {
        scripted_source source(big_export, sizes);
        source.fail_at(at, error);  // fails once: a read after it would get data again
        scripted_sink sink;
        const pass_result out = run_pass(source, sink);
        const std::string where = "error " + std::to_string(error) + " at byte " + std::to_string(at) +
                                  ", reads of " + shown(sizes);
        EXPECT_EQ(out.read_error, error) << where;
        EXPECT_EQ(out.write_error, 0) << where;
        EXPECT_EQ(out.flush_error, 0) << where;
        EXPECT_EQ(source.failures, 1) << where;
        // Equality checks both directions: the bytes before the failure were all asked for, and
        // none after it, though the source would deliver them.
        EXPECT_EQ(source.delivered(), at) << where << ": read on after the failure";
        EXPECT_LE(out.count, whole.count) << where;
        // The mailbox may stop short of the failure but must be a beginning of the full one. If it
        // were longer, substr would give only the full mailbox and the comparison would fail.
        EXPECT_TRUE(out.mailbox == whole.mailbox.substr(0, out.mailbox.size()))
            << where << ": " << difference(out.mailbox, whole.mailbox);
      }
    }
  }
}

// Every message has 7600 bytes of body lines (400 of 19 bytes), so the sink fails within the first
// of 100 messages, with nearly all input still to come.
TEST(injected_faults, the_pass_stops_at_the_first_failed_write) {
  const std::string input = repeat(header + repeat("some message line\r\n", 400) + message_end, 100);
  scripted_source source(input);
  scripted_sink sink;
  sink.fail_at(5000, ENOSPC, -1);
  const pass_result out = run_pass(source, sink);
  EXPECT_EQ(out.write_error, ENOSPC);
  EXPECT_EQ(out.flush_error, ENOSPC);
  EXPECT_EQ(sink.written.size(), 5000u);
  // The final flush still reports ENOSPC, yet the sink was not asked again: the first error is
  // remembered and not found by a second try.
  EXPECT_EQ(sink.failures, 1);
  // Reading the whole input takes at least this many full reads, so fewer calls mean that the pass
  // stopped early.
  EXPECT_LT(static_cast<std::size_t>(source.calls), input.size() / read_buffer_size);
}

TEST(injected_faults, a_failed_read_keeps_the_messages_before_it) {
  const std::string input = message("a\r\n") + header + repeat("b\r\n", 5000);
  scripted_source source(input);
  // Falls among the b lines of the second message, which run for 15000 bytes. Only the first
  // message is finished, so the count must be 1.
  source.fail_at(8192, EIO);
  scripted_sink sink;
  const pass_result out = run_pass(source, sink);
  EXPECT_EQ(out.read_error, EIO);
  EXPECT_EQ(out.write_error, 0);
  EXPECT_EQ(out.count, 1);
}

// A message held while its charset label is undecided is left out when a
// read fails inside it: the mailbox is what it would have been up to there.
TEST(injected_faults, a_failed_read_inside_a_held_message_leaves_it_out) {
  const std::string first = message("a\r\n");
  // The mail header has no charset label, and the kanji that decide it come only after 36000 bytes
  // of ASCII lines. Failing at half of this message therefore hits it while the label is still
  // open.
  const std::string held = header + "Subject: x\r\n\r\n" + repeat("ascii line\r\n", 3000) + kanji + crlf + message_end;
  const std::string input = first + held;
  const pass_result whole = convert(input);
  ASSERT_NE(whole.mailbox.find("charset=Shift_JIS"), std::string::npos);
  scripted_source source(input);
  source.fail_at(first.size() + held.size() / 2, EIO);
  scripted_sink sink;
  const pass_result out = run_pass(source, sink);
  EXPECT_EQ(out.read_error, EIO);
  EXPECT_EQ(out.mailbox, convert(first).mailbox) << difference(out.mailbox, convert(first).mailbox);
  EXPECT_EQ(out.count, 1);
}

TEST(injected_faults, a_read_failure_after_0x1a_is_never_seen) {
  const std::string input = message("body\r\n") + "\x1a" + message("hidden\r\n");
  scripted_source source(input);
  // Ten bytes before the end is well inside the hidden message, behind the 0x1A. No failure
  // counted at the source means that the pass never asked for those bytes, not that it swallowed
  // the error.
  source.fail_at(input.size() - 10, EIO);
  scripted_sink sink;
  const pass_result out = run_pass(source, sink);
  EXPECT_EQ(out.read_error, 0);
  EXPECT_EQ(source.failures, 0);
  EXPECT_EQ(out.mailbox, convert(message("body\r\n")).mailbox);
}

TEST(injected_faults, a_failed_write_is_reported_once_and_nothing_follows_it) {
  const pass_result whole = convert(big_export);
  const std::size_t size = whole.mailbox.size();
  // Makes sure that the places up to size / 4 lie early enough: a quarter is then more than two
  // full buffers, with most of the mailbox still to be written.
  ASSERT_GT(size, 8 * mailbox_buffer_size);
  for (const int error : {EIO, ENOSPC}) {
    for (const std::size_t at : {std::size_t{0}, std::size_t{1}, std::size_t{4095}, std::size_t{4096},
                                 std::size_t{4097}, mailbox_buffer_size - 1, mailbox_buffer_size,
                                 mailbox_buffer_size + 1, size / 4, size - 1}) {
      for (const std::vector<std::size_t>& sizes : {std::vector<std::size_t>{0}, {7}, {4095}}) {
        scripted_source source(big_export);
        scripted_sink sink(sizes);
        sink.fail_at(at, error, 1);  // fails once: a write after it would be taken
        const pass_result out = run_pass(source, sink);
        const std::string where = "error " + std::to_string(error) + " at byte " + std::to_string(at) +
                                  ", writes of " + shown(sizes);
        EXPECT_EQ(out.read_error, 0) << where;
        // A failure near the end, as at size - 1, may come only when the last buffer is flushed
        // after the pass; write_error is then 0 and flush_error alone has it.
        EXPECT_TRUE(out.write_error == 0 || out.write_error == error) << where << ": " << out.write_error;
        EXPECT_EQ(out.flush_error, error) << where;
        EXPECT_EQ(sink.failures, 1) << where;
        // Exactly `at` bytes, also when the failing write had been partly taken: nothing is
        // missing before the failure and nothing is added after it.
        EXPECT_TRUE(out.mailbox == whole.mailbox.substr(0, at)) << where << ": " << difference(out.mailbox, whole.mailbox);
        // For early failures the pass itself must notice, and leave more than half of the input
        // unread.
        if (at <= size / 4) {
          EXPECT_EQ(out.write_error, error) << where << ": the pass went on after the failure";
          EXPECT_LT(source.delivered(), big_export.size() / 2) << where << ": the pass went on after the failure";
        }
      }
    }
  }
}

// Zero bytes without an error must count as a failure, or a loop that completes short writes would
// offer the same bytes forever. There is no system error to pass on, so any nonzero number will
// do, but the flush must report the same one.
TEST(injected_faults, a_sink_that_takes_nothing_is_a_failure) {
  scripted_source source(big_export);
  scripted_sink sink;
  sink.fail_at(100, 0, 1);  // takes 100 bytes, then returns 0 bytes and no error
  const pass_result out = run_pass(source, sink);
  EXPECT_NE(out.write_error, 0);
  EXPECT_EQ(out.flush_error, out.write_error);
  EXPECT_EQ(sink.failures, 1);
  EXPECT_EQ(out.mailbox.size(), 100u);
}

// Neither error may hide the other. What was converted before the failed read is still written
// out, which is how the sink comes to fail. Only flush_error is checked, since so little input may
// stay in the buffer until the flush.
TEST(injected_faults, a_read_failure_and_a_write_failure_are_both_kept) {
  scripted_source source(big_export);
  source.fail_at(1000, EIO);
  scripted_sink sink;
  sink.fail_at(10, ENOSPC);
  const pass_result out = run_pass(source, sink);
  EXPECT_EQ(out.read_error, EIO);
  EXPECT_EQ(out.flush_error, ENOSPC);
  EXPECT_EQ(sink.written.size(), 10u);
}

// EINTR is no failure but a request to try again. It comes three times in a row on both sides, so
// a single retry would not be enough; the counts of 3 prove that the interruptions took place, and
// the equal mailbox that no byte was lost or written twice.
TEST(injected_faults, interrupted_reads_and_writes_are_retried) {
  const pass_result whole = convert(big_export);
  for (const std::size_t at : {std::size_t{0}, std::size_t{4096}, std::size_t{10000}}) {
    for (const std::vector<std::size_t>& sizes : {std::vector<std::size_t>{0}, {7}}) {
      scripted_source source(big_export, sizes);
      source.fail_at(at, EINTR, 3);
      scripted_sink sink(sizes);
      sink.fail_at(at, EINTR, 3);
      const pass_result out = run_pass(source, sink);
      const std::string where = "at byte " + std::to_string(at) + ", sizes " + shown(sizes);
      EXPECT_EQ(out.read_error, 0) << where;
      EXPECT_EQ(out.write_error, 0) << where;
      EXPECT_EQ(out.flush_error, 0) << where;
      EXPECT_EQ(source.failures, 3) << where;
      EXPECT_EQ(sink.failures, 3) << where;
      EXPECT_EQ(out.count, whole.count) << where;
      EXPECT_TRUE(out.mailbox == whole.mailbox) << where << ": " << difference(out.mailbox, whole.mailbox);
    }
  }
}

}  // namespace
}  // namespace cabinet2mbox
