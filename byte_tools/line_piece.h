// line_piece: the most of a line that is taken at a time; a longer line comes in pieces of this size.
#pragma once

#include <cstddef>

namespace cabinet2mbox {

// The longest piece of a line, its line end included: what the reader's line
// buffer takes of a line that crosses a refill, and what the export block
// reads of a line.
inline constexpr std::size_t max_piece_size = 2047;

}  // namespace cabinet2mbox
