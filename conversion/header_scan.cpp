// header_scan: the scans for the end of a field name and of a header line, 16 bytes at a time where SSE2 is there.
#include "conversion/header_scan.h"

#include "conversion/simd.h"

#include <bit>
#include <cstdint>

namespace cabinet2mbox {

namespace {

bool is_name_byte(char c) { return c >= 0x21 && c <= 0x7e && c != ':'; }
bool is_blank(char c) { return c == ' ' || c == '\t'; }

enum class scan { portable, vector };

#if CABINET2MBOX_SSE2
// 0xff in each byte that a name cannot hold. As signed bytes, everything
// below 0x21 and everything from 0x80 up is less than 0x21; 0x7f and ':' are
// the others that end a name.
__m128i name_ends(__m128i block) {
  const __m128i del_or_colon =
      _mm_or_si128(_mm_cmpeq_epi8(block, _mm_set1_epi8(0x7f)), _mm_cmpeq_epi8(block, _mm_set1_epi8(':')));
  return _mm_or_si128(_mm_cmplt_epi8(block, _mm_set1_epi8(0x21)), del_or_colon);
}
#endif

// The index of the first byte in b[i, n) that a name cannot hold, or n.
template <scan how>
std::size_t name_end(const char* b, std::size_t i, std::size_t n) {
  if constexpr (how == scan::vector && CABINET2MBOX_SSE2) {
#if CABINET2MBOX_SSE2
    for (; n - i >= 16; i += 16) {
      const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(b + i));
      if (const int mask = _mm_movemask_epi8(name_ends(block)); mask != 0) {
        return i + static_cast<std::size_t>(std::countr_zero(static_cast<std::uint32_t>(mask)));
      }
    }
#endif
  }
  while (i < n && is_name_byte(b[i])) ++i;
  return i;
}

// The index of the first LF in b[i, n), or n.
template <scan how>
std::size_t next_lf(const char* b, std::size_t i, std::size_t n) {
  if constexpr (how == scan::vector && CABINET2MBOX_SSE2) {
#if CABINET2MBOX_SSE2
    const __m128i lf = _mm_set1_epi8('\n');
    const auto lfs_in = [&](std::size_t at) {
      const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(b + at));
      return static_cast<std::uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(block, lf)));
    };
    // Header lines are mostly 30 to 80 bytes long: 32 bytes a turn.
    for (; n - i >= 32; i += 32) {
      if (const std::uint32_t mask = lfs_in(i) | lfs_in(i + 16) << 16; mask != 0) {
        return i + static_cast<std::size_t>(std::countr_zero(mask));
      }
    }
    if (n - i >= 16) {
      if (const std::uint32_t mask = lfs_in(i); mask != 0) return i + static_cast<std::size_t>(std::countr_zero(mask));
      i += 16;
    }
#endif
  }
  while (i < n && b[i] != '\n') ++i;
  return i;
}

template <scan how>
void mark(std::string_view bytes, bool after_field, std::size_t room, header_marks& marks) {
  const char* const b = bytes.data();
  const std::size_t n = bytes.size();
  marks.field_count = 0;
  std::size_t lines = 0;
  std::size_t i = 0;
  while (i < n) {
    field_mark field{i, 0, 0};
    const bool continuation = is_blank(b[i]);
    if (continuation && !after_field) break;  // a continuation line follows a field line
    if (!continuation && marks.field_count == header_marks::max_fields) break;
    std::size_t line_end_from = i + 1;  // where the search for the LF starts
    if (!continuation) {
      // A name, optional spaces or tabs, ':'. CR and LF end a name, so the
      // line end is no nearer than the ':'.
      const std::size_t end = name_end<how>(b, i, n);
      if (end == i || end - i > max_field_name_size) break;
      std::size_t colon = end;
      while (colon < n && is_blank(b[colon])) ++colon;
      if (colon == n || b[colon] != ':') break;
      field.name_size = end - i;
      field.value = colon + 1;
      line_end_from = colon + 1;
    }
    const std::size_t lf = next_lf<how>(b, line_end_from, n);
    // A line that is not whole or ends with a bare LF is not marked; nor is
    // one that would pass the room (its CR LF counts as one byte).
    if (lf == n || b[lf - 1] != '\r' || lf - i > room) break;
    room -= lf - i;
    if (field.name_size > 0) marks.fields[marks.field_count++] = field;
    after_field = true;
    ++lines;
    i = lf + 1;
  }
  marks.lines = lines;
  marks.size = i;
}

}  // namespace

std::size_t name_bytes_size(std::string_view text) { return name_end<scan::vector>(text.data(), 0, text.size()); }
std::size_t name_bytes_size_portable(std::string_view text) {
  return name_end<scan::portable>(text.data(), 0, text.size());
}

void mark_header_lines(std::string_view bytes, bool after_field, std::size_t room, header_marks& marks) {
  mark<scan::vector>(bytes, after_field, room, marks);
}
void mark_header_lines_portable(std::string_view bytes, bool after_field, std::size_t room, header_marks& marks) {
  mark<scan::portable>(bytes, after_field, room, marks);
}

}  // namespace cabinet2mbox
