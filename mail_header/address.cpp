// address: finding the address in a field value, gathering it without comments, and checking its bytes.
#include "mail_header/address.h"

#include "byte_tools/byte_classes.h"
#include "byte_tools/names.h"
#include "byte_tools/quoted_text.h"

#include <array>
#include <cstddef>

namespace cabinet2mbox {

namespace {

constexpr std::size_t npos = std::string_view::npos;

// The bytes an address may hold: printable ASCII other than these.
constexpr std::string_view not_in_address = "\"<>(),;\\";
constexpr auto address_bytes = [] {
  std::array<bool, 256> bytes{};
  for (int c = 0x21; c <= 0x7e; ++c) bytes[static_cast<std::size_t>(c)] = true;
  for (const char c : not_in_address) bytes[static_cast<unsigned char>(c)] = false;
  return bytes;
}();
// The same without ':', the bytes of a bare address.
constexpr auto bare_address_bytes = [] {
  std::array<bool, 256> bytes = address_bytes;
  bytes[':'] = false;
  return bytes;
}();

// Gathers an address without the white space around it; more than 254 bytes are too long.
class address_builder {
public:
  explicit address_builder(address_room& room) : room_(room) {}

  void put(char c) {
    if (c == '\n') return;
    if (is_address_space(c)) {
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

  // As put() for each byte; text without a line feed is taken where it lies, not copied.
  void put_all(std::string_view text) {
    if (size_ == 0 && text.find('\n') == npos) {
      while (!text.empty() && is_address_space(text.front())) text.remove_prefix(1);
      while (!text.empty() && is_address_space(text.back())) text.remove_suffix(1);
      taken_ = text;
      return;
    }
    for (const char c : text) put(c);
  }

  mail_address finish(bool bracketed) const {
    if (too_long_) return {address_kind::none, {}, bracketed};
    std::string_view address = taken_.data() != nullptr ? taken_ : std::string_view(room_, size_);
    if (address.empty()) return {address_kind::empty, {}, bracketed};
    // A source route "@a,@b:" in front is dropped.
    if (address.front() == '@') {
      if (const std::size_t colon = address.rfind(':'); colon != npos) address.remove_prefix(colon + 1);
    }
    if (bracketed && is_name(address, "mailer-daemon")) return {address_kind::empty, {}, bracketed};
    if (!is_address(address)) return {address_kind::none, {}, bracketed};
    return {address_kind::valid, address, bracketed};
  }

private:
  address_room& room_;
  std::size_t size_ = 0;
  std::string_view taken_;  // the address as it lies in the value, when put_all() could take it so
  std::size_t pending_spaces_ = 0;
  bool too_long_ = false;
};

// The shortcut for the common value " <local@domain>"; false for any other, which the full reading takes.
// Exact: without ':' there is no "mailto:" and no source route, and nothing after the '>' counts.
bool read_bare_address(std::string_view value, mail_address& out) {
  std::size_t i = 0;
  while (i < value.size() && is_space_or_tab(value[i])) ++i;
  if (i == value.size() || value[i] != '<') return false;
  const std::size_t begin = ++i;
  while (i < value.size() && bare_address_bytes[static_cast<unsigned char>(value[i])]) ++i;
  if (i == value.size() || value[i] != '>') return false;
  const std::string_view address = value.substr(begin, i - begin);
  if (address.empty() || is_name(address, "mailer-daemon")) {
    out = {address_kind::empty, {}, true};
  } else if (address.size() < 3 || address.size() > 254 || address.substr(1, address.size() - 2).find('@') == npos) {
    out = {address_kind::none, {}, true};
  } else {
    out = {address_kind::valid, address, true};
  }
  return true;
}

// A leading "mailto:", in any case, left out.
std::string_view without_mailto(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size() && is_address_space(text[i])) ++i;
  constexpr cased_name scheme = "mailto:";
  if (starts_with_name(text.substr(i), scheme)) text.remove_prefix(i + scheme.size());
  return text;
}

}  // namespace

bool is_address_byte(char c) { return address_bytes[static_cast<unsigned char>(c)]; }

bool is_address(std::string_view text) {
  if (text.size() < 3 || text.size() > 254) return false;
  for (const char c : text) {
    if (!is_address_byte(c)) return false;
  }
  return text.substr(1, text.size() - 2).find('@') != npos;
}

mail_address address_of(std::string_view value, address_room& room) {
  mail_address address{address_kind::none, {}, false};
  if (read_bare_address(value, address)) return address;
  return address_of_in_full(value, room);
}

mail_address address_of_in_full(std::string_view value, address_room& room) {
  address_builder builder(room);
  // The first mailbox ends at a ',' outside quoted strings and comments, and a '<' there opens its
  // address. None of these bytes is ever a second Shift_JIS byte: only quoted text is read by character.
  std::size_t i = 0;
  while (i < value.size() && value[i] != ',' && value[i] != '<') {
    if (value[i] == '"') {
      i = quoted_string_end(value, i);
    } else if (value[i] == '(') {
      i = comment_or_rest_end(value, i);
    } else {
      ++i;
    }
  }
  if (i < value.size() && value[i] == '<') {
    // Inside brackets only brackets count: the last '<' before the first
    // '>' opens the innermost.
    const std::size_t close = value.find('>', i + 1);
    if (close == npos) return {address_kind::none, {}, true};
    std::size_t open = i;
    for (std::size_t next = value.find('<', open + 1); next < close; next = value.find('<', next + 1)) open = next;
    builder.put_all(without_mailto(value.substr(open + 1, close - open - 1)));
    return builder.finish(true);
  }
  // No brackets: the mailbox's text outside comments.
  const std::string_view mailbox = value.substr(0, i);
  for (std::size_t at = 0; at < mailbox.size();) {
    if (mailbox[at] == '(') {
      at = comment_or_rest_end(mailbox, at);
      continue;
    }
    const std::size_t size = mailbox[at] == '"' ? quoted_string_end(mailbox, at) - at : 1;
    for (std::size_t k = 0; k < size; ++k) builder.put(mailbox[at + k]);
    at += size;
  }
  return builder.finish(false);
}

}  // namespace cabinet2mbox
