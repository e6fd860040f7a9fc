// header_scan: the scans for the end of a field name and of header lines, a vector at a time where SSE2 is there.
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

// The LFs of b[0, n), found ahead of the lines that end at them. One line's
// end is where the next line starts: found line by line, each search would
// wait on the one before. Found 64 bytes a turn, the lines are checked with
// nothing to wait on but a bit scan.
template <scan how>
class line_ends {
public:
  line_ends(const char* b, std::size_t n) : b_(b), n_(n) {}

  // The index of the first LF in b[from, n), or n. `from` never goes back.
  std::size_t first_from(std::size_t from) {
    if constexpr (how == scan::vector && CABINET2MBOX_SSE2) {
#if CABINET2MBOX_SSE2
      for (;;) {
        if (loaded_ && from >= chunk_ && from - chunk_ < 64) {
          // The bits of the chunk from `from` on.
          const std::uint64_t ahead = bits_ & (~std::uint64_t{0} << (from - chunk_));
          if (ahead != 0) return chunk_ + static_cast<std::size_t>(std::countr_zero(ahead));
          from = chunk_ + 64;
        }
        if (from >= n_) return n_;
        if (n_ - from < 64) {
          loaded_ = false;  // the last bytes go one at a time
          break;
        }
        chunk_ = from;
        const auto* p = reinterpret_cast<const __m128i*>(b_ + chunk_);
        const __m128i lf = _mm_set1_epi8('\n');
        const auto bits = [&](int block) {
          return static_cast<std::uint64_t>(
              static_cast<std::uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(_mm_loadu_si128(p + block), lf))));
        };
        bits_ = bits(0) | bits(1) << 16 | bits(2) << 32 | bits(3) << 48;
        loaded_ = true;
      }
#endif
    }
    while (from < n_ && b_[from] != '\n') ++from;
    return from;
  }

private:
  const char* b_;
  std::size_t n_;
  bool loaded_ = false;     // whether bits_ describes 64 bytes
  std::size_t chunk_ = 0;   // where they start
  std::uint64_t bits_ = 0;  // their LFs
};

template <scan how>
void mark(std::string_view bytes, bool after_field, std::size_t room, header_marks& marks) {
  const char* const b = bytes.data();
  const std::size_t n = bytes.size();
  marks.field_count = 0;
  std::size_t lines = 0;
  std::size_t i = 0;
  line_ends<how> ends(b, n);
  while (i < n) {
    field_mark field{i, 0, 0};
    const bool continuation = is_blank(b[i]);
    if (continuation && !after_field) break;  // a continuation line follows a field line
    if (!continuation) {
      if (marks.field_count == header_marks::max_fields) break;  // the rest waits for the next scan
      // A name, optional spaces or tabs, ':'.
      const std::size_t end = name_end<how>(b, i, n);
      if (end == i || end - i > max_field_name_size) break;
      std::size_t colon = end;
      while (colon < n && is_blank(b[colon])) ++colon;
      if (colon == n || b[colon] != ':') break;
      field.name_size = end - i;
      field.value = colon + 1;
    }
    // Neither a name nor the spaces, tabs and ':' after it hold an LF: the
    // line end is found from the line's start, not waiting on the name's end.
    const std::size_t lf = ends.first_from(i + 1);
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
