// multipart_body: follows a multipart message's body parts, so that each text part of 8-bit text gets a correct charset label of its own.
#pragma once

#include "conversion/header_hold.h"
#include "conversion/held_text.h"
#include "conversion/line.h"
#include "conversion/line_index.h"
#include "conversion/plain_run.h"
#include "conversion/quoting_writer.h"
#include "mail_header/charset_label.h"

#include <cstddef>
#include <string_view>

namespace cabinet2mbox {

// The body of a multipart/* message with a boundary, line by line: each
// part's header is kept here until it ends; a text part under a 7-bit label
// is then held (held_text) until its content shows whether it is 8-bit. A
// part that is multipart itself is followed too, up to max_depth levels.
// The rules are in docs/mailbox.md.
class multipart_body final : private text_start {
public:
  static constexpr int max_depth = 8;

  multipart_body(quoting_writer& writer, held_text& held, std::size_t header_capacity)
      : writer_(writer), held_(held), part_hold_(header_capacity) {}

  // At the end of a message's whole header: follows its body, and says so,
  // when its Content-Type is multipart with a boundary.
  bool begin(std::string_view header, const label_fields& fields, bool header_8bit) {
    return may_be_multipart(header, fields.content_type) && follow(header, fields, header_8bit);
  }
  // Whether the body being copied is followed.
  bool following() const { return depth_ > 0; }
  // The run of lines at the start of `bytes` that the mailbox takes unchanged
  // (plain_run.h); none while a part's header is being read.
  std::size_t run_size(const indexed_view& bytes) const {
    return state_ == part_state::header ? 0 : plain_run_size_in_multipart(bytes);
  }

  // Writes the message's own header: with "; charset=Shift_JIS" added to its
  // Content-Type when it holds raw 8-bit text and that has no charset.
  void write_message_header(std::string_view header, header_out& out);

  // A line or piece of the body: takes it when it belongs to a part's header
  // (returns true), and notes a delimiter line; the caller copies the rest.
  bool take_line(const line& l);
  // A blank line of the body is about to be copied: it ends a part's header.
  void blank_line() {
    if (state_ == part_state::header) release_part_header(false);
  }
  // At the message's end: what is still held is written with its label as it is.
  void end();
  // After a failed read: nothing held is written.
  void abandon();

private:
  enum class part_state {
    content,  // copying: the preamble, the epilogue, or a part's content (held while its label is undecided)
    header,   // holding a part's header
  };
  struct delimiter {
    int level = -1;  // the open multipart whose boundary the line has; -1: no delimiter line
    bool last = false;
  };
  bool follow(std::string_view header, const label_fields& fields, bool header_8bit);
  delimiter delimiter_of(const line& l) const;
  // Opens the multipart `type` one level deeper.
  void open(const multipart_type& type);
  // The part's header has ended: writes it, or holds the part, or follows the
  // multipart it opens; `as_it_is`: cut by its bound or by the message's end,
  // it is written as it is.
  void release_part_header(bool as_it_is);
  void write_part_header(bool correct_label);
  // The held part is decided: it gets a correct label when its content is 8-bit.
  void write_start(bool content_8bit) override {
    write_part_header(content_8bit);
    part_hold_.clear();
  }

  quoting_writer& writer_;
  held_text& held_;
  header_hold part_hold_;
  text_label label_{};  // the held part's
  text_label message_label_{};
  bool add_charset_ = false;  // the message's own Content-Type gets a charset
  part_state state_ = part_state::content;
  int depth_ = 0;  // multiparts open
  char boundaries_[max_depth][multipart_type::max_boundary] = {};
  std::size_t boundary_sizes_[max_depth] = {};
  bool digest_[max_depth] = {};
};

}  // namespace cabinet2mbox
