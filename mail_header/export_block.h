// export_block: what the export's own header block gives a message (its date, sender, recipients...).
#pragma once

#include "byte_tools/line_piece.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

namespace cabinet2mbox {

// The kind of a line of the export's header block, by its label.
enum class block_label { date, sender, recipients, copies, subject, other };
struct labeled_value {
  block_label label;
  std::string_view value;  // after the label's colon; empty for other lines
};
// The label and value of a block line. The shortcut: no label read is longer than 8 bytes, so the line's
// first bytes are compared as one word.
labeled_value block_label_of(std::string_view line);
// The same, read a character at a time: block_label_of() must give the same on every input.
labeled_value block_label_of_char_by_char(std::string_view line);

// The lines between a message's marker line and the first blank line, such as
// "差出人: 山田 太郎 <taro@example.jp>" and "日付: 2003/04/05 10:23"; docs/mailbox.md says what each label gives.
class export_block {
public:
  // Takes a block line without its line end, or the first piece of a longer line (`ends` false), whose
  // later pieces take_more() takes. Of each line, its first max_piece_size bytes are read, and a value
  // that goes on past them is cut at the last whole character inside them. Lines are read only when
  // asked for, which is seldom: up to kept_lines of each kind are kept unread.
  void take_line(std::string_view text, bool ends = true);
  // Takes a piece that continues the line before it; `ends`: a line feed ends it.
  void take_more(std::string_view piece, bool ends);

  // Forgets the block before, for the next message.
  void clear() {
    dates_.clear();
    senders_.clear();
    recipients_.found = copies_.found = subject_.found = false;
    open_label_ = block_label::other;
  }

  // In seconds since 1970 UTC, if a line gave a date.
  std::optional<std::int64_t> date() const;
  // The sender's address, empty if no line gave one.
  std::string_view sender() const;
  // The value of the line that gave the sender's address, as written, display name and all.
  std::string_view sender_line() const;
  // The first recipients, copies and subject lines' values as written, if the block has them.
  std::optional<std::string_view> recipients() const { return recipients_.value(); }
  std::optional<std::string_view> copies() const { return copies_.value(); }
  std::optional<std::string_view> subject() const { return subject_.value(); }

  static constexpr std::size_t kept_lines = 2;
  // The block's dates are Japan time: seconds east of UTC.
  static constexpr int date_offset = 9 * 3600;

private:
  // The values of one kind of line, kept unread, and the date or address the first useful one gave.
  struct kept_values {
    char text[kept_lines][max_piece_size];
    std::size_t sizes[kept_lines];
    // The value was cut inside a word, which the readings leave out: a date or an address the cut goes
    // through is none.
    bool cut_in_word[kept_lines];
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
  bool keep(kept_values& values, std::string_view value, bool is_date);
  static void read(kept_values& values, bool is_date);

  // The first value of one kind, kept as written.
  struct first_value {
    char text[max_piece_size];
    std::size_t size = 0;
    bool found = false;

    bool keep_first(std::string_view value);
    std::optional<std::string_view> value() const {
      if (!found) return std::nullopt;
      return std::string_view(text, size);
    }
  };

  // The value that the line being read gives, as kept: its bytes and its size.
  struct kept_value {
    char* text;
    std::size_t& size;
    bool* cut_in_word;  // of a date or a sender; null for the other kinds
  };
  kept_value last_kept(block_label label);
  // Reads on in the line whose value was kept last, of which `rest` comes next, up to the line's first
  // max_piece_size bytes; past them, the value is cut.
  void read_on(std::string_view rest, bool ends);

  mutable kept_values dates_;
  mutable kept_values senders_;
  first_value recipients_;
  first_value copies_;
  first_value subject_;
  // The kind of the value that the line being read gives, other when it gives none or is read to its end.
  block_label open_label_ = block_label::other;
  std::size_t line_room_ = 0;  // how many more bytes of that line are read
};

}  // namespace cabinet2mbox
