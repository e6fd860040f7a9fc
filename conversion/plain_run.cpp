// plain_run: the walk along a read's line feeds that ends a run of plain message lines where the machine must take over.
#include "conversion/plain_run.h"

#include "conversion/from_quoting.h"

#include <array>

namespace cabinet2mbox {

namespace {

// The bytes a line may start with that make the run look closer at it.
constexpr auto notable_starts = [] {
  std::array<bool, 256> starts{};
  for (const char c : {'\n', '-', 'F', '>'}) starts[static_cast<unsigned char>(c)] = true;
  return starts;
}();

// Whether the line that starts at b[at], after a line that is `after_blank`
// or not, is one the run cannot take: a bare LF; one the mailbox quotes (or
// may, where the bytes end before that is decided: the machine decides
// then); after a blank line, one that begins with '-' (it may be the
// separator); in a multipart body, one that begins with "--" (or may).
template <bool in_multipart>
inline bool machine_takes(const char* b, std::size_t at, std::size_t n, bool after_blank) {
  const char c = b[at];
  if (!notable_starts[static_cast<unsigned char>(c)]) return false;
  if (c == '-') return after_blank || (in_multipart && (at + 1 == n || b[at + 1] == '-'));
  return c == '\n' || quoting_of({b + at, n - at}) != quoting::plain;
}

template <bool in_multipart>
std::size_t run_size(const indexed_view& bytes) {
  const char* const b = bytes.data();
  const std::size_t n = bytes.size();
  // The machine copies a message only after a line that is not blank, so a
  // first line that begins with '-' cannot be the separator.
  if (n == 0 || machine_takes<in_multipart>(b, 0, n, false)) return 0;
  std::size_t kept = 0;  // the end of the last line taken that is not blank
  std::size_t start = 0;
  auto line_feeds = bytes.line_feeds();
  for (;;) {
    // No line starts with its LF here: machine_takes() stops the run before one.
    const std::size_t lf = line_feeds.next();
    if (lf == n || b[lf - 1] != '\r') break;  // not whole, or a bare LF ends it
    // Ended by CR LF, the line is blank when it is that alone.
    const bool blank = lf == start + 1;
    start = lf + 1;
    if (!blank) kept = start;
    if (start == n || machine_takes<in_multipart>(b, start, n, blank)) break;
  }
  return kept;
}

}  // namespace

std::size_t plain_run_size(const indexed_view& bytes) { return run_size<false>(bytes); }
std::size_t plain_run_size_in_multipart(const indexed_view& bytes) { return run_size<true>(bytes); }

}  // namespace cabinet2mbox
