// plain_run: how many of the buffered lines the mailbox would receive exactly as they were read.
#pragma once

#include "conversion/line_index.h"

#include <cstddef>

namespace cabinet2mbox {

// `bytes` starts at the start of a line, as read: CR LF and all, and the
// line before it was not blank. Returns the size of the longest run of whole
// lines at its start that a message being copied passes to the mailbox byte
// for byte, leaving the machine where it was: every line ends with CR LF;
// none is quoted in the mailbox, begins with a bare LF, or begins with '-'
// after a blank line (it may be the separator); and the last is not blank
// (the machine holds a blank line until it sees the next). 0 when the first
// line does not qualify. The line ends are taken from the index.
std::size_t plain_run_size(const indexed_view& bytes);
// The same in a multipart body, where no line of the run begins with "--"
// either (it may be a delimiter line).
std::size_t plain_run_size_in_multipart(const indexed_view& bytes);

}  // namespace cabinet2mbox
