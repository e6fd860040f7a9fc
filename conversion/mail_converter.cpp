// mail_converter: the From_ line and the held header, written when the header ends.
#include "conversion/mail_converter.h"

#include "conversion/header_lines.h"
#include "mail_header/from_line.h"

namespace cabinet2mbox {

void mail_converter::release_header(header_end end) {
  const std::string_view held = hold_.held();
  const std::string_view header = held.substr(0, hold_.whole_lines_size());
  // A message whose first line is neither a field line nor blank has no
  // header: fields put in front of it would make its first lines a header.
  // Nor is a header given a label when its fields are not whole: one cut by
  // the hold's bound, or one that the input ends inside a line of. A header
  // of 7-bit text is held with the body until the message's text shows what
  // it is; its label is read only then, if at all.
  bool hold_message = false;
  bool make_true = false;
  const bool header_whole = end != header_end::too_long && !(end == header_end::input_end && header.size() < held.size());
  if (labels_ == charset_labels::made_true && (end == header_end::blank_line || !header.empty()) && header_whole) {
    if (parts_.begin(header, hold_.label_fields_held())) {
      // A multipart body: its parts are labelled, each on its own.
    } else if (holds_8bit(header)) {
      label_ = label_of(header, hold_.label_fields_held());
      make_true = label_.seven_bit && !label_.encoded;
      hold_message = label_.seven_bit && label_.encoded;  // the body decides
      label_read_ = true;
    } else {
      hold_message = true;
      label_read_ = false;
    }
  }
  if (hold_message) {
    message_hold_.begin(*this);
    writer_.redirect(message_hold_);
  } else {
    write_message_start(make_true, false, {});
  }
  // The start of a line still undecided: the piece that follows continues
  // it. The held header is kept while the message is held.
  if (header.size() < held.size()) copy(first_piece(held.data() + header.size(), held.size() - header.size()));
  if (!message_hold_.holding()) hold_.clear();
}

void mail_converter::decide(bool body_8bit, std::string_view held) {
  // A header of 7-bit text has its label read only once the body shows 8-bit text.
  bool make_true = false;
  if (body_8bit) {
    if (!label_read_) label_ = label_of(hold_.held().substr(0, hold_.whole_lines_size()), hold_.label_fields_held());
    make_true = label_.seven_bit;
  }
  write_message_start(make_true, body_8bit, held);
  hold_.clear();
}

void mail_converter::write_message_start(bool make_label_true, bool body_8bit, std::string_view held) {
  writer_.redirect(mailbox_);
  char from_line[from_line_capacity];
  writer_.write_text({from_line, hold_.from_line(block_, from_line)});
  const std::string_view header = hold_.held().substr(0, hold_.whole_lines_size());
  header_lines out(writer_, hold_.needs_quoting());
  if (make_label_true) {
    write_true_label(header, label_, body_8bit, out);
  } else if (parts_.following()) {
    parts_.write_message_header(header, out);
  } else {
    out.put(header);
  }
  if (!held.empty()) writer_.write_unquoted(held);
}

void mail_converter::copy_run_deciding(const indexed_view& bytes, std::size_t run) {
  std::size_t first = 0;  // the start of the first line with 8-bit text
  auto line_feeds = bytes.line_feeds();
  for (std::size_t lf = line_feeds.next(); !bytes.has_8bit(first, lf + 1); lf = line_feeds.next()) first = lf + 1;
  writer_.write_unquoted(bytes.bytes().substr(0, first));
  if (message_hold_.holding()) decide_8bit();
  writer_.write_unquoted(bytes.bytes().substr(first, run - first));
}

void mail_converter::finish() {
  if (state_ == converter_state::hold_header) release_header(header_end::input_end);
  end_message();
  writer_.finish();
  switch (state_) {
    case converter_state::hold_header:
    case converter_state::copy_body:
      if (line_open_) writer_.write_line_end();
      writer_.write_line_end();
      break;
    case converter_state::held_blank:
      writer_.write_line_end();
      break;
    case converter_state::seek_message:
    case converter_state::skip_header:
      break;
  }
}

void mail_converter::abandon() {
  if (message_hold_.holding()) message_hold_.end();
  parts_.abandon();
}

}  // namespace cabinet2mbox
