// The platform's files and console streams: one small implementation per operating system.
#pragma once

#include "conversion/byte_stream.h"

namespace cabinet2mbox::platform {

// An open file, read and written without a buffer of its own; it closes itself at the end of its scope.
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

// Opens an existing file for reading, shared with other programs; a directory is refused with EISDIR.
open_result open_input(const char* name);
// Creates or empties a file for writing (mode 0644), shared like the input. The file input_handle has open
// (-1 for none) is refused with EINVAL, as emptying it would destroy the export.
open_result create_output(const char* name, int input_handle);

// Readies the standard streams: bytes pass unchanged, and each stream is held open so that no file the
// program opens takes its place (a write to one that was closed fails with EBADF). Returns an error number or 0.
int prepare_console();
// Standard output and error, never closed, without a buffer of their own. Files and pipes get the bytes
// unchanged; a Windows console window, or a POSIX terminal whose locale is UTF-8, gets the texts converted.
byte_sink& standard_output();
byte_sink& standard_error();

// Whether the console window closes when the program ends, before its texts can be read: on Windows, one
// opened for the program alone, as a double-click in Explorer opens it.
bool console_closes_with_program();
// Waits until a line, or the end of the input, is read from standard input.
void wait_for_enter();

}  // namespace cabinet2mbox::platform
