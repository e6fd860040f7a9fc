// address: gathering an address out of a field value and checking the bytes it holds.
#include "mail_header/address.h"

#include "mail_header/value_text.h"

#include <array>
#include <cstddef>

namespace cabinet2mbox {

namespace {

bool is_space(char c) { return c == ' ' || c == '\t' || c == '\r'; }

// The bytes an address may hold: printable ASCII other than " < > ( ) , ; \.
constexpr auto address_bytes = [] {
  std::array<bool, 256> bytes{};
  for (int c = 0x21; c <= 0x7e; ++c) bytes[static_cast<std::size_t>(c)] = true;
  for (const char c : std::string_view("\"<>(),;\\")) bytes[static_cast<unsigned char>(c)] = false;
  return bytes;
}();

// Gathers an address without its surrounding spaces, tabs and CRs; more than
// 254 bytes between them make it too long.
class address_builder {
public:
  explicit address_builder(address_room& room) : room_(room) {}

  void put(char c) {
    if (c == '\n') return;
    if (is_space(c)) {
      if (size_ > 0) ++pending_spaces_;
      return;
    }
    if (size_ + pending_spaces_ + 1 > sizeof room_) {
      too_long_ = true;
      return;
    }
    for (; pending_spaces_ > 0; --pending_spaces_) room_[size_++] = ' ';
    room_[size_++] = c;
  }

  // The same as put() for each byte; taken as it lies where `text` holds no line feed.
  void put_all(std::string_view text) {
    if (size_ == 0 && text.find('\n') == std::string_view::npos) {
      while (!text.empty() && is_space(text.front())) text.remove_prefix(1);
      while (!text.empty() && is_space(text.back())) text.remove_suffix(1);
      taken_ = text;
      return;
    }
    for (const char c : text) put(c);
  }

  mail_address finish() const {
    if (too_long_) return {address_kind::none, {}};
    std::string_view address = taken_.data() != nullptr ? taken_ : std::string_view(room_, size_);
    if (address.empty()) return {address_kind::empty, {}};
    // A source route "@a,@b:" in front is dropped.
    if (address.front() == '@') {
      if (const std::size_t colon = address.rfind(':'); colon != std::string_view::npos) {
        address.remove_prefix(colon + 1);
      }
    }
    if (!counts(address)) return {address_kind::none, {}};
    return {address_kind::valid, address};
  }

private:
  static bool counts(std::string_view address) {
    if (address.empty() || address.size() > 254) return false;
    for (const char c : address) {
      if (!address_bytes[static_cast<unsigned char>(c)]) return false;
    }
    return address.size() >= 3 && address.substr(1, address.size() - 2).find('@') != std::string_view::npos;
  }

  address_room& room_;
  std::size_t size_ = 0;
  std::string_view taken_;  // the address as it lies in the value, when put_all() could take it so
  std::size_t pending_spaces_ = 0;
  bool too_long_ = false;
};

}  // namespace

mail_address address_of(std::string_view value, address_room& room) {
  address_builder builder(room);
  if (const std::size_t open = value.find('<'); open != std::string_view::npos) {
    const std::size_t close = value.find('>', open + 1);
    if (close == std::string_view::npos) return {address_kind::none, {}};
    builder.put_all(value.substr(open + 1, close - open - 1));
  } else {
    for_each_outside_comments(value, [&](char c) {
      if (c == ',') return false;
      builder.put(c);
      return true;
    });
  }
  return builder.finish();
}

}  // namespace cabinet2mbox
