// run_converter: the program's one run, from opening the two files to the exit status.
#pragma once

namespace cabinet2mbox {

// Converts "nif.txt" in the current folder into "from.txt" and returns the
// exit status: 0 after a conversion, 1 after any failure.
int run_converter();

}  // namespace cabinet2mbox
