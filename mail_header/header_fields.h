// header_fields: which fields of a mail header the From_ line reads, and the From_ line they give.
#pragma once

#include "mail_header/from_line.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string_view>

namespace cabinet2mbox {

// The fields of a mail header that its From_ line is made from.
// The fields a header is read for: those its From_ line is made from, and
// those that say what its text is (charset_label.h).
enum class field_name {
  return_path,
  sender,
  from,
  date,
  received,
  content_type,
  content_transfer_encoding,
  mime_version,
  other
};
// A byte with bit 5 set: a letter in lower case. No other byte turns into a
// lower-case letter so; a CR turns into '-'.
inline unsigned lowered(char c) { return static_cast<unsigned char>(c) | 0x20u; }

// Whether `text` is `name` (lower-case letters and '-') in any case. Where
// `name` holds a '-', `text` must hold no CR, as a field's name holds none.
// Eight bytes a turn, each lowered in its own byte of a word.
inline bool is_name(std::string_view text, std::string_view name) {
  if (text.size() != name.size()) return false;
  constexpr std::uint64_t bit_5 = 0x2020202020202020u;
  std::size_t i = 0;
  for (; text.size() - i >= 8; i += 8) {
    std::uint64_t got, want;
    std::memcpy(&got, text.data() + i, sizeof got);
    std::memcpy(&want, name.data() + i, sizeof want);
    if ((got | bit_5) != want) return false;
  }
  for (; i < text.size(); ++i) {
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
    case 12:
      return is_name(name, "content-type")   ? field_name::content_type
             : is_name(name, "mime-version") ? field_name::mime_version
                                             : field_name::other;
    case 25:
      return is_name(name, "content-transfer-encoding") ? field_name::content_transfer_encoding : field_name::other;
    default:
      return field_name::other;
  }
}

class export_block;

class header_fields {
public:
  // Takes a field's value, as the header holds it (a line end before each
  // continuation line). Only the first of each name counts; of the
  // Received: fields, the first that gives a date.
  void add(field_name name, std::string_view value);

  // "From <sender> <date> +0000\n". The sender: the address of the first
  // Return-Path: (a bounce, "<>" or "<MAILER-DAEMON>", gives MAILER-DAEMON
  // and ends the search), else of the first Sender:, else of the first
  // From:, else the export block's sender, else MAILER-DAEMON. The date: the
  // delivery date of the first Received: that gives one, else the first
  // Date:, else the export block's date, else the start of 1970.
  std::size_t from_line(const export_block& block, char (&out)[from_line_capacity]) const;
  // The same without an export block.
  std::size_t from_line(char (&out)[from_line_capacity]) const;

private:
  std::optional<std::string_view> first_[4];  // return_path, sender, from, date
  std::optional<std::int64_t> received_date_;
};

}  // namespace cabinet2mbox
