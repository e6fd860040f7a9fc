// plain_run: where a run of message lines that go to the mailbox unchanged ends, found a vector at a time.
#pragma once

namespace cabinet2mbox {

// A line that begins with one of these may need more than a plain copy: a
// From line to quote ('F', '>'), the separator ('-'), or a blank line of a
// bare LF, which gains a CR.
inline bool opens_plain_line(char c) { return c != 'F' && c != '>' && c != '-' && c != '\n'; }

// `run` is the start of a line whose first byte opens_plain_line() accepts.
// Returns the end of the longest run of whole lines in [run, end) that all end
// in CR LF and whose later lines all begin as opens_plain_line() accepts: the
// byte after the run's last LF, or `run` when the first line does not qualify.
const char* end_of_plain_run(const char* run, const char* end);

}  // namespace cabinet2mbox
