// plain_run: the scan for the end of a run of plain message lines, a vector at a time where SSE2 is there.
#include "conversion/plain_run.h"

#include "conversion/fixed_texts.h"
#include "conversion/simd.h"

#include <bit>
#include <cstdint>
#include <string_view>

namespace cabinet2mbox {

namespace {

// Whether the line that starts at b[s] is quoted in the mailbox: '>'s, then
// "From ". True as well when the bytes end before that is decided: the
// machine decides then.
bool may_be_quoted(const char* b, std::size_t s, std::size_t n) {
  while (s < n && b[s] == '>') ++s;
  for (const char c : from_line_start) {
    if (s == n) return true;
    if (b[s++] != c) return false;
  }
  return true;
}

// Whether the LF at b[k] (k >= 1) ends the run: it has no CR before it, or
// the line after it is a bare LF, may be quoted, or begins with '-' after a
// blank line (it may be the separator). The bytes of the line after are
// looked at only where they lie in b[0, n).
bool ends_run(const char* b, std::size_t k, std::size_t n) {
  if (b[k - 1] != '\r') return true;
  if (k + 1 == n) return false;
  switch (b[k + 1]) {
    case '\n':
      return true;
    case '-':
      return k == 1 || b[k - 2] == '\n';
    case 'F':
    case '>':
      return may_be_quoted(b, k + 1, n);
    default:
      return false;
  }
}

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

// The index of the first LF in b[from, n) that ends the run (from >= 1), or n.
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
    // The LFs in b[at, at + 16) that may end the run: those without a CR
    // before them, and those before a line that begins with 'F', '>' or
    // '-'. Each byte is compared with the byte before and the byte after
    // it, all within b[0, n).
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
    // Of those, the ones that do end it.
    const auto first_end = [&](std::size_t at, std::uint32_t mask) {
      for (; mask != 0; mask &= mask - 1) {
        const std::size_t k = at + static_cast<std::size_t>(std::countr_zero(mask));
        if (ends_run(b, k, n)) return k;
      }
      return n;
    };
    for (; n - i > 32; i += 32) {
      if (const std::uint32_t mask = stops_in(i) | stops_in(i + 16) << 16; mask != 0) {
        if (const std::size_t k = first_end(i, mask); k != n) return k;
      }
    }
    for (; n - i > 16; i += 16) {
      if (const std::uint32_t mask = stops_in(i); mask != 0) {
        if (const std::size_t k = first_end(i, mask); k != n) return k;
      }
    }
#endif
  }
  for (; i < n; ++i) {
    if (b[i] == '\n' && ends_run(b, i, n)) return i;
  }
  return n;
}

template <scan how>
std::size_t measure(std::string_view bytes) {
  const char* const b = bytes.data();
  const std::size_t n = bytes.size();
  // The machine copies a message only after a line that is not blank, so a
  // first line that begins with '-' cannot be the separator.
  if (n == 0 || b[0] == '\n' || ((b[0] == 'F' || b[0] == '>') && may_be_quoted(b, 0, n))) return 0;
  const std::size_t stop = first_stop<how>(b, 1, n);
  std::size_t end = 0;
  if (stop == n) {
    end = after_last_lf<how>(b, n);  // every whole line qualifies
  } else if (b[stop - 1] == '\r') {
    end = stop + 1;  // the line after this one is the machine's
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
