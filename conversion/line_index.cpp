// line_index: the two kernels that index a read, and the 8-bit question asked of a view.
#include "conversion/line_index.h"

#include "mail_header/simd.h"

#include <cstring>

namespace cabinet2mbox {

namespace {

constexpr std::uint64_t byte_ones = 0x0101010101010101u;
constexpr std::uint64_t top_bits = 0x8080808080808080u;
constexpr std::uint64_t low_bits = 0x7f7f7f7f7f7f7f7fu;
constexpr std::uint64_t not_line_feeds = ~(byte_ones * '\n');
// A word whose bytes hold only their top bits, times this, has byte i's top
// bit at bit 56 + i: every partial product lands on a bit of its own, so
// nothing carries.
constexpr std::uint64_t gather_top_bits = 0x0002040810204081u;

// The word of eight bytes at `at`.
std::uint64_t word_at(const char* at) {
  std::uint64_t word;
  std::memcpy(&word, at, sizeof word);
  return word;
}

// The top bit of each of a word's bytes, set where the byte is a line feed.
// A byte of the word ^ ~'\n' is 0xff there; less 0x7f, only 0x80 keeps its
// top bit. Where no byte is 0x80 or above, no byte borrows from the next;
// otherwise the top bits are taken off first and put back.
template <bool seven_bit>
std::uint64_t line_feed_top_bits(std::uint64_t word) {
  if constexpr (seven_bit) {
    return ((word ^ not_line_feeds) - low_bits) & top_bits;
  } else {
    return ((((word & low_bits) ^ not_line_feeds) - low_bits) & ~word) & top_bits;
  }
}

// The line feeds of a 64-byte block, as the bits of its index entry. Most
// words hold none, and those only test.
template <bool seven_bit>
std::uint64_t line_feed_bits(const char* block) {
  std::uint64_t lf = 0;
  for (std::size_t i = 0; i < 8; ++i) {
    const std::uint64_t found = line_feed_top_bits<seven_bit>(word_at(block + 8 * i));
    if (found != 0) lf |= (found * gather_top_bits) >> 56 << (8 * i);
  }
  return lf;
}

// The portable kernel: one 64-byte block, eight bytes a turn with no byte
// taken alone. Sets `lf` and gives the block's 8-bit mark.
std::uint16_t index_block(const char* block, std::uint64_t& lf) {
  if (!holds_8bit({block, line_index::block_size})) {
    lf = line_feed_bits<true>(block);
    return 0;
  }
  lf = line_feed_bits<false>(block);
  return 1;
}

}  // namespace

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
  for (std::size_t k = 0; k < blocks_used_; ++k) {
    eight_bit_[k] = index_block(b + k * block_size, lf_[k]);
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
