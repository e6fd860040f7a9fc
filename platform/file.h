// The platform's files and console streams: one small implementation per operating system.
#pragma once

#include "conversion/byte_stream.h"

namespace cabinet2mbox::platform {

// An open file, read and written without buffering of its own. It closes
// the file when it goes out of scope unless close() was called first.
class file final : public byte_source, public byte_sink {
public:
  explicit file(int handle) : handle_(handle) {}
  file(const file&) = delete;
  file& operator=(const file&) = delete;
  ~file();

  io_result read_some(char* buffer, std::size_t capacity) override;
  io_result write_some(const char* data, std::size_t size) override;
  // Closes the file now. Returns the system's error number, or 0.
  int close();

private:
  int handle_;
};

struct open_result {
  int handle;  // valid when error is 0
  int error;   // the system's error number
};

// Opens an existing file for reading, shared with other programs for reading
// and writing. A directory is refused with EISDIR.
open_result open_input(const char* name);
// Creates a file for writing (permission bits 0644 requested), or empties an
// existing one, shared like the input. The file that input_handle has open
// (none when it is -1) is refused with EINVAL rather than emptied: writing
// the mailbox over the export would destroy the export.
open_result create_output(const char* name, int input_handle);

// Readies the standard streams: bytes written to standard output and standard
// error pass unchanged, and standard input, output and error are each held
// open, so that no file the program opens takes the place of one. A stream
// that was closed stays unusable: a write to it fails with EBADF. Returns the
// system's error number when a stream cannot be held open, or 0.
int prepare_console();
// Standard output and standard error, written without buffering of their
// own. They belong to whoever started the program, which never closes them.
// Files and pipes get the bytes unchanged; on Windows a console window gets
// the Shift_JIS texts as UTF-16, so that they read right whatever the
// console's code page.
byte_sink& standard_output();
byte_sink& standard_error();

// Whether the console window closes when the program ends, before its texts
// can be read: on Windows, a window opened for the program alone (as a
// double-click in Explorer opens one) that all three standard streams are.
bool console_closes_with_program();
// Waits until a line, or the end of the input, is read from standard input.
void wait_for_enter();

}  // namespace cabinet2mbox::platform
