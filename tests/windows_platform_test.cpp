// Tests of the Windows platform layer: bytes kept both ways, open sharing, and the error numbers of failed opens.
#include "platform/file.h"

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
#include <sys/stat.h>
#include <vector>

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

}  // namespace
}  // namespace cabinet2mbox::platform
