// name_scan: the scan for the end of a field name, 16 bytes at a time where SSE2 is there.
#include "conversion/name_scan.h"

#include "conversion/simd.h"

#include <bit>
#include <cstdint>

namespace cabinet2mbox {

namespace {
bool is_name_byte(char c) { return c >= 0x21 && c <= 0x7e && c != ':'; }
}  // namespace

std::size_t name_bytes_size_portable(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size() && is_name_byte(text[i])) ++i;
  return i;
}

std::size_t name_bytes_size(std::string_view text) {
  std::size_t i = 0;
#if CABINET2MBOX_SSE2
  // As signed bytes, everything below 0x21 and everything from 0x80 up is
  // less than 0x21; 0x7f and ':' are the others that end a name.
  const __m128i below = _mm_set1_epi8(0x21);
  const __m128i del = _mm_set1_epi8(0x7f);
  const __m128i colon = _mm_set1_epi8(':');
  for (; text.size() - i >= 16; i += 16) {
    const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text.data() + i));
    const __m128i ends = _mm_or_si128(_mm_cmplt_epi8(block, below),
                                      _mm_or_si128(_mm_cmpeq_epi8(block, del), _mm_cmpeq_epi8(block, colon)));
    if (const int mask = _mm_movemask_epi8(ends); mask != 0) {
      return i + static_cast<std::size_t>(std::countr_zero(static_cast<std::uint32_t>(mask)));
    }
  }
#endif
  return i + name_bytes_size_portable(text.substr(i));
}

}  // namespace cabinet2mbox
