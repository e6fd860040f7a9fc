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

// The fields of a mail header that its From_ line is made from.
class header_fields {
public:
  // Takes a field's value, folds included. The first of each name counts; of Received:, the first with a date.
  void add(field_name name, std::string_view value);

  // "From <sender> <date> +0000\n" (docs/mailbox.md). The sender: Return-Path: (a bounce gives MAILER-DAEMON),
  // Sender:, From:, the block, MAILER-DAEMON. The date: Received:, Date:, the block, the start of 1970.
  std::size_t from_line(const export_block& block, char (&out)[from_line_capacity]) const;
  // The same without an export block.
  std::size_t from_line(char (&out)[from_line_capacity]) const;

private:
  std::optional<std::string_view> first_[4];  // return_path, sender, from, date
  std::optional<std::int64_t> received_date_;
};

}  // namespace cabinet2mbox
