// Scripted sources and sinks that stand in for files: chosen read and write sizes, failures at a chosen byte.
#pragma once

#include "conversion/byte_stream.h"

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace cabinet2mbox::testing {

// Hands out `data` in reads whose sizes cycle through `sizes` (0 in the list
// means "as much as asked"). With fail_at set, the read that would pass that
// byte delivers up to it, and the next `times` calls fail with `error`
// (negative: every call); later reads get data again.
class scripted_source final : public byte_source {
public:
  explicit scripted_source(std::string_view data, std::vector<std::size_t> sizes = {0})
      : data_(data), sizes_(std::move(sizes)) {}

  void fail_at(std::size_t offset, int error, int times = 1) {
    fail_offset_ = offset;
    error_ = error;
    failures_left_ = times;
  }

  io_result read_some(char* buffer, std::size_t capacity) override {
    ++calls;
    std::size_t want = sizes_[turn_++ % sizes_.size()];
    if (want == 0 || want > capacity) want = capacity;
    if (failures_left_ != 0 && offset_ + want > fail_offset_) {
      want = fail_offset_ - offset_;
      if (want == 0) {
        if (failures_left_ > 0) --failures_left_;
        ++failures;
        return {0, error_};
      }
    }
    if (want > data_.size() - offset_) want = data_.size() - offset_;
    data_.copy(buffer, want, offset_);
    offset_ += want;
    return {want, 0};
  }

  // How many bytes of `data` have been handed out.
  std::size_t delivered() const { return offset_; }

  int calls = 0;
  int failures = 0;

private:
  std::string_view data_;
  std::vector<std::size_t> sizes_;
  std::size_t turn_ = 0;
  std::size_t offset_ = 0;
  std::size_t fail_offset_ = 0;
  int error_ = 0;
  int failures_left_ = 0;
};

// Collects what is written, taking at most the next of `sizes` bytes per call
// (0: everything). With fail_at set, the write that would pass that byte takes
// up to it, and the next `times` calls fail with `error` (negative: every
// call); later writes are taken again.
class scripted_sink final : public byte_sink {
public:
  explicit scripted_sink(std::vector<std::size_t> sizes = {0}) : sizes_(std::move(sizes)) {}

  void fail_at(std::size_t offset, int error, int times = 1) {
    fail_offset_ = offset;
    error_ = error;
    failures_left_ = times;
  }

  io_result write_some(const char* data, std::size_t size) override {
    ++calls;
    std::size_t take = sizes_[turn_++ % sizes_.size()];
    if (take == 0 || take > size) take = size;
    if (failures_left_ != 0 && written.size() + take > fail_offset_) {
      take = fail_offset_ - written.size();
      if (take == 0) {
        if (failures_left_ > 0) --failures_left_;
        ++failures;
        return {0, error_};
      }
    }
    written.append(data, take);
    return {take, 0};
  }

  std::string written;
  int calls = 0;
  int failures = 0;

private:
  std::vector<std::size_t> sizes_;
  std::size_t turn_ = 0;
  std::size_t fail_offset_ = 0;
  int error_ = 0;
  int failures_left_ = 0;
};

// `count` sizes from 1 to `largest`, the same for the same seed on every
// platform (a splitmix64 sequence), for scripted sources and sinks.
inline std::vector<std::size_t> random_sizes(std::uint64_t seed, std::size_t count, std::size_t largest) {
  std::vector<std::size_t> sizes;
  sizes.reserve(count);
  for (std::size_t i = 0; i < count; ++i) {
    std::uint64_t z = (seed += 0x9e3779b97f4a7c15u);
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9u;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebu;
    z ^= z >> 31;
    sizes.push_back(static_cast<std::size_t>(z % largest) + 1);
  }
  return sizes;
}

// The bytes as "41 0d 0a ...", for failure messages.
inline std::string hex(std::string_view bytes) {
  static constexpr char digits[] = "0123456789abcdef";
  std::string out;
  for (const char c : bytes) {
    const auto b = static_cast<unsigned char>(c);
    if (!out.empty()) out += ' ';
    out += digits[b >> 4];
    out += digits[b & 15];
  }
  return out;
}

}  // namespace cabinet2mbox::testing
