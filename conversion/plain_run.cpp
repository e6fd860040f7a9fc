// plain_run: the walk along a read's line feeds that ends a run of plain message lines where the machine must take over.
#include "conversion/plain_run.h"

#include "conversion/from_quoting.h"
#include "conversion/line.h"

namespace cabinet2mbox {

namespace {

// Whether the line that starts at b[at] is one the run cannot take at its
// start: a bare LF, or one the mailbox quotes (or may, where the bytes end
// before that is decided: the machine decides then).
bool machine_takes(const char* b, std::size_t at, std::size_t n) {
  return b[at] == '\n' || (may_start_quoted(b[at]) && quoting_of({b + at, n - at}) != quoting::plain);
}

}  // namespace

std::size_t plain_run_size(const indexed_view& bytes) {
  const char* const b = bytes.data();
  const std::size_t n = bytes.size();
  // The machine copies a message only after a line that is not blank, so a
  // first line that begins with '-' cannot be the separator.
  if (n == 0 || machine_takes(b, 0, n)) return 0;
  std::size_t kept = 0;  // the end of the last line taken that is not blank
  std::size_t start = 0;
  for (;;) {
    const std::size_t lf = bytes.next_lf(start);
    if (lf == n || lf == start || b[lf - 1] != '\r') break;  // not whole, or a bare LF ends it
    const bool blank = is_blank(whole_line(b + start, b + lf));
    start = lf + 1;
    if (!blank) kept = start;
    if (start == n || machine_takes(b, start, n) || (blank && b[start] == '-')) break;
  }
  return kept;
}

}  // namespace cabinet2mbox
