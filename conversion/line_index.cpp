// line_index: a read indexed with the kernel chosen, and the 8-bit question asked of a view.
#include "conversion/line_index.h"

#include "byte_tools/eight_bit.h"

#include <cstring>

namespace cabinet2mbox {

void line_index::build(char* b, std::size_t n, index_kernel kernel) {
  blocks_used_ = (n + block_size - 1) / block_size;
  std::memset(b + n, 0, blocks_used_ * block_size - n);
  if (vector_scans && kernel == index_kernel::vector) {
    for (std::size_t k = 0; k < blocks_used_; ++k) eight_bit_[k] = index_block(b + k * block_size, lf_[k]);
    return;
  }
  for (std::size_t k = 0; k < blocks_used_; ++k) eight_bit_[k] = index_block_portable(b + k * block_size, lf_[k]);
}

bool line_index::same_as(const line_index& other) const {
  if (blocks_used_ != other.blocks_used_) return false;
  for (std::size_t k = 0; k < blocks_used_; ++k) {
    if (lf_[k] != other.lf_[k] || has_8bit(k) != other.has_8bit(k)) return false;
  }
  return true;
}

bool indexed_view::has_8bit(std::size_t from, std::size_t to) const {
  const std::size_t at = begin_ + from;
  const std::size_t stop = begin_ + (to < size() ? to : size());
  if (at >= stop) return false;
  constexpr std::size_t block_size = line_index::block_size;
  const std::size_t first = at / block_size, last = (stop - 1) / block_size;
  // A marked block that lies in the range whole is 8-bit by its mark alone;
  // of one that lies in it in part, the bytes in the range tell.
  const auto part_has_8bit = [&](std::size_t k, std::size_t begin, std::size_t end) {
    return index_->has_8bit(k) && (end - begin == block_size || holds_8bit({buffer_ + begin, end - begin}));
  };
  if (first == last) return part_has_8bit(first, at, stop);
  return part_has_8bit(first, at, (first + 1) * block_size) || index_->any_8bit(first + 1, last) ||
         part_has_8bit(last, last * block_size, stop);
}

}  // namespace cabinet2mbox
