// The POSIX platform layer: open, read, write and close on file descriptors, and a UTF-8 terminal's texts.
#include "platform/file.h"
#include "platform/terminal_text.h"

#include <cerrno>
#include <clocale>
#include <fcntl.h>
#include <langinfo.h>
#include <sys/stat.h>
#include <string_view>
#include <unistd.h>

namespace cabinet2mbox::platform {

namespace {
constexpr std::size_t max_transfer = 1u << 30;  // keeps each call's count within ssize_t

io_result result_of(ssize_t moved) {
  if (moved < 0) return {0, errno};
  return {static_cast<std::size_t>(moved), 0};
}

io_result write_to(int handle, const char* data, std::size_t size) {
  return result_of(::write(handle, data, size < max_transfer ? size : max_transfer));
}

// Whether the user's locale (LC_ALL, LC_CTYPE, LANG) is UTF-8; the program's own locale goes back to "C"
// at once, as the console's encoding is the one thing it takes from the environment.
bool locale_is_utf8() {
  if (std::setlocale(LC_CTYPE, "") == nullptr) return false;
  const char* codeset = ::nl_langinfo(CODESET);
  bool utf8 = false;
  if (codeset != nullptr) {
    char name[8] = {};
    std::size_t used = 0;
    for (; *codeset != '\0' && used < sizeof name - 1; ++codeset) {
      if (*codeset == '-') continue;
      name[used++] = static_cast<char>(*codeset >= 'A' && *codeset <= 'Z' ? *codeset - 'A' + 'a' : *codeset);
    }
    utf8 = *codeset == '\0' && std::string_view(name, used) == "utf8";
  }
  std::setlocale(LC_CTYPE, "C");
  return utf8;
}

bool is_utf8_terminal(int handle) {
  if (::isatty(handle) != 1) return false;
  static const bool utf8 = locale_is_utf8();
  return utf8;
}

// A standard stream, never closed: a terminal whose locale is UTF-8 gets the Shift_JIS texts as UTF-8,
// anything else the bytes unchanged.
class console_stream final : public byte_sink {
public:
  explicit console_stream(int handle) : handle_(handle), utf8_(is_utf8_terminal(handle)) {}

  io_result write_some(const char* data, std::size_t size) override {
    if (!utf8_) return write_to(handle_, data, size);
    return write_as_utf8(data, size);
  }

private:
  static constexpr std::size_t piece = 1024;

  // Takes up to one piece of the bytes and writes all of its UTF-8.
  io_result write_as_utf8(const char* data, std::size_t size) {
    char text[shift_jis_to_utf8::room_for(piece)];
    const std::size_t take = size < piece ? size : piece;
    const std::size_t made = converter_.convert(std::string_view(data, take), text);
    for (std::size_t done = 0; done < made;) {
      const io_result wrote = write_to(handle_, text + done, made - done);
      if (wrote.error == EINTR) continue;
      if (wrote.error != 0) return wrote;
      if (wrote.size == 0) return {0, EIO};
      done += wrote.size;
    }
    return {take, 0};
  }

  int handle_;
  bool utf8_;
  shift_jis_to_utf8 converter_;
};
}  // namespace

io_result file::read_some(char* buffer, std::size_t capacity) {
  return result_of(::read(handle_, buffer, capacity < max_transfer ? capacity : max_transfer));
}

io_result file::write_some(const char* data, std::size_t size) { return write_to(handle_, data, size); }

file::~file() {
  if (handle_ >= 0) ::close(handle_);
}

int file::close() {
  const int handle = handle_;
  handle_ = -1;
  return ::close(handle) == 0 ? 0 : errno;
}

open_result open_input(const char* name) {
  const int fd = ::open(name, O_RDONLY | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) return {-1, errno};
  struct stat status {};
  if (::fstat(fd, &status) == 0 && S_ISDIR(status.st_mode)) {
    ::close(fd);
    return {-1, EISDIR};
  }
  return {fd, 0};
}

open_result create_output(const char* name, int input_handle) {
  const int fd = ::open(name, O_WRONLY | O_CREAT | O_CLOEXEC | O_NOCTTY, 0644);
  if (fd < 0) return {-1, errno};
  struct stat output {}, input {};
  int error = 0;
  if (::fstat(fd, &output) != 0) {
    error = errno;
  } else if (::fstat(input_handle, &input) == 0 && input.st_dev == output.st_dev && input.st_ino == output.st_ino) {
    error = EINVAL;
  } else if (S_ISREG(output.st_mode) && output.st_size > 0 && ::ftruncate(fd, 0) != 0) {
    error = errno;
  }
  if (error != 0) {
    ::close(fd);
    return {-1, error};
  }
  return {fd, 0};
}

// A closed standard stream gets the null device, opened read-only on the lowest free descriptor, which is
// its own as those below are open by then; a write to it fails with EBADF, as to a closed one.
int prepare_console() {
  for (int stream = STDIN_FILENO; stream <= STDERR_FILENO; ++stream) {
    if (::fcntl(stream, F_GETFD) != -1 || errno != EBADF) continue;
    if (::open("/dev/null", O_RDONLY | O_NOCTTY) < 0) return errno;
  }
  return 0;
}

byte_sink& standard_output() {
  static console_stream stream(STDOUT_FILENO);
  return stream;
}

byte_sink& standard_error() {
  static console_stream stream(STDERR_FILENO);
  return stream;
}

// A terminal stays open when the program ends.
bool console_closes_with_program() { return false; }
void wait_for_enter() {}

}  // namespace cabinet2mbox::platform
