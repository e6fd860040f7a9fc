// mail_converter: the From_ line and the held header, written when the header ends.
#include "conversion/mail_converter.h"

#include "mail_header/from_line.h"

namespace cabinet2mbox {

namespace {

// The header's pieces as the label's writer gives them, through the quoting
// writer as the held lines go: where a held line is quoted, the lines that
// start in a piece are checked.
class header_lines final : public header_out {
public:
  header_lines(quoting_writer& writer, bool needs_quoting) : writer_(writer), needs_quoting_(needs_quoting) {}
  void put(std::string_view piece) override {
    if (piece.empty()) return;
    if (needs_quoting_) {
      // The piece's first byte starts a line only after a piece that ended one.
      std::size_t checked_from = 0;
      if (!at_line_start_) {
        const std::size_t lf = piece.find('\n');
        checked_from = lf == std::string_view::npos ? piece.size() : lf + 1;
        writer_.write_unquoted(piece.substr(0, checked_from));
      }
      if (checked_from < piece.size()) writer_.write_lines(piece.substr(checked_from));
    } else {
      writer_.write_unquoted(piece);
    }
    at_line_start_ = piece.back() == '\n';
  }

private:
  quoting_writer& writer_;
  bool needs_quoting_;
  bool at_line_start_ = true;
};

}  // namespace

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
    if (holds_8bit(header)) {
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
    if (!message_hold_) message_hold_.reset(new char[message_hold_size_]);
    mailbox_.begin_hold(message_hold_.get(), message_hold_size_);
  } else {
    write_message_start(make_true, false);
  }
  // The start of a line still undecided: the piece that follows continues
  // it. The held header is kept while the message is held.
  if (header.size() < held.size()) copy(first_piece(held.data() + header.size(), held.size() - header.size()));
  if (!mailbox_.holding()) hold_.clear();
}

void mail_converter::write_message_start(bool make_label_true, bool body_8bit) {
  const std::string_view held_body = mailbox_.holding() ? mailbox_.end_hold() : std::string_view();
  char from_line[from_line_capacity];
  writer_.write_text({from_line, hold_.from_line(block_, from_line)});
  const std::string_view header = hold_.held().substr(0, hold_.whole_lines_size());
  header_lines out(writer_, hold_.needs_quoting());
  if (make_label_true) {
    write_true_label(header, label_, body_8bit, out);
  } else {
    out.put(header);
  }
  if (!held_body.empty()) writer_.write_unquoted(held_body);
}

}  // namespace cabinet2mbox
