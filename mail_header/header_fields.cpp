// header_fields: keeping the fields the From_ line reads, and choosing its sender and date among them.
#include "mail_header/header_fields.h"

#include "mail_header/address.h"
#include "mail_header/mail_date.h"

namespace cabinet2mbox {

void header_fields::add(field_name name, std::string_view value) {
  switch (name) {
    case field_name::received:
      if (!received_date_) {
        // The date follows the last ';', near the end of the value.
        const char* const end = value.data() + value.size();
        const char* p = end;
        while (p != value.data() && p[-1] != ';') --p;
        if (p != value.data()) received_date_ = parse_mail_date({p, static_cast<std::size_t>(end - p)});
      }
      return;
    case field_name::return_path:
    case field_name::sender:
    case field_name::from:
    case field_name::date: {
      std::optional<std::string_view>& first = first_[static_cast<int>(name)];
      if (!first) first = value;
      return;
    }
    case field_name::other:
      return;
  }
}

std::size_t header_fields::from_line(char (&out)[from_line_capacity]) const {
  const auto& return_path = first_[static_cast<int>(field_name::return_path)];
  const auto& sender = first_[static_cast<int>(field_name::sender)];
  const auto& from = first_[static_cast<int>(field_name::from)];
  const auto& date = first_[static_cast<int>(field_name::date)];

  // An empty Return-Path: is a bounce: no other field is looked at. An empty
  // or unusable address in the others yields nothing, like a missing field.
  address_room room;
  mail_address address{address_kind::none, {}};
  if (return_path) address = address_of(*return_path, room);
  if (address.kind != address_kind::empty) {
    if (address.kind != address_kind::valid && sender) address = address_of(*sender, room);
    if (address.kind != address_kind::valid && from) address = address_of(*from, room);
  }
  const std::string_view sender_address = address.kind == address_kind::valid ? address.text : placeholder_sender;

  std::optional<std::int64_t> when = received_date_;
  if (!when && date) when = parse_mail_date(*date);
  return format_from_line(sender_address, when.value_or(0), out);
}

}  // namespace cabinet2mbox
