// Tests of the POSIX platform layer: who closes a descriptor, and when.
#include "platform/file.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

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

}  // namespace
}  // namespace cabinet2mbox::platform
