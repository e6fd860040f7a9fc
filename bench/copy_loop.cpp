// copy_loop: copies a file through read() and write() calls of one buffer size, the floor for a converter with buffers of that size.
//
// Usage: copy_loop [--buffer BYTES] [INPUT [OUTPUT]]; standard input and
// output when absent or "-". BYTES is the buffer's size, 4096 by default.
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <unistd.h>

namespace {

constexpr std::size_t default_buffer_size = 4096;
constexpr std::size_t max_buffer_size = std::size_t{1} << 30;  // keeps each call's count within ssize_t

int fail(const char* what) {
  std::fprintf(stderr, "copy_loop: %s: %s\n", what, std::strerror(errno));
  return 1;
}

int usage() {
  std::fputs("usage: copy_loop [--buffer BYTES] [INPUT [OUTPUT]]\n", stderr);
  return 2;
}

bool is_stream(const char* name) { return std::strcmp(name, "-") == 0; }

// A whole number of bytes from 1 to max_buffer_size, or 0 when the text is not one.
std::size_t parse_size(const char* text) {
  std::size_t size = 0;
  const char* end = text + std::strlen(text);
  const auto parsed = std::from_chars(text, end, size);
  if (parsed.ec != std::errc{} || parsed.ptr != end || size > max_buffer_size) return 0;
  return size;
}

// The descriptor for `name`: `standard` for "-", else the file opened with
// `flags`; -1 after reporting that it cannot be opened.
int open_named(const char* name, int flags, int standard) {
  if (is_stream(name)) return standard;
  const int fd = ::open(name, flags | O_CLOEXEC, 0644);
  if (fd < 0) fail(name);
  return fd;
}

// Writes all of `size` bytes, however many calls it takes; false when a write fails.
bool write_all(int out, const char* data, std::size_t size) {
  std::size_t done = 0;
  while (done < size) {
    const ssize_t wrote = ::write(out, data + done, size - done);
    if (wrote < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    done += static_cast<std::size_t>(wrote);
  }
  return true;
}

// Copies `in` to `out` through a buffer of `size` bytes; returns the exit status.
int copy(int in, int out, std::size_t size) {
  const std::unique_ptr<char[]> buffer(new char[size]);
  for (;;) {
    const ssize_t got = ::read(in, buffer.get(), size);
    if (got < 0) {
      if (errno == EINTR) continue;
      return fail("read");
    }
    if (got == 0) return 0;
    if (!write_all(out, buffer.get(), static_cast<std::size_t>(got))) return fail("write");
  }
}

}  // namespace

int main(int argc, char** argv) {
  std::size_t size = default_buffer_size;
  int arg = 1;
  if (arg < argc && std::strcmp(argv[arg], "--buffer") == 0) {
    if (arg + 1 >= argc || (size = parse_size(argv[arg + 1])) == 0) return usage();
    arg += 2;
  }
  if (argc - arg > 2) return usage();
  const int in = arg < argc ? open_named(argv[arg], O_RDONLY, STDIN_FILENO) : STDIN_FILENO;
  if (in < 0) return 1;
  const int out = arg + 1 < argc ? open_named(argv[arg + 1], O_WRONLY | O_CREAT | O_TRUNC, STDOUT_FILENO) : STDOUT_FILENO;
  if (out < 0) return 1;
  if (const int status = copy(in, out, size); status != 0) return status;
  if (out != STDOUT_FILENO && ::close(out) != 0) return fail("close");
  return 0;
}
