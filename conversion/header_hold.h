// header_hold: holds a message's first lines while they are its mail header, in one buffer allocated once.
#pragma once

#include "conversion/line.h"
#include "conversion/from_quoting.h"
#include "conversion/line_index.h"
#include "mail_header/charset_label.h"
#include "mail_header/export_block.h"
#include "mail_header/field_line.h"
#include "mail_header/header_fields.h"

#include <cstddef>
#include <memory>
#include <string_view>

namespace cabinet2mbox {

class header_hold {
public:
  enum class verdict {
    held,        // the line belongs to the header and is held
    not_header,  // the line is neither a field line nor a continuation line: the header ended before it
    too_long,    // holding it would pass the capacity
  };

  // Held lines end with CR LF, as the mailbox gets them: at most one byte
  // more than the line counts for. Lines taken from a read are copied a
  // little ahead of where they end.
  static constexpr std::size_t copy_ahead = 1024;
  // `capacity`: the most header bytes held, each line counted with one line feed.
  explicit header_hold(std::size_t capacity)
      : capacity_(capacity), buffer_(new char[2 * capacity + copy_ahead]) {}
  header_hold(const header_hold&) = delete;
  header_hold& operator=(const header_hold&) = delete;

  // Takes the next line or piece of the message's first lines, a blank line
  // excepted (it ends the header). A line that is neither kind, or too long
  // to hold, is not taken; the pieces of it taken before stay in held().
  verdict take(const line& l);
  // Takes the whole lines at the start of `bytes` that take() would hold one
  // by one and that end with CR LF, copied as they lie there; returns their
  // size. The line after them, and every line while one is held in part,
  // is take()'s to tell.
  std::size_t take_lines(const indexed_view& bytes);

  // What is held: the header's whole lines, each with CR LF, as the mailbox
  // gets them unless needs_quoting(); then the open line, the start of a line
  // whose end has not been read.
  std::string_view held() const { return {buffer_.get(), size_}; }
  std::string_view whole_lines() const { return {buffer_.get(), whole_size_}; }
  std::string_view open_line() const { return {buffer_.get() + whole_size_, size_ - whole_size_}; }
  // Whether the line held in part, as far as it is read, belongs to the
  // header: a field line, or a continuation line after a line held. At the
  // input's end, a line still undecided can no longer become a field line.
  bool open_line_in_header() const { return header_line(); }
  // Whether what is held has a byte of 0x80 or above.
  bool holds_8bit() const { return eight_bit_; }
  // Whether a held line is one that the mailbox quotes.
  bool needs_quoting() const { return needs_quoting_; }

  // The From_ line that the fields held so far give, and last the export's
  // own header block. After a line too long to hold, a field that it would
  // have continued is cut short: it gives nothing.
  std::size_t from_line(const export_block& block, char (&out)[from_line_capacity]);
  // Where the whole lines held have their Content-Type and
  // Content-Transfer-Encoding fields (the first of each), and whether a
  // MIME-Version field; offsets into held().
  const label_fields& label_fields_held() {
    close_open_field();
    return label_fields_;
  }

  void clear();

  // How many fields the whole lines held have, and whether one of them has
  // the name given.
  std::size_t field_count() const { return field_count_; }
  bool has_field(field_name name) const { return (present_ & field_bit(name)) != 0; }

private:
  static constexpr unsigned field_bit(field_name name) { return 1u << static_cast<unsigned>(name); }

  // Whether a line of that form, as far as it is read, belongs to the
  // header: a field line, or a continuation line after a line held.
  static bool belongs(line_form form, bool after_held_line) {
    return form == line_form::continuation ? after_held_line : form == line_form::field;
  }
  bool header_line() const { return belongs(line_.form(), whole_size_ > 0); }
  // Holds text of the current line that belongs to the header; a field line
  // opens a field whose value starts after its ':' at `colon`.
  void hold(std::string_view text, bool ends_line, bool opens_field, std::size_t colon);
  // A field of that name opens on the line held at `line_at`, its value at
  // `value_at`; the field before it ends there.
  void open_field(std::size_t line_at, field_name name, std::size_t value_at);
  // The open field's value ends at `end`.
  void close_field(std::size_t end);
  // Closes the open field where the lines held end.
  void close_open_field();
  // Notes whether a field line, from its start to its ':' at least, is one the mailbox quotes.
  void note_quoting(std::string_view field_line) {
    if (is_quoted_line(field_line)) needs_quoting_ = true;
  }

  std::size_t capacity_;  // the most header bytes held, each line counted with one line feed
  std::unique_ptr<char[]> buffer_;
  std::size_t size_ = 0;        // bytes held
  std::size_t counted_ = 0;     // the same, each line end counted as one byte
  std::size_t whole_size_ = 0;  // bytes of the whole lines held
  bool needs_quoting_ = false;

  field_line_scan line_;         // the current line's form, as far as it is read
  std::size_t line_start_ = 0;  // where the current line starts in the buffer

  header_fields fields_;
  bool field_cut_ = false;  // the line too long to hold would have continued the open field
  field_name open_field_ = field_name::other;  // the field whose value runs from value_start_
  std::size_t field_start_ = 0;                // its first line
  std::size_t value_start_ = 0;
  label_fields label_fields_;
  field_place* label_place_ = nullptr;  // where the open field is noted, when it says what the text is
  bool field_open_ = false;
  std::size_t field_count_ = 0;  // fields opened
  unsigned present_ = 0;         // field_bit() of each name opened
  bool eight_bit_ = false;       // a byte held is 0x80 or above
};

}  // namespace cabinet2mbox
