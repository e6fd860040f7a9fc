// mail_header: the envelope sender and the delivery date that a message's own mail header gives its From_ line.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

namespace cabinet2mbox {

// Room for the longest From_ line: "From ", a 254-byte address, a space,
// "Www Mmm dd hh:mm:ss yyyy", " +0000" and the line feed.
inline constexpr std::size_t from_line_capacity = 5 + 254 + 1 + 24 + 6 + 1;

// An address as a field's value gives it. Values are read unfolded: a line
// feed in them (before a continuation line) is passed over.
enum class address_kind { none, empty, valid };
struct mail_address {
  address_kind kind;
  std::string_view text;  // the address when valid: in the value, or in the caller's room
};
// Room for an address that has to be gathered byte by byte.
using address_room = char[254];
// The address of a Return-Path:, Sender: or From: value: between the first
// '<' and the next '>' when there is a '<', else the value without comments
// up to its first ','; without surrounding spaces, tabs and CRs, and without
// a source route. It counts (valid) only with 1 to 254 printable ASCII bytes
// other than " < > ( ) , ; \ and an '@' that is neither the first nor the last.
mail_address address_of(std::string_view value, address_room& room);

// The instant, in seconds since 1970-01-01 00:00:00 UTC, of a date such as
// "Sat, 5 Apr 2003 10:23:45 +0900 (JST)"; nothing when the value is not such a
// date or lies outside 1970 to 9999.
std::optional<std::int64_t> parse_mail_date(std::string_view value);
// The same, word by word for every form: what parse_mail_date() must equal
// on every input (it reads the common layout by position).
std::optional<std::int64_t> parse_mail_date_word_by_word(std::string_view value);

// "From <sender> Www Mmm dd hh:mm:ss yyyy +0000\n", the time in UTC. Returns
// the size written into `out`. `sender` has at most 254 bytes.
std::size_t format_from_line(std::string_view sender, std::int64_t seconds, char (&out)[from_line_capacity]);

// The fields of a mail header that its From_ line is made from.
enum class field_name { return_path, sender, from, date, received, other };
// A byte with bit 5 set: a letter in lower case. No other byte turns into a
// lower-case letter so; a CR turns into '-'.
inline unsigned lowered(char c) { return static_cast<unsigned char>(c) | 0x20u; }

// Whether `text` is `name` (lower-case letters and '-') in any case. Where
// `name` holds a '-', `text` must hold no CR, as a field's name holds none.
inline bool is_name(std::string_view text, std::string_view name) {
  if (text.size() != name.size()) return false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (lowered(text[i]) != static_cast<unsigned char>(name[i])) return false;
  }
  return true;
}

// Which of them a field's name is, in any case.
inline field_name field_name_of(std::string_view name) {
  switch (name.size()) {
    case 4:
      return is_name(name, "from") ? field_name::from : is_name(name, "date") ? field_name::date : field_name::other;
    case 6:
      return is_name(name, "sender") ? field_name::sender : field_name::other;
    case 8:
      return is_name(name, "received") ? field_name::received : field_name::other;
    case 11:
      return is_name(name, "return-path") ? field_name::return_path : field_name::other;
    default:
      return field_name::other;
  }
}

class header_fields {
public:
  // Takes a field's value, as the header holds it (a line end before each
  // continuation line). Only the first of each name counts; of the
  // Received: fields, the first whose text after its last ';' is a date.
  void add(field_name name, std::string_view value);

  // "From <sender> <date> +0000\n": the sender the first Return-Path:
  // address (an empty one, a bounce, gives MAILER-DAEMON), else the first
  // Sender:, else the first From:, else MAILER-DAEMON; the date the delivery
  // date of the first Received: that gives one, else the first Date:, else
  // the start of 1970.
  std::size_t from_line(char (&out)[from_line_capacity]) const;

private:
  std::optional<std::string_view> first_[4];  // return_path, sender, from, date
  std::optional<std::int64_t> received_date_;
};

}  // namespace cabinet2mbox
