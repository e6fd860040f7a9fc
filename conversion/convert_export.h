// convert_export: one pass over an open export that writes the mailbox and counts its messages.
#pragma once

#include "conversion/limits.h"
#include "conversion/line_reader.h"
#include "conversion/line_writer.h"
#include "conversion/mail_converter.h"

#include <cstdint>

namespace cabinet2mbox {

struct conversion_result {
  std::int64_t message_count;     // messages that ended with their separator line
  std::int64_t mailbox_messages;  // messages the mailbox holds, one the input ended inside included
  bool unfinished;                // the input ended after a message's marker line, before its separator line
  bool utf8_marker_seen;          // a line was the marker line written in UTF-8: the export was re-saved
  std::int64_t sent_mail_count;   // lines outside messages that open a sent message (送信メール), not converted
  int read_error;                 // the system's error number of a failed read, or 0
  int write_error;                // the same for a failed write to the mailbox
};

// How the pass feeds the machine: whole runs of lines taken from each read's
// index where the machine can take them in one go (the program's way), or
// every line stepped on its own (the plain path that tests, the fuzzer and
// the benchmark compare it with).
enum class line_path { index_runs, every_line };

// Converts until the input ends or a read or write fails. Neither opens nor
// closes anything; what is still buffered in `mailbox` is the caller's to flush.
conversion_result convert_export(line_reader& reader, line_writer& mailbox, const conversion_limits& limits = {},
                                 line_path path = line_path::index_runs,
                                 charset_labels labels = charset_labels::made_true);

}  // namespace cabinet2mbox
