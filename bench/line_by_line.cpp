// line_by_line: converts nif.txt to from.txt with every line stepped through the state machine alone, no shortcuts.
//
// Usage: line_by_line, in the folder that holds nif.txt. Prints the number of
// messages converted as the first word of its one line, as the program does,
// so that the benchmark counts its instructions on the same export. It reads
// and writes through the conversion library's reader and writer, but passes
// over none of the runs of lines that the program copies or holds at once.
#include "conversion/byte_stream.h"
#include "conversion/convert_export.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace {

using cabinet2mbox::io_result;

constexpr const char* input_name = "nif.txt";
constexpr const char* output_name = "from.txt";
constexpr std::size_t max_transfer = std::size_t{1} << 30;  // keeps each call's count within ssize_t

io_result result_of(ssize_t moved) {
  if (moved < 0) return {0, errno};
  return {static_cast<std::size_t>(moved), 0};
}

std::size_t capped(std::size_t size) { return size < max_transfer ? size : max_transfer; }

// A file descriptor read with read() and written with write(); the reader and
// the writer retry a call that EINTR interrupted.
class descriptor final : public cabinet2mbox::byte_source, public cabinet2mbox::byte_sink {
public:
  explicit descriptor(int fd) : fd_(fd) {}
  io_result read_some(char* buffer, std::size_t capacity) override {
    return result_of(::read(fd_, buffer, capped(capacity)));
  }
  io_result write_some(const char* data, std::size_t size) override {
    return result_of(::write(fd_, data, capped(size)));
  }

private:
  int fd_;
};

int report(const char* name, int error) {
  std::fprintf(stderr, "line_by_line: %s: %s\n", name, std::strerror(error));
  return 1;
}

// The pass: every line through the machine's step, then the last of it
// written out. Returns the exit status; prints the count after a full pass.
int convert(int in, int out) {
  descriptor input(in);
  descriptor output(out);
  cabinet2mbox::line_reader reader(input);
  cabinet2mbox::line_writer mailbox(output);
  const cabinet2mbox::conversion_result result =
      cabinet2mbox::convert_export(reader, mailbox, {}, cabinet2mbox::line_path::every_line);
  int write_error = mailbox.flush();
  if (::close(out) != 0 && write_error == 0) write_error = errno;
  const int read_error = result.read_error;
  if (read_error != 0) report(input_name, read_error);
  if (write_error != 0) report(output_name, write_error);
  if (read_error != 0 || write_error != 0) return 1;
  std::printf("%lld messages, line by line\n", static_cast<long long>(result.message_count));
  return std::fflush(stdout) == 0 && std::ferror(stdout) == 0 ? 0 : report("standard output", errno);
}

}  // namespace

int main() {
  const int in = ::open(input_name, O_RDONLY | O_CLOEXEC);
  if (in < 0) return report(input_name, errno);
  const int out = ::open(output_name, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (out < 0) return report(output_name, errno);
  const int status = convert(in, out);
  ::close(in);
  return status;
}
