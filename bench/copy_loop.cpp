// copy_loop: copies a file through 4096-byte read() and write() calls, the floor for a converter with 4096-byte buffers.
//
// Usage: copy_loop [INPUT [OUTPUT]]; standard input and output when absent or "-".
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace {

constexpr std::size_t buffer_size = 4096;

int fail(const char* what) {
  std::fprintf(stderr, "copy_loop: %s: %s\n", what, std::strerror(errno));
  return 1;
}

bool is_stream(const char* name) { return std::strcmp(name, "-") == 0; }

}  // namespace

int main(int argc, char** argv) {
  if (argc > 3) {
    std::fputs("usage: copy_loop [INPUT [OUTPUT]]\n", stderr);
    return 2;
  }
  int in = STDIN_FILENO;
  int out = STDOUT_FILENO;
  if (argc > 1 && !is_stream(argv[1])) {
    in = ::open(argv[1], O_RDONLY | O_CLOEXEC);
    if (in < 0) return fail(argv[1]);
  }
  if (argc > 2 && !is_stream(argv[2])) {
    out = ::open(argv[2], O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (out < 0) return fail(argv[2]);
  }

  char buffer[buffer_size];
  for (;;) {
    const ssize_t got = ::read(in, buffer, buffer_size);
    if (got < 0) {
      if (errno == EINTR) continue;
      return fail("read");
    }
    if (got == 0) break;
    std::size_t done = 0;
    while (done < static_cast<std::size_t>(got)) {
      const ssize_t wrote = ::write(out, buffer + done, static_cast<std::size_t>(got) - done);
      if (wrote < 0) {
        if (errno == EINTR) continue;
        return fail("write");
      }
      done += static_cast<std::size_t>(wrote);
    }
  }
  if (out != STDOUT_FILENO && ::close(out) != 0) return fail("close");
  return 0;
}
