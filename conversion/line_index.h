// line_index: the first pass over each read: where its line feeds are and which 64-byte blocks hold 8-bit bytes, walked by every later step.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace cabinet2mbox {

// The most bytes one read takes.
inline constexpr std::size_t read_buffer_size = 65536;

// Which kernel builds an index: the vector one where the target has SSE2
// (else it is the portable one), or the portable one, a libc memchr() per
// line feed, which every target has.
enum class index_kernel { vector, portable };

class line_index {
public:
  static constexpr std::size_t block_size = 64;
  static constexpr std::size_t blocks = read_buffer_size / block_size;
  // The writable bytes a buffer needs after the bytes it indexes.
  static constexpr std::size_t padding = block_size;

  // Indexes b[0, n), n at most read_buffer_size. b[n, n + padding) must be
  // writable: the bytes from b[n] to the end of its block become 0, so that
  // a kernel may read whole blocks.
  void build(char* b, std::size_t n, index_kernel kernel = index_kernel::vector);

  // Bit i of lf_bits(k) is set where byte 64k + i is a line feed.
  std::uint64_t lf_bits(std::size_t k) const { return lf_[k]; }
  // Whether block k holds a byte of 0x80 or above.
  bool has_8bit(std::size_t k) const { return (eight_bit_[k / 64] >> (k % 64) & 1) != 0; }

  bool same_as(const line_index& other) const;

private:
  std::size_t blocks_used_ = 0;
  std::uint64_t lf_[blocks];
  std::uint64_t eight_bit_[blocks / 64];
};

// Part of an indexed buffer, from `begin` to `end`. Offsets are the view's
// own, 0 at its first byte; nothing outside it is read.
class indexed_view {
public:
  indexed_view() = default;
  indexed_view(const char* buffer, const line_index& index, std::size_t begin, std::size_t end)
      : buffer_(buffer), index_(&index), begin_(begin), end_(end) {}

  std::size_t size() const { return end_ - begin_; }
  bool empty() const { return begin_ == end_; }
  const char* data() const { return buffer_ + begin_; }
  char operator[](std::size_t i) const { return buffer_[begin_ + i]; }
  std::string_view bytes() const { return {data(), size()}; }

  // The first line feed at or after `from`, or size().
  std::size_t next_lf(std::size_t from) const {
    std::size_t at = begin_ + from;
    if (at >= end_) return size();
    std::size_t k = at / line_index::block_size;
    std::uint64_t bits = index_->lf_bits(k) & (~std::uint64_t{0} << (at % line_index::block_size));
    const std::size_t last = (end_ - 1) / line_index::block_size;
    while (bits == 0) {
      if (k == last) return size();
      bits = index_->lf_bits(++k);
    }
    at = k * line_index::block_size + static_cast<std::size_t>(std::countr_zero(bits));
    return at < end_ ? at - begin_ : size();
  }

  // The last line feed before `to`, or size() when there is none.
  std::size_t last_lf_before(std::size_t to) const {
    if (to == 0) return size();
    std::size_t at = begin_ + to - 1;
    std::size_t k = at / line_index::block_size;
    std::uint64_t bits = index_->lf_bits(k) & (~std::uint64_t{0} >> (line_index::block_size - 1 - at % line_index::block_size));
    const std::size_t first = begin_ / line_index::block_size;
    while (bits == 0) {
      if (k == first) return size();
      bits = index_->lf_bits(--k);
    }
    at = k * line_index::block_size + 63 - static_cast<std::size_t>(std::countl_zero(bits));
    return at >= begin_ ? at - begin_ : size();
  }

  // Whether a byte of 0x80 or above lies in [from, to).
  bool has_8bit(std::size_t from, std::size_t to) const;

  // The view from `from` on.
  indexed_view from(std::size_t from) const { return {buffer_, *index_, begin_ + from, end_}; }

private:
  const char* buffer_ = nullptr;
  const line_index* index_ = nullptr;
  std::size_t begin_ = 0;
  std::size_t end_ = 0;
};

}  // namespace cabinet2mbox
