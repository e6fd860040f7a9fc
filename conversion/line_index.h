// line_index: the first pass over each read: where its line feeds are and which 64-byte blocks hold 8-bit bytes, walked by every later step.
#pragma once

#include "byte_tools/scans.h"

#include <bit>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace cabinet2mbox {

// The most bytes one read takes.
inline constexpr std::size_t read_buffer_size = 65536;

// Which kernel builds an index: the vector one where the target has SSE2
// (else it is the portable one), or the portable one, which computes the
// same index eight bytes a turn in 64-bit integer arithmetic on any target.
enum class index_kernel { vector, portable };

class line_index {
public:
  static constexpr std::size_t block_size = index_block_size;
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
  bool has_8bit(std::size_t k) const { return eight_bit_[k] != 0; }
  // Whether one of blocks [from, to) does.
  bool any_8bit(std::size_t from, std::size_t to) const {
    for (std::size_t k = from; k < to; ++k) {
      if (eight_bit_[k] != 0) return true;
    }
    return false;
  }

  bool same_as(const line_index& other) const;

private:
  std::size_t blocks_used_ = 0;
  std::uint64_t lf_[blocks];
  std::uint16_t eight_bit_[blocks];  // not 0 where the block holds a byte of 0x80 or above
};

// Part of an indexed buffer, from `begin` to `end`. Offsets are the view's
// own, 0 at its first byte; nothing outside it is read.
class indexed_view {
public:
  indexed_view() = default;
  indexed_view(const char* buffer, const line_index& index, std::size_t begin, std::size_t end)
      : buffer_(buffer), index_(&index), begin_(begin), end_(end) {}

  std::size_t size() const { return end_ - begin_; }
  const char* data() const { return buffer_ + begin_; }
  // The part of the view from `offset` on.
  indexed_view from(std::size_t offset) const {
    indexed_view rest = *this;
    rest.begin_ += offset;
    return rest;
  }
  std::string_view bytes() const { return {data(), size()}; }

  // Walks the view's line feeds from `from` on, in order.
  class lf_cursor;
  lf_cursor line_feeds(std::size_t from = 0) const;

  // Whether a byte of 0x80 or above lies in [from, to).
  bool has_8bit(std::size_t from, std::size_t to) const;

private:
  friend class lf_cursor;
  const char* buffer_ = nullptr;
  const line_index* index_ = nullptr;
  std::size_t begin_ = 0;
  std::size_t end_ = 0;
};

// The line feeds of a view, one after the other: each is found in the bits
// of the index, with no byte read.
class indexed_view::lf_cursor {
public:
  lf_cursor() = default;
  lf_cursor(const indexed_view& view, std::size_t from) : index_(view.index_), size_(view.size()) {
    const std::size_t at = view.begin_ + from;
    if (at >= view.end_) return;  // no line feed: next() gives the size at once
    constexpr std::size_t block_size = line_index::block_size;
    block_ = at / block_size;
    last_ = (view.end_ - 1) / block_size;
    if (const std::size_t tail = view.end_ % block_size; tail != 0) last_mask_ = (std::uint64_t{1} << tail) - 1;
    offset_ = block_ * block_size - view.begin_;
    bits_ = bits_of(block_) & (~std::uint64_t{0} << (at % block_size));
  }

  // The offset of the next line feed, or the view's size when there is none.
  std::size_t next() {
    while (bits_ == 0) {
      if (block_ + 1 >= last_) {
        if (block_ >= last_) return size_;
        bits_ = bits_of(++block_);
      } else {
        bits_ = index_->lf_bits(++block_);  // a block before the last lies in the view whole
      }
      offset_ += line_index::block_size;
    }
    const std::size_t at = offset_ + static_cast<std::size_t>(std::countr_zero(bits_));
    bits_ &= bits_ - 1;
    return at;
  }

private:
  // The line feeds of block k that lie in the view, from its start on.
  std::uint64_t bits_of(std::size_t k) const { return index_->lf_bits(k) & (k == last_ ? last_mask_ : ~std::uint64_t{0}); }

  const line_index* index_ = nullptr;
  std::size_t size_ = 0;
  std::size_t block_ = 0;
  std::size_t last_ = 0;
  std::uint64_t last_mask_ = ~std::uint64_t{0};
  std::size_t offset_ = 0;  // the view's offset of the first byte of block_ (wrapping below 0)
  std::uint64_t bits_ = 0;
};

inline indexed_view::lf_cursor indexed_view::line_feeds(std::size_t from) const { return {*this, from}; }

}  // namespace cabinet2mbox
