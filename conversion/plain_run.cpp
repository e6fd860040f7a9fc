// plain_run: the scan for the end of a run of plain message lines, 16 bytes at a time where SSE2 is there.
#include "conversion/plain_run.h"

#include <bit>
#include <cstdint>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace cabinet2mbox {

namespace {

// The byte after the last LF in [from, end), or `from` when there is none.
const char* after_last_lf(const char* from, const char* end) {
  const char* last = end;
#if defined(__SSE2__)
  const __m128i lf = _mm_set1_epi8('\n');
  while (last - from >= 16) {
    const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(last - 16));
    const int mask = _mm_movemask_epi8(_mm_cmpeq_epi8(block, lf));
    if (mask != 0) return last - 16 + (32 - std::countl_zero(static_cast<std::uint32_t>(mask)));
    last -= 16;
  }
#endif
  while (last > from && last[-1] != '\n') --last;
  return last;
}

// The first LF in [p, end) that ends the run: one without a CR before it, or
// one followed by a line that does not open plainly. Null when there is none.
// p - 1 must be readable.
const char* first_stop(const char* p, const char* end) {
#if defined(__SSE2__)
  const __m128i lf = _mm_set1_epi8('\n');
  const __m128i cr = _mm_set1_epi8('\r');
  const __m128i from_start = _mm_set1_epi8('F');
  const __m128i quote = _mm_set1_epi8('>');
  const __m128i dash = _mm_set1_epi8('-');
  // A block with an LF in it looks one byte behind and one ahead of its 16 bytes.
  for (; end - p > 16; p += 16) {
    const __m128i is_lf = _mm_cmpeq_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)), lf);
    if (_mm_movemask_epi8(is_lf) == 0) continue;
    const __m128i before = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p - 1));
    const __m128i after = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 1));
    const __m128i special_next = _mm_or_si128(
        _mm_or_si128(_mm_cmpeq_epi8(after, from_start), _mm_cmpeq_epi8(after, quote)), _mm_cmpeq_epi8(after, dash));
    const __m128i bare_lf = _mm_andnot_si128(_mm_cmpeq_epi8(before, cr), is_lf);
    const int mask = _mm_movemask_epi8(_mm_or_si128(_mm_and_si128(is_lf, special_next), bare_lf));
    if (mask != 0) return p + std::countr_zero(static_cast<std::uint32_t>(mask));
  }
#endif
  for (; p < end; ++p) {
    if (*p == '\n' && (p[-1] != '\r' || (p + 1 < end && !opens_plain_line(p[1])))) return p;
  }
  return nullptr;
}

}  // namespace

const char* end_of_plain_run(const char* run, const char* end) {
  const char* const stop = first_stop(run + 1, end);  // run[0] is not an LF
  if (stop == nullptr) return after_last_lf(run, end);  // the run ends with the last whole line
  if (stop[-1] == '\r') return stop + 1;                // the line after it opens specially
  // The line that ends at `stop` has a bare LF: the run ends where that line begins.
  const char* line_start = stop;
  while (line_start > run && line_start[-1] != '\n') --line_start;
  return line_start;
}

}  // namespace cabinet2mbox
