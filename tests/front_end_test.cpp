// Tests of the front end's reading ahead: the byte order mark or UTF-8 marker line it finds, and every byte and read
// failure handed on.
#include "front_end/export_source.h"
#include "scripted_io.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace cabinet2mbox {
namespace {

using testing::scripted_source;

// Reads `source` to its end, `capacity` bytes a call; stops at a failed read.
std::string read_all(byte_source& source, std::size_t capacity, int& error) {
  std::string got;
  std::vector<char> buffer(capacity);
  for (;;) {
    const io_result r = source.read_some(buffer.data(), capacity);
    if (r.error != 0) {
      error = r.error;
      return got;
    }
    if (r.size == 0) return got;
    got.append(buffer.data(), r.size);
  }
}

// The mark is found whatever pieces the file gives its first bytes in, as a
// pipe may, and the reader then gets every byte of the file in order.
TEST(export_source, finds_the_mark_and_hands_every_byte_on) {
  const struct {
    std::string data;
    saved_again_as saved_again;
  } cases[] = {
      {"", saved_again_as::none},
      {"x", saved_again_as::none},
      {"\x8e\xf3\x90M\x83\x81\x81[\x83\x8b\r\n", saved_again_as::none},  // the marker line in Shift_JIS
      {"\xef\xbb\xbf\xe5\x8f\x97\r\n", saved_again_as::utf8},
      {"\xef\xbb\xbf", saved_again_as::utf8},
      {"\xef\xbb", saved_again_as::none},
      {"\xef\xbbx", saved_again_as::none},
      {"\xff\xfe\x57\x53", saved_again_as::utf16},
      {"\xfe\xff\x53\x57", saved_again_as::utf16},
      {"\xff\xfe", saved_again_as::utf16},
      {"\xfe", saved_again_as::none},
      {"\xfe\xfe\xff", saved_again_as::none},
  };
  for (const auto& c : cases) {
    for (const std::vector<std::size_t>& sizes : {std::vector<std::size_t>{0}, {1}, {2, 1}, {1, 4}}) {
      for (const std::size_t capacity : {std::size_t{1}, std::size_t{2}, std::size_t{4}, std::size_t{65536}}) {
        SCOPED_TRACE(::testing::PrintToString(c.data) + " in reads of " + ::testing::PrintToString(sizes) +
                     ", taken " + std::to_string(capacity) + " at a time");
        scripted_source file(c.data, sizes);
        export_source source(file);
        EXPECT_EQ(source.saved_again(), c.saved_again);
        int error = 0;
        EXPECT_EQ(read_all(source, capacity, error), c.data);
        EXPECT_EQ(error, 0);
      }
    }
  }
}

// The marker line in UTF-8 (Notepad's default, without a byte order mark)
// among the lines before the first marker line in Shift_JIS, with either line
// end, refuses the export; so the converter reads the lines there. Anything
// else on the line, no line end, a 0x1A before it or a Shift_JIS marker line
// first leaves it an ordinary line.
TEST(export_source, finds_the_utf8_marker_line_before_any_in_shift_jis) {
  const std::string utf8 = "\xe5\x8f\x97\xe4\xbf\xa1\xe3\x83\xa1\xe3\x83\xbc\xe3\x83\xab";  // 受信メール
  const std::string shift_jis = "\x8e\xf3\x90M\x83\x81\x81[\x83\x8b";
  const std::string opening = "Nifty Manager \xe3\x82\xad\xe3\x83\xa3\xe3\x83\x93\r\n\r\n";
  const struct {
    const char* what;
    std::string data;
    saved_again_as saved_again;
  } cases[] = {
      {"at the start, CR LF", utf8 + "\r\nrest\r\n", saved_again_as::utf8},
      {"at the start, LF", utf8 + "\n", saved_again_as::utf8},
      {"after other lines", opening + utf8 + "\r\n\xe5\xb7\xae\r\n", saved_again_as::utf8},
      {"after a long line", std::string(5000, 'x') + "\r\n" + utf8 + "\r\n", saved_again_as::utf8},
      {"after the marker line in Shift_JIS", shift_jis + "\r\n" + utf8 + "\r\n", saved_again_as::none},
      {"after a 0x1A", opening + "\x1a" + utf8 + "\r\n", saved_again_as::none},
      {"without its line end", opening + utf8, saved_again_as::none},
      {"with a lone CR", utf8 + "\r", saved_again_as::none},
      {"with two CRs", utf8 + "\r\r\n", saved_again_as::none},
      {"with a space before", " " + utf8 + "\r\n", saved_again_as::none},
      {"with more after", utf8 + "x\r\n", saved_again_as::none},
      {"inside a line", "x" + utf8 + "\r\n", saved_again_as::none},
  };
  for (const auto& c : cases) {
    for (const std::vector<std::size_t>& sizes : {std::vector<std::size_t>{0}, {1}, {3, 1}, testing::random_sizes(7, 50, 40)}) {
      SCOPED_TRACE(std::string(c.what) + " in reads of " + ::testing::PrintToString(sizes));
      scripted_source file(c.data, sizes);
      export_source source(file);
      EXPECT_EQ(source.saved_again(), c.saved_again);
      int error = 0;
      EXPECT_EQ(read_all(source, 65536, error), c.data);
      EXPECT_EQ(error, 0);
    }
  }
}

// The first 64 KiB are read ahead however short the reads: a marker line
// whose line feed is the last of them refuses the export, and one that ends
// a byte later is the converter's to find. The bytes reach the reader all the
// same, in reads of any size.
TEST(export_source, reads_64_kib_ahead_in_reads_of_any_size) {
  const std::string utf8_line = "\xe5\x8f\x97\xe4\xbf\xa1\xe3\x83\xa1\xe3\x83\xbc\xe3\x83\xab\r\n";
  for (const std::size_t end : {export_source::read_ahead_size, export_source::read_ahead_size + 1}) {
    std::string data(end - utf8_line.size() - 2, 'x');
    data += "\r\n" + utf8_line + std::string(70000, 'y');
    for (const std::vector<std::size_t>& sizes : {std::vector<std::size_t>{0}, {1}, {4096, 1}, testing::random_sizes(3, 100, 3000)}) {
      SCOPED_TRACE("the marker line ends at byte " + std::to_string(end) + ", reads of " + std::to_string(sizes.front()) + "...");
      scripted_source file(data, sizes);
      export_source source(file);
      EXPECT_EQ(source.saved_again(), end == export_source::read_ahead_size ? saved_again_as::utf8 : saved_again_as::none);
      EXPECT_EQ(file.delivered(), export_source::read_ahead_size);
      int error = 0;
      EXPECT_EQ(read_all(source, 1000, error), data);
      EXPECT_EQ(error, 0);
    }
  }
}

// A read that fails, while reading ahead or just after, reaches the reader
// after the bytes before it, once; the next read asks the file again.
TEST(export_source, hands_a_failed_read_on_after_the_bytes_before_it) {
  const std::string data = "\x8e\xf3\x90M\x83\x81\x81[\x83\x8b\r\nrest\r\n";
  for (const std::size_t fail_at : {std::size_t{0}, std::size_t{1}, std::size_t{2}, std::size_t{3}, std::size_t{5}}) {
    SCOPED_TRACE("read fails at byte " + std::to_string(fail_at));
    scripted_source file(data);
    file.fail_at(fail_at, EIO);
    export_source source(file);
    EXPECT_EQ(source.saved_again(), saved_again_as::none);
    int error = 0;
    EXPECT_EQ(read_all(source, 65536, error), data.substr(0, fail_at));
    EXPECT_EQ(error, EIO);
    EXPECT_EQ(file.failures, 1);
    error = 0;
    EXPECT_EQ(read_all(source, 65536, error), data.substr(fail_at));
    EXPECT_EQ(error, 0);
  }
}

}  // namespace
}  // namespace cabinet2mbox
