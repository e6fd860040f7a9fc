// Tests of indexing a read, of reading the export as lines (CR LF and LF end lines, 0x1A ends the input) and of writing every LF as CR LF.
#include "conversion/line_reader.h"
#include "conversion/line_writer.h"
#include "conversion/quoting_writer.h"
#include "conversion_support.h"
#include "scripted_io.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

namespace cabinet2mbox {
namespace {

using testing::hex;
using testing::random_sizes;
using testing::repeat;
using testing::scripted_sink;
using testing::scripted_source;

// Bytes to index, drawn at random from `alphabet` (a byte there as often as
// it appears), or `filler` with such a byte one time in `spread`.
std::string random_bytes(std::uint64_t seed, std::size_t size, std::string_view alphabet, std::size_t spread = 1,
                         char filler = 'x') {
  std::string bytes;
  const std::vector<std::size_t> picks = random_sizes(seed, 2 * size, alphabet.size() * spread);
  for (std::size_t i = 0; i < size; ++i) {
    const std::size_t pick = picks[i] - 1;
    bytes += pick < alphabet.size() ? alphabet[pick] : filler;
  }
  return bytes;
}

// Line feeds, bytes of 0x80 and above, and the bytes a kernel could mistake
// for them: 0x8a (a line feed with its top bit set), 0x0b and 0x09 (one
// away), NUL (the padding's byte), 0x7f, 0x81 and 0xff (the carries and
// borrows of eight bytes added at once), CR and Shift_JIS.
constexpr std::string_view dense_alphabet("\n\n\n\n\x80\x81\x8a\xff\x0b\x09\x7f\x00\r\x82\xa0@ab", 18);

// Whether `index` holds what the bytes themselves give: a bit for each line
// feed and a mark for each 64-byte block with a byte of 0x80 or above, and
// nothing for the bytes after them.
::testing::AssertionResult indexes(const line_index& index, std::string_view bytes) {
  constexpr std::size_t block_size = line_index::block_size;
  for (std::size_t k = 0; k * block_size < bytes.size(); ++k) {
    const std::string_view block = bytes.substr(k * block_size, block_size);
    std::uint64_t lf = 0;
    bool eight_bit = false;
    for (std::size_t i = 0; i < block.size(); ++i) {
      if (block[i] == '\n') lf |= std::uint64_t{1} << i;
      eight_bit = eight_bit || (static_cast<unsigned char>(block[i]) & 0x80) != 0;
    }
    if (index.lf_bits(k) != lf || index.has_8bit(k) != eight_bit) {
      return ::testing::AssertionFailure() << "block " << k << " of " << bytes.size() << " bytes: " << hex(block);
    }
  }
  return ::testing::AssertionSuccess();
}

// Both kernels index whole reads of random bytes as the bytes say: dense
// ones, where every word holds line feeds and 8-bit bytes, and sparse ones,
// where most blocks hold neither and some only one.
TEST(line_index, kernels_index_whole_random_reads_alike) {
  const std::string reads[] = {
      random_bytes(11, read_buffer_size, dense_alphabet),
      random_bytes(12, read_buffer_size, dense_alphabet, 8),
      random_bytes(13, read_buffer_size, "\n", 300),
      random_bytes(14, read_buffer_size, "\x80\n\x8a\x0b", 200),
      random_bytes(15, read_buffer_size, "\n\r", 40, '\x82'),  // Shift_JIS text, its lines ending in CR LF and LF
  };
  for (const std::string& bytes : reads) {
    const testing::indexed_text vector(bytes, index_kernel::vector);
    const testing::indexed_text portable(bytes, index_kernel::portable);
    EXPECT_TRUE(vector.index().same_as(portable.index()));
    EXPECT_TRUE(indexes(vector.index(), bytes));
    EXPECT_TRUE(indexes(portable.index(), bytes));
  }
}

// Short reads of every size up to 200 bytes, at each of the first offsets
// of a buffer: the index covers only the read, whatever bytes lie after it
// in the padding, and no kernel reads past the padding (the buffer ends
// there, for the sanitizers).
TEST(line_index, kernels_index_short_reads_at_any_offset_alike) {
  const std::string text = random_bytes(21, 400, dense_alphabet, 2);
  for (std::size_t offset = 0; offset < 16; ++offset) {
    for (std::size_t size = 0; size <= 200; ++size) {
      const std::string_view bytes = std::string_view(text).substr(offset + size / 2, size);
      line_index indexed[2];
      for (const index_kernel kernel : testing::both_kernels) {
        const std::size_t room = offset + size + line_index::padding;
        const auto buffer = std::make_unique<char[]>(room);
        std::fill_n(buffer.get(), room, '\n');
        for (std::size_t at = offset + size + 1; at < room; at += 2) buffer[at] = '\xff';
        bytes.copy(buffer.get() + offset, size);
        line_index& index = indexed[kernel == index_kernel::vector ? 0 : 1];
        index.build(buffer.get() + offset, size, kernel);
        ASSERT_TRUE(indexes(index, bytes)) << "offset " << offset << ", size " << size;
      }
      ASSERT_TRUE(indexed[0].same_as(indexed[1])) << "offset " << offset << ", size " << size << ": " << hex(bytes);
    }
  }
}

// Every line the reader yields, as its text, then "\n" when a line feed ended
// it; a piece that continues a line is marked with a leading '+'.
std::vector<std::string> read_all(std::string_view input, std::vector<std::size_t> sizes = {0}) {
  scripted_source source(input, std::move(sizes));
  line_reader reader(source);
  std::vector<std::string> lines;
  line l{};
  while (reader.read_line(l)) {
    std::string shown = l.continues ? "+" : "";
    shown.append(l.text, l.size);
    if (l.ends_line) shown += '\n';
    lines.push_back(shown);
  }
  EXPECT_EQ(reader.error(), 0);
  return lines;
}

// Copies every line through the writer, as the mailbox copies message lines.
std::string copy_through(std::string_view input, std::vector<std::size_t> sizes = {0}) {
  scripted_source source(input, std::move(sizes));
  scripted_sink sink;
  line_reader reader(source);
  line_writer writer(sink);
  line l{};
  while (reader.read_line(l)) writer.write_line(l);
  EXPECT_EQ(writer.flush(), 0);
  return sink.written;
}

struct read_case {
  const char* name;
  std::string input;
  std::vector<std::string> lines;
};

// The 8-bit test of unindexed bytes, whose words overlap at the end: a byte
// of 0x80 or above (and 0x7f, 0x00 beside it, which are not) in each place
// of texts of every size up to a few words, at each offset of a buffer.
TEST(holds_8bit, finds_a_high_byte_in_any_place) {
  for (std::size_t offset = 0; offset < 8; ++offset) {
    for (std::size_t size = 0; size <= 72; ++size) {
      std::string buffer(offset + size + 8, '\x80');  // high bytes around the text, never read
      std::string_view text(buffer.data() + offset, size);
      for (std::size_t i = 0; i < size; ++i) buffer[offset + i] = i % 2 == 0 ? '\x7f' : '\0';
      EXPECT_FALSE(holds_8bit(text)) << offset << " " << size;
      for (std::size_t at = 0; at < size; ++at) {
        for (const char high : {'\x80', '\xff', '\xc1'}) {
          const char kept = buffer[offset + at];
          buffer[offset + at] = high;
          EXPECT_TRUE(holds_8bit(text)) << offset << " " << size << " " << at;
          buffer[offset + at] = kept;
        }
      }
    }
  }
}

// Ranges of a whole read across many blocks, the blocks between their ends
// taken by their marks: a high byte alone in the first, the last or a middle
// block, in each of their places near the range's ends, or in none.
TEST(indexed_view, finds_a_high_byte_in_long_ranges) {
  std::string text(4096, 'x');
  for (std::size_t at = 0; at < text.size(); at += 53) text[at] = '\n';
  const std::size_t places[] = {0, 1, 63, 64, 65, 127, 128, 200, 255, 256, 257, 511, 512, 700, 1000, 1023};
  for (const index_kernel kernel : testing::both_kernels) {
    for (const std::size_t high : places) {
      std::string marked = text;
      marked[1000 + high] = '\xa0';
      const testing::indexed_text read(marked, kernel);
      for (const std::size_t from : std::initializer_list<std::size_t>{0, 999, 1000, 1001, 1024, 1063, 1064, 1065}) {
        for (const std::size_t to :
             std::initializer_list<std::size_t>{1001, 1064, 1127, 1128, 1129, 1256, 1300, 1511, 1512, 1513, 2024, 2100, 4096}) {
          if (to < from) continue;
          const bool want = from <= 1000 + high && 1000 + high < to;
          ASSERT_EQ(read.view().has_8bit(from, to), want) << high << " " << from << " " << to;
        }
      }
    }
  }
}

TEST(line_reader, splits_lines_and_ends_the_input_at_0x1a) {
  const std::string x2047 = repeat("x", 2047);
  // The next byte starts two bytes before the end of the first read.
  const std::string fill = repeat("a", read_buffer_size - 4) + "\r\n";
  const std::vector<read_case> cases = {
      {"empty input", "", {}},
      {"CR LF and LF both end lines", "a\r\nb\nc\r\n", {"a\n", "b\n", "c\n"}},
      {"lone CR stays inside the line", "a\rb\r\n", {"a\rb\n"}},
      {"CR CR LF keeps one CR", "a\r\r\n", {"a\r\n"}},
      {"CR as the last byte", "a\r", {"a\r"}},
      {"CR line ends only", "a\rb\r", {"a\rb\r"}},
      {"last line without line end", "a\r\nb", {"a\n", "b"}},
      {"0x1A ends the input", "a\r\nb\x1a" "c\r\nd\r\n", {"a\n", "b"}},
      {"0x1A first", "\x1a" "a\r\n", {}},
      {"NUL is data", std::string("a\0b\r\n\0\r\n", 8), {std::string("a\0b\n", 4), std::string("\0\n", 2)}},
      {"CR LF split by the refill", fill + "c\r\nd\r\n", {repeat("a", read_buffer_size - 4) + "\n", "c\n", "d\n"}},
      {"CR at the end of a refill, no LF after", fill + "c\rd\r\n", {repeat("a", read_buffer_size - 4) + "\n", "c\rd\n"}},
      {"line of 2047 bytes", x2047 + "\r\n", {x2047 + "\n"}},
      {"line of 4094 bytes", x2047 + x2047 + "\r\n", {x2047 + x2047 + "\n"}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(read_all(c.input), c.lines) << c.name;
  }
}

// Lines that do not lie whole in one read arrive in pieces of at most 2047 bytes.
TEST(line_reader, cuts_crossing_lines_into_pieces) {
  const std::string x2047 = repeat("x", 2047);
  const auto piece = [](std::string text) { return text.insert(0, 1, '+'); };
  const std::vector<read_case> cases = {
      {"2047 bytes and the line end", x2047 + "\r\n", {x2047, "+\n"}},
      {"4094 bytes and the line end", x2047 + x2047 + "\r\n", {x2047, piece(x2047), "+\n"}},
      {"3000 bytes", repeat("y", 3000) + "\r\n", {repeat("y", 2047), piece(repeat("y", 953) + "\n")}},
      {"CR at the cut waits for its LF", repeat("z", 2046) + "\r\nq\r\n", {repeat("z", 2046), "+\n", "q\n"}},
      {"lone CR at the cut", repeat("z", 2046) + "\rq\r\n", {repeat("z", 2046), "+\rq\n"}},
      {"short lines are whole", "ab\r\ncd\r\n", {"ab\n", "cd\n"}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(read_all(c.input, {5}), c.lines) << c.name;
  }
}

struct read_failure : byte_source {
  io_result read_some(char*, std::size_t) override { return {0, EIO}; }
};

TEST(line_reader, reports_a_failed_read) {
  read_failure source;
  line_reader reader(source);
  line l{};
  EXPECT_FALSE(reader.read_line(l));
  EXPECT_EQ(reader.error(), EIO);
}

// Whatever the pieces, the copied lines give back the bytes that were read,
// with every line feed as CR LF.
TEST(line_writer, copied_lines_give_back_the_input) {
  const std::string sjis_line = repeat("\x8a\xbf\x8e\x9a", 1500) + "\r\n";  // cuts fall inside characters
  const struct {
    const char* name;
    std::string input;
    std::string output;
  } cases[] = {
      {"CR LF input", "a\r\n\r\nb\r\n", "a\r\n\r\nb\r\n"},
      {"LF input gains CR", "a\n\nb\n", "a\r\n\r\nb\r\n"},
      {"CR CR LF stays", "a\r\r\n", "a\r\r\n"},
      {"lone CR and last line", "a\rb\r\nc\r", "a\rb\r\nc\r"},
      {"NUL bytes", std::string("\0a\0\n", 4), std::string("\0a\0\r\n", 5)},
      {"long Shift_JIS line", sjis_line, sjis_line},
      {"lines of 2047, 4094 and 5000 bytes",
       repeat("x", 2047) + "\r\n" + repeat("y", 4094) + "\n" + repeat("z", 5000) + "\r\n",
       repeat("x", 2047) + "\r\n" + repeat("y", 4094) + "\r\n" + repeat("z", 5000) + "\r\n"},
  };
  for (const auto& c : cases) {
    for (const std::size_t size : {std::size_t{0}, std::size_t{3}, std::size_t{4095}}) {
      const std::string out = copy_through(c.input, {size});
      EXPECT_EQ(out, c.output) << c.name << ", reads of " << size << "\n got " << hex(out) << "\nwant " << hex(c.output);
    }
  }
}

// Lines written in pieces cut anywhere, in a line's '>'s and "From " too, are
// quoted as the same lines written whole.
TEST(quoting_writer, quotes_lines_in_pieces_cut_anywhere) {
  const std::string lines = ">>From a\r\nFrom b\r\n>>Fro\r\nFrom\r\n>x\r\n\r\n>>>From \r\nFFrom c\r\n>From";
  const std::string quoted = ">>>From a\r\n>From b\r\n>>Fro\r\nFrom\r\n>x\r\n\r\n>>>>From \r\nFFrom c\r\n>From";
  for (std::size_t first = 0; first <= lines.size(); ++first) {
    for (std::size_t second = first; second <= lines.size(); ++second) {
      scripted_sink sink;
      {
        line_writer out(sink);
        quoting_writer writer(out);
        writer.write_lines(std::string_view(lines).substr(0, first));
        writer.write_lines(std::string_view(lines).substr(first, second - first));
        writer.write_lines(std::string_view(lines).substr(second));
        writer.finish();
        ASSERT_EQ(out.flush(), 0);
      }
      ASSERT_EQ(sink.written, quoted) << "cut at " << first << " and " << second << "\n got " << hex(sink.written);
    }
  }
}

TEST(line_writer, write_text_expands_every_line_feed) {
  scripted_sink sink;
  line_writer writer(sink);
  const std::string big = repeat("ab\n", 3000);  // more than the buffer holds
  writer.write_text("\n");
  writer.write_text("x\r\ny");
  writer.write_text(std::string_view("\0\n", 2));
  writer.write_text(big);
  EXPECT_EQ(writer.flush(), 0);
  EXPECT_EQ(sink.written, std::string("\r\nx\r\r\ny\0\r\n", 10) + repeat("ab\r\n", 3000));
}

TEST(line_writer, writes_nothing_until_its_buffer_fills) {
  scripted_sink sink;
  line_writer writer(sink);
  writer.write_text(std::string(mailbox_buffer_size - 1, 'a'));
  EXPECT_EQ(sink.calls, 0);
  writer.write_text("bc");
  EXPECT_EQ(sink.written, std::string(mailbox_buffer_size - 1, 'a') + "b");
  // The console's writers take a buffer of their own size.
  scripted_sink console_sink;
  line_writer console(console_sink, console_buffer_size);
  console.write_text(std::string(console_buffer_size, 'c'));
  EXPECT_EQ(console_sink.calls, 0);
  console.write_text("d");
  EXPECT_EQ(console_sink.written, std::string(console_buffer_size, 'c'));
}

TEST(line_writer, keeps_the_first_failure_and_writes_nothing_after_it) {
  scripted_sink sink;
  sink.fail_at(5000, ENOSPC);
  line_writer writer(sink);
  writer.write_text(std::string(mailbox_buffer_size + 1000, 'a'));
  EXPECT_EQ(writer.error(), ENOSPC);
  writer.write_text("more");
  EXPECT_EQ(writer.flush(), ENOSPC);
  EXPECT_EQ(sink.written, std::string(5000, 'a'));
  EXPECT_EQ(sink.failures, 1);
}

}  // namespace
}  // namespace cabinet2mbox
