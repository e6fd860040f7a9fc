// The Windows platform layer: the C runtime's shared opens and binary reads, writes through WriteFile, and the console window.
#include "platform/file.h"
#include "platform/windows_console.h"
#include "platform/windows_errors.h"

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <fcntl.h>
#include <io.h>
#include <share.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/types.h>

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

namespace cabinet2mbox::platform {

namespace {
// Keeps each call's count within the int that _read and _write return.
constexpr std::size_t max_transfer = 1u << 30;

unsigned int transfer_size(std::size_t size) {
  return static_cast<unsigned int>(size < max_transfer ? size : max_transfer);
}

io_result result_of(int moved) {
  if (moved < 0) return {0, errno};
  return {static_cast<std::size_t>(moved), 0};
}

// Through WriteFile, not _write, whose failure on a full disk under Wine loses the count written and gives
// EINVAL (docs/contributing.md, Windows). The handles are binary, so _write would add nothing.
io_result write_to(int handle, const char* data, std::size_t size) {
  const auto os_handle = reinterpret_cast<HANDLE>(::_get_osfhandle(handle));
  if (os_handle == INVALID_HANDLE_VALUE) return {0, EBADF};
  DWORD written = 0;
  if (!::WriteFile(os_handle, data, transfer_size(size), &written, nullptr)) {
    return {0, system_error_number(::GetLastError())};
  }
  return {written, 0};
}

constexpr unsigned int shift_jis = 932;

// The console window that a C runtime handle reads from or writes to, or
// null when it is a file, a pipe or nothing.
HANDLE console_of(int handle) {
  if (handle < 0) return nullptr;
  const auto os_handle = reinterpret_cast<HANDLE>(::_get_osfhandle(handle));
  DWORD mode = 0;
  if (os_handle == INVALID_HANDLE_VALUE || os_handle == nullptr || !::GetConsoleMode(os_handle, &mode)) return nullptr;
  return os_handle;
}

// A standard stream, never closed: a console window gets the Shift_JIS texts as UTF-16 through
// WriteConsoleW, whatever its code page; a file or a pipe gets the bytes unchanged.
class console_stream final : public byte_sink {
public:
  explicit console_stream(int handle) : handle_(handle), window_(console_of(handle)) {}

  io_result write_some(const char* data, std::size_t size) override {
    if (window_ == nullptr) return write_to(handle_, data, size);
    return write_to_window(data, size);
  }

private:
  static constexpr std::size_t piece = 1024;

  // Takes up to one piece of the bytes and writes all of its text.
  io_result write_to_window(const char* data, std::size_t size) {
    wchar_t text[shift_jis_decoder::room_for(piece)];
    const std::size_t take = size < piece ? size : piece;
    const decode_result decoded = decoder_.decode(std::string_view(data, take), text, std::size(text));
    if (decoded.error != 0) return {0, decoded.error};
    for (std::size_t done = 0; done < decoded.units;) {
      DWORD written = 0;
      if (!::WriteConsoleW(window_, text + done, static_cast<DWORD>(decoded.units - done), &written, nullptr)) {
        return {0, system_error_number(::GetLastError())};
      }
      if (written == 0) return {0, EIO};
      done += written;
    }
    return {take, 0};
  }

  int handle_;
  HANDLE window_;
  shift_jis_decoder decoder_;
};

bool is_directory(const char* name) {
  struct _stat64 status {};
  return ::_stat64(name, &status) == 0 && (status.st_mode & _S_IFMT) == _S_IFDIR;
}

// A directory is reported as POSIX does, not as Windows' "access denied"; running out of the C runtime's
// handles, the process's own, is EMFILE, though Wine's runtime says ENFILE.
int open_error(const char* name, errno_t error) {
  if (error == EACCES && is_directory(name)) return EISDIR;
  if (error == ENFILE) return EMFILE;
  return error;
}

// Whether two C runtime handles are open on one file: the same volume and file index.
bool same_file(int first, int second) {
  BY_HANDLE_FILE_INFORMATION a{}, b{};
  const auto os_handle = [](int handle) { return reinterpret_cast<HANDLE>(::_get_osfhandle(handle)); };
  if (first < 0 || second < 0) return false;
  if (!::GetFileInformationByHandle(os_handle(first), &a) || !::GetFileInformationByHandle(os_handle(second), &b)) {
    return false;
  }
  return a.dwVolumeSerialNumber == b.dwVolumeSerialNumber && a.nFileIndexHigh == b.nFileIndexHigh &&
         a.nFileIndexLow == b.nFileIndexLow;
}

// Lets a call on a standard stream the process was started without fail with an error number, not end it.
void ignore_invalid_parameter(const wchar_t*, const wchar_t*, const wchar_t*, unsigned int, std::uintptr_t) {}
}  // namespace

int system_error_number(unsigned long error) {
  switch (error) {
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL: return ENOSPC;
    case ERROR_INVALID_HANDLE: return EBADF;
    case ERROR_ACCESS_DENIED: return EACCES;
    case ERROR_BROKEN_PIPE:
    case ERROR_NO_DATA: return EPIPE;
    case ERROR_NOT_ENOUGH_MEMORY:
    case ERROR_OUTOFMEMORY: return ENOMEM;
    case ERROR_INVALID_PARAMETER:
    case ERROR_INSUFFICIENT_BUFFER: return EINVAL;
    default: return EIO;
  }
}

bool closes_with_program(const console_facts& facts) {
  return facts.processes == 1 && facts.input_is_console && facts.output_is_console && facts.error_is_console;
}

decode_result shift_jis_decoder::decode(std::string_view bytes, wchar_t* out, std::size_t room) {
  std::size_t units = 0;
  const auto convert = [&](const char* data, std::size_t size) {
    // With no room left, MultiByteToWideChar would only count.
    if (units == room) return EINVAL;
    const int made = ::MultiByteToWideChar(shift_jis, 0, data, static_cast<int>(size), out + units,
                                           static_cast<int>(room - units));
    if (made == 0) return system_error_number(::GetLastError());
    units += static_cast<std::size_t>(made);
    return 0;
  };
  if (holding_ && !bytes.empty()) {
    const char pair[2] = {lead_, bytes.front()};
    holding_ = false;
    bytes.remove_prefix(1);
    if (const int error = convert(pair, 2); error != 0) return {units, error};
  }
  // Whole characters, from the first byte on: a byte in the lead byte range
  // may be the trail byte of the character before it.
  std::size_t whole = 0;
  while (whole < bytes.size()) {
    whole += ::IsDBCSLeadByteEx(shift_jis, static_cast<BYTE>(bytes[whole])) ? 2u : 1u;
  }
  if (whole > bytes.size()) {
    whole = bytes.size() - 1;
    lead_ = bytes.back();
    holding_ = true;
  }
  if (whole > 0) {
    if (const int error = convert(bytes.data(), whole); error != 0) return {units, error};
  }
  return {units, 0};
}

io_result file::read_some(char* buffer, std::size_t capacity) {
  return result_of(::_read(handle_, buffer, transfer_size(capacity)));
}

io_result file::write_some(const char* data, std::size_t size) { return write_to(handle_, data, size); }

file::~file() {
  if (handle_ >= 0) ::_close(handle_);
}

int file::close() {
  const int handle = handle_;
  handle_ = -1;
  return ::_close(handle) == 0 ? 0 : errno;
}

open_result open_input(const char* name) {
  int handle = -1;
  const errno_t error = ::_sopen_s(&handle, name, _O_RDONLY | _O_BINARY | _O_NOINHERIT, _SH_DENYNO, 0);
  if (error != 0) return {-1, open_error(name, error)};
  return {handle, 0};
}

open_result create_output(const char* name, int input_handle) {
  int handle = -1;
  const errno_t error =
      ::_sopen_s(&handle, name, _O_WRONLY | _O_CREAT | _O_BINARY | _O_NOINHERIT, _SH_DENYNO, _S_IREAD | _S_IWRITE);
  if (error != 0) return {-1, open_error(name, error)};
  int refused = 0;
  if (same_file(handle, input_handle)) {
    refused = EINVAL;
  } else if (::GetFileType(reinterpret_cast<HANDLE>(::_get_osfhandle(handle))) == FILE_TYPE_DISK) {
    refused = ::_chsize_s(handle, 0);
  }
  if (refused != 0) {
    ::_close(handle);
    return {-1, refused};
  }
  return {handle, 0};
}

// Binary mode, as text mode would put a CR before the LF of each CR LF. The C runtime itself keeps a
// stream the process was started without from being taken by a file: a write to it fails.
int prepare_console() {
  ::_set_invalid_parameter_handler(ignore_invalid_parameter);
  ::_setmode(::_fileno(stdout), _O_BINARY);
  ::_setmode(::_fileno(stderr), _O_BINARY);
  return 0;
}

byte_sink& standard_output() {
  static console_stream stream(::_fileno(stdout));
  return stream;
}

byte_sink& standard_error() {
  static console_stream stream(::_fileno(stderr));
  return stream;
}

bool console_closes_with_program() {
  DWORD processes[2];
  const console_facts facts{::GetConsoleProcessList(processes, static_cast<DWORD>(std::size(processes))),
                            console_of(::_fileno(stdin)) != nullptr, console_of(::_fileno(stdout)) != nullptr,
                            console_of(::_fileno(stderr)) != nullptr};
  return closes_with_program(facts);
}

void wait_for_enter() {
  char line[256];
  for (;;) {
    const int got = ::_read(::_fileno(stdin), line, sizeof line);
    if (got <= 0 || std::memchr(line, '\n', static_cast<std::size_t>(got)) != nullptr) return;
  }
}

}  // namespace cabinet2mbox::platform
