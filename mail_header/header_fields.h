// header_fields: which fields of a mail header the From_ line reads, and the From_ line they give.
#pragma once

#include "mail_header/field_line.h"
#include "mail_header/from_line.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

namespace cabinet2mbox {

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
