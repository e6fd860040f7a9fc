// export_block: the date and sender that the export's own header block gives a message, in fixed storage.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

namespace cabinet2mbox {

// The lines between the export's marker line of a message and the first
// blank line: labels and values such as "差出人: 山田 太郎 <taro@example.jp>"
// and "日付: 2003/04/05 10:23". The From_ line falls back on them last.
class export_block {
public:
  // The most of a line that is read: a longer line is read as its first
  // piece of this size.
  static constexpr std::size_t max_piece_size = 2047;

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
  void take_line(std::string_view first_piece);

  // Forgets what the lines of the block before gave, for the next message.
  void clear() {
    date_.reset();
    sender_size_ = 0;
  }

  // The date in seconds since 1970-01-01 00:00:00 UTC, if a line gave one.
  std::optional<std::int64_t> date() const { return date_; }
  // The sender's address, empty if no line gave one.
  std::string_view sender() const { return {sender_, sender_size_}; }

private:
  std::optional<std::int64_t> date_;
  char sender_[254];
  std::size_t sender_size_ = 0;
};

}  // namespace cabinet2mbox
