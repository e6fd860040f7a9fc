// Tests of the POSIX platform layer: who closes a descriptor and when, and standard streams that were closed.
#include "platform/file.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <string>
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

}  // namespace
}  // namespace cabinet2mbox::platform
