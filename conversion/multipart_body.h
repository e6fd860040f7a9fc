// multipart_body: follows a multipart message's body parts and gives each text part of 8-bit text a true label.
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

// A message whose Content-Type is multipart/* with a boundary has its body
// followed line by line: the delimiter lines ("--" and a boundary, "--"
// after it for the last, then spaces or tabs) part it. Each body part's
// header is held here; a text/* part under a 7-bit label (or with no
// Content-Type, which is text/plain in us-ascii, but for a message in
// multipart/digest) is held from its header on in the message hold, until
// its first byte of 0x80 or above gives it a true Shift_JIS label or its end
// or the hold's capacity leaves it its own. A multipart part is followed in
// turn, up to max_depth multiparts open at once, the message's own counted;
// one deeper, or with a boundary longer than 70 bytes, is copied as it is,
// and so are the preamble, the epilogue, message/rfc822 parts and every
// other part. Nothing is allocated once the part header's hold is.
class multipart_body final : private text_start {
public:
  static constexpr int max_depth = 8;

  multipart_body(quoting_writer& writer, held_text& held, std::size_t header_capacity)
      : writer_(writer), held_(held), part_hold_(header_capacity) {}

  // At the end of a message's whole header (`header_8bit`: it holds a byte
  // of 0x80 or above): follows its body when its Content-Type is multipart
  // with a boundary, and says so.
  bool begin(std::string_view header, const label_fields& fields, bool header_8bit) {
    return may_be_multipart(header, fields.content_type) && follow(header, fields, header_8bit);
  }
  // Whether the body being copied is followed.
  bool following() const { return depth_ > 0; }
  // The run of lines at the start of `bytes` that the body takes unchanged
  // (see plain_run.h): none while a part's header is held, whose lines go
  // through take_line().
  std::size_t run_size(const indexed_view& bytes) const {
    return state_ == part_state::header ? 0 : plain_run_size_in_multipart(bytes);
  }

  // Writes the message's own header: with "; charset=Shift_JIS" added to its
  // Content-Type when it holds raw 8-bit text and that has no charset.
  void write_message_header(std::string_view header, header_out& out);

  // A line or piece of the body, while it is followed: takes a part
  // header's line, or notes a delimiter line. Returns whether the line was
  // taken; otherwise the caller copies it.
  bool take_line(const line& l);
  // A blank line of the body is about to be copied: it ends a part's header.
  void blank_line() {
    if (state_ == part_state::header) release_part_header(false);
  }
  // At the message's end: a part still held keeps its label, a part
  // header still held is written as it is.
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
  // The part's header has ended: writes it as it is (always when
  // `as_it_is`: cut by its hold's bound, or at the message's end), or holds
  // the part, or follows the multipart it opens.
  void release_part_header(bool as_it_is);
  // Writes the part's header, its label made true or not.
  void write_part_header(bool make_label_true);
  // The held part is decided: its label is made true when its content has 8-bit text.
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
