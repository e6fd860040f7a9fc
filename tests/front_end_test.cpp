// Tests of the front end's reading ahead: the byte order mark it finds, and every byte and read failure handed on.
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
    byte_order_mark mark;
  } cases[] = {
      {"", byte_order_mark::none},
      {"x", byte_order_mark::none},
      {"\x8e\xf3\x90M\x83\x81\x81[\x83\x8b\r\n", byte_order_mark::none},  // the marker line in Shift_JIS
      {"\xef\xbb\xbf\xe5\x8f\x97\r\n", byte_order_mark::utf8},
      {"\xef\xbb\xbf", byte_order_mark::utf8},
      {"\xef\xbb", byte_order_mark::none},
      {"\xef\xbbx", byte_order_mark::none},
      {"\xff\xfe\x57\x53", byte_order_mark::utf16},
      {"\xfe\xff\x53\x57", byte_order_mark::utf16},
      {"\xff\xfe", byte_order_mark::utf16},
      {"\xfe", byte_order_mark::none},
      {"\xfe\xfe\xff", byte_order_mark::none},
  };
  for (const auto& c : cases) {
    for (const std::vector<std::size_t>& sizes : {std::vector<std::size_t>{0}, {1}, {2, 1}, {1, 4}}) {
      for (const std::size_t capacity : {std::size_t{1}, std::size_t{2}, std::size_t{4}, std::size_t{65536}}) {
        SCOPED_TRACE(::testing::PrintToString(c.data) + " in reads of " + ::testing::PrintToString(sizes) +
                     ", taken " + std::to_string(capacity) + " at a time");
        scripted_source file(c.data, sizes);
        export_source source(file);
        EXPECT_EQ(source.mark(), c.mark);
        int error = 0;
        EXPECT_EQ(read_all(source, capacity, error), c.data);
        EXPECT_EQ(error, 0);
      }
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
    EXPECT_EQ(source.mark(), byte_order_mark::none);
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
