// scans: the byte scans that have an SSE2 kernel, each beside its portable twin, which gives the same answer on any target.
#pragma once

#include "byte_tools/byte_classes.h"
#include "byte_tools/eight_bit.h"
#include "byte_tools/simd.h"

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

namespace cabinet2mbox {

// Each scan X has a twin X_portable that gives the same answer eight bytes a turn on any target. With
// SSE2, X is a vector kernel; without, it is the twin itself.
inline constexpr bool vector_scans = CABINET2MBOX_SSE2 != 0;

// The bytes index_block() looks at.
inline constexpr std::size_t index_block_size = 64;

namespace detail {

inline constexpr std::uint64_t byte_ones = 0x0101010101010101u;
inline constexpr std::uint64_t top_bits = 0x8080808080808080u;
inline constexpr std::uint64_t low_bits = 0x7f7f7f7f7f7f7f7fu;

inline std::uint64_t word_at(const char* at) {
  std::uint64_t word;
  std::memcpy(&word, at, sizeof word);
  return word;
}

// The top bit of each byte that is a line feed: xor ~'\n' makes it 0xff, the one byte that keeps its top
// bit less 0x7f. Exact, as every byte is 0x80 or more then and none borrows (8-bit bytes have their top
// bits taken off first, and are left out after).
template <bool seven_bit>
std::uint64_t line_feed_top_bits(std::uint64_t word) {
  constexpr std::uint64_t not_line_feeds = ~(byte_ones * '\n');
  if constexpr (seven_bit) {
    return ((word ^ not_line_feeds) - low_bits) & top_bits;
  } else {
    return ((((word & low_bits) ^ not_line_feeds) - low_bits) & ~word) & top_bits;
  }
}

// The line feeds of a block, as index_block() gives them; a word without one costs only its test.
template <bool seven_bit>
std::uint64_t line_feed_bits(const char* block) {
  // Times a word of top bits only, it puts byte i's top bit at bit 56 + i: exact, as no two partial products meet.
  constexpr std::uint64_t gather_top_bits = 0x0002040810204081u;
  std::uint64_t lf = 0;
  for (std::size_t i = 0; i < 8; ++i) {
    const std::uint64_t found = line_feed_top_bits<seven_bit>(word_at(block + 8 * i));
    if (found != 0) lf |= (found * gather_top_bits) >> 56 << (8 * i);
  }
  return lf;
}

}  // namespace detail

// Sets bit i of `lf` where block[i] is a line feed; returns non-zero if the block holds a byte of 0x80 or above.
inline std::uint16_t index_block_portable(const char* block, std::uint64_t& lf) {
  if (!holds_8bit({block, index_block_size})) {
    lf = detail::line_feed_bits<true>(block);
    return 0;
  }
  lf = detail::line_feed_bits<false>(block);
  return 1;
}

// The same, sixteen bytes a turn.
inline std::uint16_t index_block(const char* block, std::uint64_t& lf) {
#if CABINET2MBOX_SSE2
  const __m128i line_feed = _mm_set1_epi8('\n');
  const auto* p = reinterpret_cast<const __m128i*>(block);
  const __m128i b0 = _mm_loadu_si128(p), b1 = _mm_loadu_si128(p + 1);
  const __m128i b2 = _mm_loadu_si128(p + 2), b3 = _mm_loadu_si128(p + 3);
  const auto bits = [&](__m128i part) {
    return static_cast<std::uint64_t>(static_cast<std::uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(part, line_feed))));
  };
  lf = bits(b0) | bits(b1) << 16 | bits(b2) << 32 | bits(b3) << 48;
  return static_cast<std::uint16_t>(_mm_movemask_epi8(_mm_or_si128(_mm_or_si128(b0, b1), _mm_or_si128(b2, b3))));
#else
  return index_block_portable(block, lf);
#endif
}

namespace detail {

// name_byte_run_portable() from b[i] on.
inline std::size_t name_byte_run_from(const char* b, std::size_t n, std::size_t i) {
  if constexpr (std::endian::native == std::endian::little) {
    for (; n - i >= 8; i += 8) {
      const std::uint64_t word = word_at(b + i);
      const std::uint64_t low = word & 0x7f * byte_ones;  // no byte carries into the next below
      const std::uint64_t ends = (word | ~(low + 0x5f * byte_ones) | (low + byte_ones) |
                                  ~((low ^ ':' * byte_ones) + 0x7f * byte_ones)) &
                                 top_bits;
      if (ends != 0) return i + static_cast<std::size_t>(std::countr_zero(ends)) / 8;
    }
  }
  while (i < n && is_name_byte(b[i])) ++i;
  return i;
}

}  // namespace detail

// How many field name bytes (is_name_byte) b[0, n) starts with, eight a turn: the top bit of each byte a
// name cannot hold is set, and the first such byte ends the run.
inline std::size_t name_byte_run_portable(const char* b, std::size_t n) { return detail::name_byte_run_from(b, n, 0); }

// The same, sixteen bytes a turn, the last fifteen or fewer as the portable one takes them.
inline std::size_t name_byte_run(const char* b, std::size_t n) {
#if CABINET2MBOX_SSE2
  std::size_t i = 0;
  for (; n - i >= 16; i += 16) {
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(b + i));
    // Compared as signed bytes, 0x80 and up lie below 0x21.
    const __m128i printable =
        _mm_and_si128(_mm_cmpgt_epi8(bytes, _mm_set1_epi8(0x20)), _mm_cmplt_epi8(bytes, _mm_set1_epi8(0x7f)));
    const __m128i in_name = _mm_andnot_si128(_mm_cmpeq_epi8(bytes, _mm_set1_epi8(':')), printable);
    const unsigned ends = ~static_cast<unsigned>(_mm_movemask_epi8(in_name)) & 0xffffu;
    if (ends != 0) return i + static_cast<std::size_t>(std::countr_zero(ends));
  }
  return detail::name_byte_run_from(b, n, i);
#else
  return name_byte_run_portable(b, n);
#endif
}

namespace detail {
// The last of `marks` in text[0, rest), looked at one byte at a time; rest becomes its index, or 0 and npos.
template <char... marks>
std::size_t mark_back_byte_by_byte(std::string_view text, std::size_t& rest) {
  while (rest > 0) {
    const char c = text[--rest];
    if (((c == marks) || ...)) return rest;
  }
  return std::string_view::npos;
}
}  // namespace detail

// Where `text` holds one of `marks`, from the last back: eight bytes a turn, the first few one by one.
template <char... marks>
class backward_marks_portable {
public:
  explicit backward_marks_portable(std::string_view text) : text_(text), rest_(text.size()) {}

  // The index of the next mark back, or npos when there is none.
  std::size_t next() {
    while (found_ == 0) {
      if (std::endian::native != std::endian::little || rest_ < 8) {
        return detail::mark_back_byte_by_byte<marks...>(text_, rest_);
      }
      rest_ -= 8;
      const std::uint64_t word = detail::word_at(text_.data() + rest_);
      found_ = (bytes_that_are(word, marks) | ...);
    }
    const int top = 63 - std::countl_zero(found_);
    found_ &= ~(std::uint64_t{1} << top);
    return rest_ + static_cast<std::size_t>(top / 8);
  }

private:
  std::string_view text_;
  std::size_t rest_;         // the bytes before it are not looked at yet
  std::uint64_t found_ = 0;  // the top bits of the marks of the word at rest_ not given yet
};

// The same, sixteen bytes a turn.
#if CABINET2MBOX_SSE2
template <char... marks>
class backward_marks {
public:
  explicit backward_marks(std::string_view text) : text_(text), rest_(text.size()) {}

  std::size_t next() {
    while (found_ == 0) {
      if (rest_ < 16) {
        return detail::mark_back_byte_by_byte<marks...>(text_, rest_);
      }
      rest_ -= 16;
      const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text_.data() + rest_));
      __m128i found = _mm_setzero_si128();
      ((found = _mm_or_si128(found, _mm_cmpeq_epi8(bytes, _mm_set1_epi8(marks)))), ...);
      found_ = static_cast<unsigned>(_mm_movemask_epi8(found));
    }
    const int top = 31 - std::countl_zero(found_);
    found_ &= ~(1u << top);
    return rest_ + static_cast<std::size_t>(top);
  }

private:
  std::string_view text_;
  std::size_t rest_;
  unsigned found_ = 0;  // a bit for each mark of the sixteen bytes at rest_ not given yet
};
#else
template <char... marks>
using backward_marks = backward_marks_portable<marks...>;
#endif

}  // namespace cabinet2mbox
