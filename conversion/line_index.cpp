// line_index: the two kernels that index a read, and the 8-bit question asked of a view.
#include "conversion/line_index.h"

#include "mail_header/simd.h"

#include <cstring>

namespace cabinet2mbox {

void line_index::build(char* b, std::size_t n, index_kernel kernel) {
  blocks_used_ = (n + block_size - 1) / block_size;
  std::memset(b + n, 0, blocks_used_ * block_size - n);
#if CABINET2MBOX_SSE2
  if (kernel == index_kernel::vector) {
    const __m128i lf = _mm_set1_epi8('\n');
    for (std::size_t k = 0; k < blocks_used_; ++k) {
      const auto* p = reinterpret_cast<const __m128i*>(b + k * block_size);
      const __m128i b0 = _mm_loadu_si128(p), b1 = _mm_loadu_si128(p + 1);
      const __m128i b2 = _mm_loadu_si128(p + 2), b3 = _mm_loadu_si128(p + 3);
      const auto bits = [&](__m128i block) {
        return static_cast<std::uint64_t>(static_cast<std::uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(block, lf))));
      };
      lf_[k] = bits(b0) | bits(b1) << 16 | bits(b2) << 32 | bits(b3) << 48;
      const int high = _mm_movemask_epi8(_mm_or_si128(_mm_or_si128(b0, b1), _mm_or_si128(b2, b3)));
      eight_bit_[k] = static_cast<std::uint16_t>(high);
    }
    return;
  }
#else
  (void)kernel;
#endif
  std::memset(lf_, 0, blocks_used_ * sizeof lf_[0]);
  for (const char* p = b; (p = static_cast<const char*>(std::memchr(p, '\n', static_cast<std::size_t>(b + n - p))));
       ++p) {
    const auto at = static_cast<std::size_t>(p - b);
    lf_[at / block_size] |= std::uint64_t{1} << (at % block_size);
  }
  for (std::size_t k = 0; k < blocks_used_; ++k) {
    eight_bit_[k] = holds_8bit({b + k * block_size, block_size});
  }
}

bool line_index::same_as(const line_index& other) const {
  if (blocks_used_ != other.blocks_used_) return false;
  for (std::size_t k = 0; k < blocks_used_; ++k) {
    if (lf_[k] != other.lf_[k] || has_8bit(k) != other.has_8bit(k)) return false;
  }
  return true;
}

bool indexed_view::has_8bit(std::size_t from, std::size_t to) const {
  std::size_t at = begin_ + from;
  const std::size_t stop = begin_ + (to < size() ? to : size());
  while (at < stop) {
    const std::size_t k = at / line_index::block_size;
    const std::size_t block_end = (k + 1) * line_index::block_size;
    // A block that holds one: whether it lies in the view's part of it, its bytes tell.
    const std::size_t end = block_end < stop ? block_end : stop;
    if (index_->has_8bit(k) && holds_8bit({buffer_ + at, end - at})) return true;
    at = block_end;
  }
  return false;
}

}  // namespace cabinet2mbox
