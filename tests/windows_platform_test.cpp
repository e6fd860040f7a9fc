// Tests of the Windows platform layer: bytes kept both ways, open sharing, the error numbers of failed opens and
// writes, and the console window.
#include "platform/file.h"

#include "front_end/console_texts.h"
#include "platform/windows_console.h"
#include "platform/windows_errors.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <deque>
#include <direct.h>
#include <fcntl.h>
#include <filesystem>
#include <io.h>
#include <share.h>
#include <string>
#include <string_view>
#include <sys/stat.h>
#include <vector>

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

namespace cabinet2mbox::platform {
namespace {

namespace fs = std::filesystem;

// A fresh folder for each test, removed afterwards; tests run in parallel.
class windows_files : public ::testing::Test {
protected:
  void SetUp() override {
    folder_ = fs::current_path() / ("windows_platform_" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
    fs::remove_all(folder_);
    fs::create_directory(folder_);
  }
  void TearDown() override {
    std::error_code ignored;
    fs::remove_all(folder_, ignored);
  }

  std::string path(const char* name) const { return (folder_ / name).string(); }

  void make_file(const char* name, const std::string& bytes) const {
    std::FILE* f = std::fopen(path(name).c_str(), "wb");
    ASSERT_NE(f, nullptr);
    ASSERT_EQ(std::fwrite(bytes.data(), 1, bytes.size(), f), bytes.size());
    std::fclose(f);
  }

  // Another program's open, with its own sharing mode.
  int open_elsewhere(const char* name, int sharing) const {
    int handle = -1;
    EXPECT_EQ(::_sopen_s(&handle, path(name).c_str(), _O_RDWR | _O_BINARY, sharing, 0), 0);
    return handle;
  }

private:
  fs::path folder_;
};

std::string read_all(file& f) {
  std::string bytes;
  char buffer[1000];
  for (;;) {
    const io_result r = f.read_some(buffer, sizeof buffer);
    EXPECT_EQ(r.error, 0);
    if (r.size == 0) return bytes;
    bytes.append(buffer, r.size);
  }
}

// Neither side may act as a text file: CR LF, a lone CR, 0x1A and NUL all
// pass unchanged, so that the line rules are applied once, by the program.
TEST_F(windows_files, keep_every_byte_both_ways) {
  std::string bytes = "CR LF\r\nLF\nCR\rCR CR LF\r\r\nSUB\x1a after\0NUL \x8e\xf3\x90M\xff\r";
  bytes.append(std::string(10000, 'x') + "\n\x1a");

  const open_result out = create_output(path("from.txt").c_str(), -1);
  ASSERT_EQ(out.error, 0);
  file output(out.handle);
  std::size_t written = 0;
  while (written < bytes.size()) {
    const io_result r = output.write_some(bytes.data() + written, bytes.size() - written);
    ASSERT_EQ(r.error, 0);
    ASSERT_GT(r.size, 0u);
    written += r.size;
  }
  ASSERT_EQ(output.close(), 0);
  EXPECT_EQ(fs::file_size(path("from.txt")), bytes.size());

  const open_result in = open_input(path("from.txt").c_str());
  ASSERT_EQ(in.error, 0);
  file input(in.handle);
  EXPECT_EQ(read_all(input), bytes);
  EXPECT_EQ(input.close(), 0);
}

TEST_F(windows_files, create_output_empties_an_existing_file_and_leaves_it_writable) {
  make_file("from.txt", std::string(5000, 'o'));
  const open_result out = create_output(path("from.txt").c_str(), -1);
  ASSERT_EQ(out.error, 0);
  file output(out.handle);
  EXPECT_EQ(fs::file_size(path("from.txt")), 0u);
  ASSERT_EQ(output.close(), 0);
  EXPECT_EQ(::_access(path("from.txt").c_str(), 06), 0) << "read and write permission";
}

// A file closes its handle once: when it goes out of scope (Windows then
// lets the file be deleted), or at close() and then never again, so that a
// handle that has taken the same number since stays open.
TEST_F(windows_files, close_their_handle_once) {
  make_file("nif.txt", "export\r\n");
  {
    const open_result in = open_input(path("nif.txt").c_str());
    ASSERT_EQ(in.error, 0);
    file f(in.handle);
  }
  EXPECT_EQ(std::remove(path("nif.txt").c_str()), 0) << "left open when the file went out of scope";

  int reused = -1;
  {
    const open_result out = create_output(path("from.txt").c_str(), -1);
    ASSERT_EQ(out.error, 0);
    file f(out.handle);
    EXPECT_EQ(f.close(), 0);
    reused = open_elsewhere("from.txt", _SH_DENYNO);
    ASSERT_EQ(reused, out.handle) << "the lowest free number is taken again";
  }
  EXPECT_EQ(::_close(reused), 0) << "closed a second time when the file went out of scope";
}

// Both files stay open to other programs for reading and writing, in either
// order of opening, and cannot be deleted while the program has them.
TEST_F(windows_files, are_shared_for_reading_and_writing_not_for_deletion) {
  make_file("nif.txt", "export\r\n");
  struct opener {
    const char* name;
    open_result (*open)(const char*);
  };
  const auto create_output_alone = [](const char* name) { return create_output(name, -1); };
  for (const opener o : {opener{"nif.txt", open_input}, opener{"from.txt", create_output_alone}}) {
    SCOPED_TRACE(o.name);
    const open_result ours = o.open(path(o.name).c_str());
    ASSERT_EQ(ours.error, 0);
    file f(ours.handle);
    const int theirs = open_elsewhere(o.name, _SH_DENYNO);
    EXPECT_GE(theirs, 0);
    EXPECT_NE(std::remove(path(o.name).c_str()), 0);
    EXPECT_EQ(errno, EACCES);
    if (theirs >= 0) ::_close(theirs);
    EXPECT_EQ(f.close(), 0);
  }
  for (const opener o : {opener{"nif.txt", open_input}, opener{"from.txt", create_output_alone}}) {
    SCOPED_TRACE(std::string(o.name) + " held open by another program");
    const int theirs = open_elsewhere(o.name, _SH_DENYNO);
    const open_result ours = o.open(path(o.name).c_str());
    EXPECT_EQ(ours.error, 0);
    if (ours.error == 0) {
      file f(ours.handle);
      EXPECT_EQ(f.close(), 0);
    }
    if (theirs >= 0) ::_close(theirs);
  }
}

// Failed opens carry errno values, which the front end turns into its texts.
TEST_F(windows_files, failed_opens_carry_the_error_number) {
  ASSERT_EQ(::_mkdir(path("folder").c_str()), 0);
  make_file("locked.txt", "held\r\n");
  const int locker = open_elsewhere("locked.txt", _SH_DENYRW);

  struct failure {
    const char* what;
    std::string name;
    int input_error;
    int output_error;
  };
  const std::vector<failure> failures = {
      {"missing file", path("missing.txt"), ENOENT, 0},
      {"missing folder", path("missing") + "\\nif.txt", ENOENT, ENOENT},
      {"a directory", path("folder"), EISDIR, EISDIR},
      {"held without sharing", path("locked.txt"), EACCES, EACCES},
      {"a name the file system rejects", path("bad<name>.txt"), EINVAL, EINVAL},
  };
  for (const failure& f : failures) {
    SCOPED_TRACE(f.what);
    const open_result in = open_input(f.name.c_str());
    EXPECT_EQ(in.error, f.input_error);
    if (in.error == 0) file(in.handle).close();
    const open_result out = create_output(f.name.c_str(), -1);
    EXPECT_EQ(out.error, f.output_error);
    if (out.error == 0) file(out.handle).close();
  }
  if (locker >= 0) ::_close(locker);
}

TEST_F(windows_files, running_out_of_handles_is_emfile) {
  make_file("nif.txt", "export\r\n");
  std::deque<file> open_files;
  open_result r{};
  // The C runtime's table holds a few thousand handles; the bound only stops
  // a runaway loop.
  for (int i = 0; i < 100000; ++i) {
    r = open_input(path("nif.txt").c_str());
    if (r.error != 0) break;
    open_files.emplace_back(r.handle);
  }
  EXPECT_EQ(r.error, EMFILE);
  for (file& f : open_files) f.close();
}

// The system's error codes as the program reports them: a full disk as one
// (not as the EINVAL that Wine's C runtime gives, which the readme explains
// as a link), and the other failures of a write or a console call as the C
// runtime would name them.
TEST(system_error_number, names_a_full_disk_and_every_other_failure_of_a_write) {
  struct failure {
    const char* what;
    unsigned long error;
    int reported;
  };
  const std::vector<failure> failures = {
      {"disk full", ERROR_DISK_FULL, ENOSPC},
      {"disk full through a handle", ERROR_HANDLE_DISK_FULL, ENOSPC},
      {"a closed handle", ERROR_INVALID_HANDLE, EBADF},
      {"access denied", ERROR_ACCESS_DENIED, EACCES},
      {"a broken pipe", ERROR_BROKEN_PIPE, EPIPE},
      {"a pipe being closed", ERROR_NO_DATA, EPIPE},
      {"no memory", ERROR_NOT_ENOUGH_MEMORY, ENOMEM},
      {"no memory either", ERROR_OUTOFMEMORY, ENOMEM},
      {"an invalid parameter", ERROR_INVALID_PARAMETER, EINVAL},
      {"a buffer too small", ERROR_INSUFFICIENT_BUFFER, EINVAL},
      {"a device failure", ERROR_GEN_FAILURE, EIO},
  };
  for (const failure& f : failures) {
    SCOPED_TRACE(f.what);
    EXPECT_EQ(system_error_number(f.error), f.reported);
  }
}

// Waiting for Enter: only in a window that was opened for the program alone
// and that every standard stream is.
TEST(console_window, closes_with_program_when_opened_for_it_alone_with_every_stream_on_it) {
  struct start {
    const char* how;
    console_facts facts;
    bool closes;
  };
  const std::vector<start> starts = {
      {"a double-click in Explorer", {1, true, true, true}, true},
      {"from a command prompt or a script", {2, true, true, true}, false},
      {"beside two other programs", {3, true, true, true}, false},
      {"without a console", {0, false, false, false}, false},
      {"its own window, standard input redirected", {1, false, true, true}, false},
      {"its own window, standard output redirected", {1, true, false, true}, false},
      {"its own window, standard error redirected", {1, true, true, false}, false},
  };
  for (const start& s : starts) {
    SCOPED_TRACE(s.how);
    EXPECT_EQ(closes_with_program(s.facts), s.closes);
  }
}

// Decodes the bytes in pieces of at most `piece` bytes, each into exactly
// the room that the decoder asks for.
std::wstring decode_in_pieces(std::string_view bytes, std::size_t piece) {
  shift_jis_decoder decoder;
  std::wstring text;
  while (!bytes.empty()) {
    const std::string_view part = bytes.substr(0, piece);
    std::vector<wchar_t> room(shift_jis_decoder::room_for(part.size()));
    const decode_result r = decoder.decode(part, room.data(), room.size());
    EXPECT_EQ(r.error, 0);
    EXPECT_LE(r.units, room.size());
    text.append(room.data(), r.units);
    bytes.remove_prefix(part.size());
  }
  return text;
}

std::wstring decode_whole(std::string_view bytes) { return decode_in_pieces(bytes, bytes.size()); }

const std::wstring usage_in_utf16 =
    L"\n"
    L"Nifty Manager \u306e\u30e1\u30fc\u30eb\u3092 UNIX From \u5f62\u5f0f\u306b\u5909\u63db\u3057\u307e\u3059\n"
    L"\u5bfe\u8c61\u306f\u30ab\u30ec\u30f3\u30c8\u30c7\u30a3\u30ec\u30af\u30c8\u3067\u3001\n"
    L"\u5165\u529b\u30d5\u30a1\u30a4\u30eb 'nif.txt'  (Nifty Manager\u304b\u3089)\n"
    L"\u51fa\u529b\u30d5\u30a1\u30a4\u30eb 'from.txt' (UNIX From\u5f62\u5f0f)\n"
    L"\u3067\u3059\u3002\n"
    L"\n"
    L"Nifty Manager \u306e\u30ad\u30e3\u30d3\u30cd\u30c3\u30c8\u3092\u30d5\u30a1\u30a4\u30eb\u306b\u66f8\u304d\u51fa\u3059\u306b\u306f\u3001\n"
    L"\u30e1\u30fc\u30eb\u3092\u9078\u3093\u3067\u3001\u30aa\u30d7\u30b7\u30e7\u30f3/\u30c6\u30ad\u30b9\u30c8\u30d5\u30a1\u30a4\u30eb\u3078\u306e\u66f8\u304d\u51fa\u3057\n"
    L"\u3067\u884c\u3044\u307e\u3059\u3002\n"
    L"\n"
    L"UNIX From \u5f62\u5f0f\u306f\u3001\u305f\u3044\u3066\u3044\u306e\u30e1\u30fc\u30e9\u30fc\u3067\u30b5\u30dd\u30fc\u30c8\u3055\u308c\u3066\u3044\u307e\u3059\n";

// What a console window shows: every console text in UTF-16, CR LF kept.
TEST(shift_jis_decoder, turns_the_console_texts_into_utf16) {
  struct text {
    const char* what;
    std::string bytes;
    std::wstring shown;
  };
  const std::vector<text> texts = {
      {"usage", std::string(usage_text), usage_in_utf16},
      {"summary", "12" + std::string(summary_suffix),
       L"12 \u30e1\u30fc\u30eb\u51e6\u7406\u3057\u307e\u3057\u305f\n"},
      {"press Enter", std::string(press_enter_text),
       L"Enter \u30ad\u30fc\u3092\u62bc\u3059\u3068\u7d42\u4e86\u3057\u307e\u3059\u3002\n"},
      {"sent mail", std::string(sent_mail_prefix) + "3" + std::string(sent_mail_suffix),
       L"\u9001\u4fe1\u30e1\u30fc\u30eb\u304c 3 \u901a\u3042\u308a\u307e\u3057\u305f\u304c\u3001\u5909\u63db"
       L"\u3057\u3066\u3044\u307e\u305b\u3093\uff08\u53d7\u4fe1\u30e1\u30fc\u30eb\u3060\u3051\u3092\u5909"
       L"\u63db\u3057\u307e\u3059\uff09\n"},
      {"an error line, CR LF", "stdout: No space left on device\r\n", L"stdout: No space left on device\r\n"},
  };
  for (const text& t : texts) {
    SCOPED_TRACE(t.what);
    EXPECT_EQ(decode_whole(t.bytes), t.shown);
  }
}

// However the texts are cut into writes, the window shows the same: a lead
// byte that ends a piece waits for its trail byte, and a trail byte in the
// lead byte range ("\x83\x81", メ) that ends a piece is not taken for a lead.
TEST(shift_jis_decoder, joins_a_character_cut_between_two_pieces) {
  const std::string bytes = "4" + std::string(summary_suffix) + std::string(usage_text) + std::string(press_enter_text);
  const std::wstring whole = decode_whole(bytes);
  for (std::size_t cut = 1; cut < bytes.size(); ++cut) {
    SCOPED_TRACE("cut after byte " + std::to_string(cut));
    shift_jis_decoder decoder;
    std::wstring text;
    for (const std::string_view part : {std::string_view(bytes).substr(0, cut), std::string_view(bytes).substr(cut)}) {
      std::vector<wchar_t> room(shift_jis_decoder::room_for(part.size()));
      const decode_result r = decoder.decode(part, room.data(), room.size());
      ASSERT_EQ(r.error, 0);
      text.append(room.data(), r.units);
    }
    ASSERT_EQ(text, whole);
  }
  EXPECT_EQ(decode_in_pieces(bytes, 1), whole);
}

// Bytes that are no Shift_JIS text (every byte value, lone lead bytes, lead
// bytes before line ends) still fit the room the decoder asks for.
TEST(shift_jis_decoder, any_bytes_fit_the_room_it_asks_for) {
  std::string bytes;
  for (int value = 0; value < 256; ++value) bytes += static_cast<char>(value);
  for (int value = 255; value >= 0; --value) bytes += {static_cast<char>(value), '\n', static_cast<char>(value), '\r'};
  for (std::size_t piece = 1; piece <= 7; ++piece) {
    SCOPED_TRACE("pieces of " + std::to_string(piece));
    decode_in_pieces(bytes, piece);
  }
}

}  // namespace
}  // namespace cabinet2mbox::platform
