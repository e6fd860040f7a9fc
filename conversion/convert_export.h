// convert_export: one pass over an open export that writes the mailbox and counts its messages.
#pragma once

#include "conversion/line_reader.h"
#include "conversion/line_writer.h"

#include <cstdint>

namespace cabinet2mbox {

struct conversion_result {
  std::int64_t message_count;
  int read_error;   // the system's error number of a failed read, or 0
  int write_error;  // the same for a failed write to the mailbox
};

// Converts until the input ends or a read or write fails. Neither opens nor
// closes anything; what is still buffered in `mailbox` is the caller's to flush.
conversion_result convert_export(line_reader& reader, line_writer& mailbox);

}  // namespace cabinet2mbox
