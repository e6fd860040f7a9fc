// The narrow seam between the conversion and the files: read some bytes, write some bytes.
#pragma once

#include <cstddef>

namespace cabinet2mbox {

// Outcome of one read or write: how many bytes moved, and the system's error
// number when the call failed (0 otherwise). A read of 0 bytes with no error
// is the end of the input.
struct io_result {
  std::size_t size;
  int error;
};

// Something bytes can be read from. Crossed once per buffer, never per line.
class byte_source {
public:
  virtual io_result read_some(char* buffer, std::size_t capacity) = 0;

protected:
  ~byte_source() = default;
};

// Something bytes can be written to. A write may take fewer bytes than given.
class byte_sink {
public:
  virtual io_result write_some(const char* data, std::size_t size) = 0;

protected:
  ~byte_sink() = default;
};

}  // namespace cabinet2mbox
