// export_block: the date and sender that the export's own header block gives a message, in fixed storage.
#pragma once

#include "byte_tools/line_piece.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

namespace cabinet2mbox {

// The lines between the export's marker line of a message and the first
// blank line: labels and values such as "差出人: 山田 太郎 <taro@example.jp>"
// and "日付: 2003/04/05 10:23". The From_ line falls back on them last.
// What a line of the block is, by its label, and where its value starts.
enum class block_label { date, sender, recipients, copies, subject, other };
struct labeled_value {
  block_label label;
  std::string_view value;  // after the label's colon; empty for other lines
};
// The label of a block line as export_block::take_line() reads it. The
// labels read are all short: the label is found by the first of ':', a
// space, a tab or a full-width colon among the line's first bytes and
// compared as one word.
labeled_value block_label_of(std::string_view line);
// The same, the line read a character at a time: what block_label_of() must
// equal on every input.
labeled_value block_label_of_char_by_char(std::string_view line);

class export_block {
public:
  // Takes a line of the block without its line end; of a line longer than
  // max_piece_size, its first piece alone (the later pieces are not given).
  // A line's label is its text before the first ':' or full-width colon
  // (0x81 0x46), without spaces and tabs around it; Shift_JIS characters
  // are read whole. The first line labeled 日付, 受信日時, 送信日時 or
  // Date that holds a date "yyyy/mm/dd hh:mm" or "yyyy/mm/dd hh:mm:ss" (month,
  // day and hour of one or two digits; '-' in place of both '/' too), read
  // as Japan time, gives the date. The first line labeled 差出人, 送信者,
  // 発信者 or From that holds an address gives the sender: the first one
  // between '<' and '>', else the first word of address bytes with an '@'
  // inside. ASCII labels are read in any case.
  // The lines are read when the From_ line needs them, which is seldom: a
  // line with one of the labels is kept, up to `kept_lines` of each kind,
  // and only when more come are the first of them read at once.
  void take_line(std::string_view first_piece);

  // Forgets what the lines of the block before gave, for the next message.
  void clear() {
    dates_.clear();
    senders_.clear();
    recipients_.found = copies_.found = subject_.found = false;
  }

  // The date in seconds since 1970-01-01 00:00:00 UTC, if a line gave one.
  std::optional<std::int64_t> date() const;
  // The sender's address, empty if no line gave one.
  std::string_view sender() const;
  // The value of the line that gave the sender's address, as written: the
  // display name and all.
  std::string_view sender_line() const;
  // The values of the first line labeled 宛先, 受信者 or To (the
  // recipients), Cc or 同報 (the copies), and 件名, 題名 or Subject, as
  // written; nothing when the block has no such line.
  std::optional<std::string_view> recipients() const { return recipients_.value(); }
  std::optional<std::string_view> copies() const { return copies_.value(); }
  std::optional<std::string_view> subject() const { return subject_.value(); }

  static constexpr std::size_t kept_lines = 2;
  // The block's dates are Japan time: seconds east of UTC.
  static constexpr int date_offset = 9 * 3600;

private:
  // Values of lines of one kind, kept until they are read, and what the
  // first of them that gives one gave. `size` is the address's, or 1 for a date.
  struct kept_values {
    char text[kept_lines][max_piece_size];
    std::size_t sizes[kept_lines];
    std::size_t count = 0;
    std::size_t read = 0;  // how many of them have been read
    std::optional<std::int64_t> date;
    char address[254];
    std::size_t address_size = 0;
    std::size_t giver = 0;  // the line that gave the address

    void clear() {
      count = 0;
      read = 0;
      date.reset();
      address_size = 0;
    }
    bool found() const { return date.has_value() || address_size > 0; }
  };
  void keep(kept_values& values, std::string_view value, bool is_date);
  static void read(kept_values& values, bool is_date);

  // The first line's value of a kind read as it is written.
  struct first_value {
    char text[max_piece_size];
    std::size_t size = 0;
    bool found = false;

    void keep_first(std::string_view value);
    std::optional<std::string_view> value() const {
      if (!found) return std::nullopt;
      return std::string_view(text, size);
    }
  };

  mutable kept_values dates_;
  mutable kept_values senders_;
  first_value recipients_;
  first_value copies_;
  first_value subject_;
};

}  // namespace cabinet2mbox
