// Tests of the POSIX platform layer: who closes a descriptor and when, standard streams that were closed, and a UTF-8 terminal's texts.
#include "front_end/console_texts.h"
#include "platform/file.h"
#include "platform/terminal_text.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <string>
#include <string_view>
#include <unistd.h>
#include <vector>

namespace cabinet2mbox::platform {
namespace {

bool is_open(int handle) { return ::fcntl(handle, F_GETFD) != -1 || errno != EBADF; }

// A file closes its descriptor once: when it goes out of scope, or at
// close() and then never again, so that a descriptor that has taken the
// same number since stays open.
TEST(posix_files, close_their_descriptor_once) {
  int handle = -1;
  {
    const open_result in = open_input("/dev/null");
    ASSERT_EQ(in.error, 0);
    handle = in.handle;
    file f(in.handle);
  }
  EXPECT_FALSE(is_open(handle)) << "left open when the file went out of scope";

  int reused = -1;
  {
    const open_result in = open_input("/dev/null");
    ASSERT_EQ(in.error, 0);
    file f(in.handle);
    EXPECT_EQ(f.close(), 0);
    EXPECT_FALSE(is_open(in.handle));
    reused = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    ASSERT_EQ(reused, in.handle) << "the lowest free number is taken again";
  }
  EXPECT_TRUE(is_open(reused)) << "closed a second time when the file went out of scope";
  ::close(reused);
}

// The ways a check in the child process below can fail, as its exit status.
enum child_failure { none, not_prepared, file_took_a_standard_number, write_did_not_fail_ebadf };

// With the given standard streams closed: after prepare_console the files
// the program opens get numbers above the standard streams', and writing to
// a closed output stream fails with EBADF.
[[noreturn]] void open_files_with_streams_closed(const std::vector<int>& closed, const std::string& folder) {
  for (const int stream : closed) ::close(stream);
  if (prepare_console() != 0) std::_Exit(not_prepared);
  const open_result in = open_input("/dev/null");
  const open_result out = create_output((folder + "/from.txt").c_str(), in.handle);
  if (in.error != 0 || out.error != 0 || in.handle <= STDERR_FILENO || out.handle <= STDERR_FILENO) {
    std::_Exit(file_took_a_standard_number);
  }
  for (const int stream : closed) {
    if (stream == STDIN_FILENO) continue;
    errno = 0;
    if (::write(stream, "x", 1) != -1 || errno != EBADF) std::_Exit(write_did_not_fail_ebadf);
  }
  std::_Exit(none);
}

TEST(posix_standard_streams, closed_ones_are_held_so_no_file_takes_their_place) {
  char folder[] = "/tmp/posix_platform_test.XXXXXX";
  ASSERT_NE(::mkdtemp(folder), nullptr);
  const std::vector<std::vector<int>> cases = {
      {STDOUT_FILENO},
      {STDERR_FILENO},
      {STDIN_FILENO, STDOUT_FILENO},
      {STDOUT_FILENO, STDERR_FILENO},
      {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO},
  };
  for (const std::vector<int>& closed : cases) {
    std::string streams;
    for (const int stream : closed) streams += std::to_string(stream) + " ";
    SCOPED_TRACE("closed: " + streams);
    EXPECT_EXIT(open_files_with_streams_closed(closed, folder), ::testing::ExitedWithCode(none), "");
  }
  ::unlink((std::string(folder) + "/from.txt").c_str());
  ::rmdir(folder);
}

// Converts `pieces` one after the other with one converter.
std::string to_utf8(std::initializer_list<std::string_view> pieces) {
  shift_jis_to_utf8 converter;
  std::string out;
  for (const std::string_view piece : pieces) {
    std::string made(shift_jis_to_utf8::room_for(piece.size()), '\0');
    made.resize(converter.convert(piece, made.data()));
    out += made;
  }
  return out;
}

constexpr std::string_view replacement = "\xef\xbf\xbd";  // U+FFFD

// Every character of every console text is in the table (the table's rows
// are checked against Python's codec by terminal_test.py), and a text split
// anywhere, a double-byte character's two bytes included, converts the same.
TEST(terminal_text, converts_every_console_text_in_any_pieces) {
  for (const std::string_view text : {usage_text, summary_suffix, press_enter_text, unfinished_prefix,
                                      unfinished_suffix, sent_mail_prefix, sent_mail_suffix, utf8_name, utf16_name,
                                      resave_advice}) {
    const std::string whole = to_utf8({text});
    EXPECT_EQ(whole.find(replacement), std::string::npos) << "a character of this text is not in the table:\n" << whole;
    for (std::size_t split = 1; split < text.size(); ++split) {
      ASSERT_EQ(to_utf8({text.substr(0, split), text.substr(split)}), whole) << "split at byte " << split;
    }
  }
}

// What is not one of the table's characters becomes U+FFFD, and the byte
// after a lead byte that is no trail byte stays a character of its own.
TEST(terminal_text, replaces_what_it_does_not_know) {
  const struct {
    std::string_view bytes;
    std::string_view utf8;
  } cases[] = {
      {"plain ASCII\r\n", "plain ASCII\r\n"},
      {"\x82\xcc", "\xe3\x81\xae"},                             // の
      {"\xb1\xdf", "\xef\xbd\xb1\xef\xbe\x9f"},                 // half-width katakana ｱﾟ
      {"\x88\x9f", replacement},                                 // 亜, not in the table
      {"\x82\r\n", "\xef\xbf\xbd\r\n"},                         // a lead byte before a line end
      {"\x80\xa0\xfd", "\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd"},  // bytes that are no character
      {"\x82", ""},                                               // a lead byte held for the next piece
  };
  for (const auto& c : cases) EXPECT_EQ(to_utf8({c.bytes}), c.utf8) << ::testing::PrintToString(std::string(c.bytes));
  EXPECT_EQ(to_utf8({"\x82", "\r\n"}), std::string(replacement) + "\r\n") << "a held lead byte with no trail byte";
  EXPECT_EQ(to_utf8({"\x82", "\xcc"}), "\xe3\x81\xae") << "a held lead byte with its trail byte";
}

}  // namespace
}  // namespace cabinet2mbox::platform
