// name_scan: how many bytes at the start of a line can be a header field's name, found a vector at a time.
#pragma once

#include <cstddef>
#include <string_view>

namespace cabinet2mbox {

// The number of bytes at the start of `text` that are printable ASCII other
// than ':', the bytes a field name is made of.
std::size_t name_bytes_size(std::string_view text);

// The same, one byte at a time: what name_bytes_size() must equal on every input.
std::size_t name_bytes_size_portable(std::string_view text);

}  // namespace cabinet2mbox
