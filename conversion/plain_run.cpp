// plain_run: the scan for the end of a run of plain message lines, 16 bytes at a time where SSE2 is there.
#include "conversion/plain_run.h"

#include "conversion/simd.h"

#include <bit>
#include <cstdint>

namespace cabinet2mbox {

namespace {

bool opens_plain_line(char c) { return c != 'F' && c != '>' && c != '-' && c != '\n'; }

enum class scan { portable, vector };

// The index just past the last LF in b[0, end), or 0 when there is none.
template <scan how>
std::size_t after_last_lf(const char* b, std::size_t end) {
  if constexpr (how == scan::vector && CABINET2MBOX_SSE2) {
#if CABINET2MBOX_SSE2
    const __m128i lf = _mm_set1_epi8('\n');
    for (; end >= 16; end -= 16) {
      const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(b + end - 16));
      const int mask = _mm_movemask_epi8(_mm_cmpeq_epi8(block, lf));
      if (mask != 0) return end - 16 + static_cast<std::size_t>(32 - std::countl_zero(static_cast<std::uint32_t>(mask)));
    }
#endif
  }
  while (end > 0 && b[end - 1] != '\n') --end;
  return end;
}

// The index of the first LF in b[from, n) that ends the run, from >= 1: one
// without a CR before it, or one followed by a line that does not open
// plainly. n when there is none.
template <scan how>
std::size_t first_stop(const char* b, std::size_t from, std::size_t n) {
  std::size_t i = from;
  if constexpr (how == scan::vector && CABINET2MBOX_SSE2) {
#if CABINET2MBOX_SSE2
    const __m128i lf = _mm_set1_epi8('\n');
    const __m128i cr = _mm_set1_epi8('\r');
    const __m128i from_start = _mm_set1_epi8('F');
    const __m128i quote = _mm_set1_epi8('>');
    const __m128i dash = _mm_set1_epi8('-');
    // The LFs in b[at, at + 16) that end the run: each byte is compared
    // with the byte before and the byte after it, all within b[0, n).
    const auto stops_in = [&](std::size_t at) {
      const __m128i is_lf = _mm_cmpeq_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(b + at)), lf);
      const __m128i before = _mm_loadu_si128(reinterpret_cast<const __m128i*>(b + at - 1));
      const __m128i after = _mm_loadu_si128(reinterpret_cast<const __m128i*>(b + at + 1));
      const __m128i special_next = _mm_or_si128(
          _mm_or_si128(_mm_cmpeq_epi8(after, from_start), _mm_cmpeq_epi8(after, quote)), _mm_cmpeq_epi8(after, dash));
      const __m128i bare_lf = _mm_andnot_si128(_mm_cmpeq_epi8(before, cr), is_lf);
      return static_cast<std::uint32_t>(_mm_movemask_epi8(_mm_or_si128(_mm_and_si128(is_lf, special_next), bare_lf)));
    };
    // 32 bytes a turn, with no branch on whether they hold an LF: most
    // blocks of that size hold one, and where is beyond prediction.
    for (; n - i > 32; i += 32) {
      const std::uint32_t mask = stops_in(i) | stops_in(i + 16) << 16;
      if (mask != 0) return i + static_cast<std::size_t>(std::countr_zero(mask));
    }
    for (; n - i > 16; i += 16) {
      if (const std::uint32_t mask = stops_in(i); mask != 0) return i + static_cast<std::size_t>(std::countr_zero(mask));
    }
#endif
  }
  for (; i < n; ++i) {
    if (b[i] == '\n' && (b[i - 1] != '\r' || (i + 1 < n && !opens_plain_line(b[i + 1])))) return i;
  }
  return n;
}

template <scan how>
std::size_t measure(std::string_view bytes) {
  const char* const b = bytes.data();
  const std::size_t n = bytes.size();
  if (n == 0 || !opens_plain_line(b[0])) return 0;
  const std::size_t stop = first_stop<how>(b, 1, n);
  std::size_t end = 0;
  if (stop == n) {
    end = after_last_lf<how>(b, n);  // every whole line qualifies
  } else if (b[stop - 1] == '\r') {
    end = stop + 1;  // the line after this one does not open plainly
  } else {
    end = after_last_lf<how>(b, stop);  // this line ends with a bare LF
  }
  // Blank lines at the end are left to the machine.
  while (end >= 2 && b[end - 2] == '\r' && (end == 2 || b[end - 3] == '\n')) end -= 2;
  return end;
}

}  // namespace

std::size_t plain_run_size(std::string_view bytes) { return measure<scan::vector>(bytes); }
std::size_t plain_run_size_portable(std::string_view bytes) { return measure<scan::portable>(bytes); }

}  // namespace cabinet2mbox
