// header_fields: keeping the fields the From_ line reads, and choosing its sender and date among them.
#include "mail_header/header_fields.h"

#include "mail_header/address.h"
#include "mail_header/export_block.h"
#include "mail_header/mail_date.h"

namespace cabinet2mbox {

namespace {
const export_block no_block{};  // an export block that gave nothing
}  // namespace

void header_fields::add(field_name name, std::string_view value) {
  switch (name) {
    case field_name::received:
      if (!received_date_) received_date_ = parse_received_date(value);
      return;
    case field_name::return_path:
    case field_name::sender:
    case field_name::from:
    case field_name::date: {
      std::optional<std::string_view>& first = first_[static_cast<int>(name)];
      if (!first) first = value;
      return;
    }
    case field_name::content_type:
    case field_name::content_transfer_encoding:
    case field_name::mime_version:
    case field_name::to:
    case field_name::cc:
    case field_name::subject:
    case field_name::other:
      return;
  }
}

std::size_t header_fields::from_line(const export_block& block, char (&out)[from_line_capacity]) const {
  const auto& return_path = first_[static_cast<int>(field_name::return_path)];
  const auto& sender = first_[static_cast<int>(field_name::sender)];
  const auto& from = first_[static_cast<int>(field_name::from)];
  const auto& date = first_[static_cast<int>(field_name::date)];

  // A Return-Path: of "<>" or "<MAILER-DAEMON>" is a bounce, and no other field is read. An unusable
  // address, or a Return-Path: with nothing in it, counts as a missing field.
  address_room room;
  mail_address address{address_kind::none, {}, false};
  if (return_path) address = address_of(*return_path, room);
  std::string_view sender_address = placeholder_sender;
  if (address.kind == address_kind::valid) {
    sender_address = address.text;
  } else if (address.kind != address_kind::empty || !address.bracketed) {
    if (sender) address = address_of(*sender, room);
    if (address.kind != address_kind::valid && from) address = address_of(*from, room);
    if (address.kind == address_kind::valid) {
      sender_address = address.text;
    } else if (!block.sender().empty()) {
      sender_address = block.sender();
    }
  }

  std::optional<std::int64_t> when = received_date_;
  if (!when && date) when = parse_mail_date(*date);
  if (!when) when = block.date();
  return format_from_line(sender_address, when.value_or(0), out);
}

std::size_t header_fields::from_line(char (&out)[from_line_capacity]) const { return from_line(no_block, out); }

}  // namespace cabinet2mbox
