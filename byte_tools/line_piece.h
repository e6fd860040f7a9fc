// line_piece: the most of a line that is taken at a time; a longer line comes in pieces of this size.
#pragma once

#include <cstddef>

namespace cabinet2mbox {

// Line end included: the most of a line the reader's line buffer, or the export block, takes at a time.
inline constexpr std::size_t max_piece_size = 2047;

}  // namespace cabinet2mbox
