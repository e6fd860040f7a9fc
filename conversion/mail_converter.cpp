// mail_converter: the From_ line and the held header, written when the header ends.
#include "conversion/mail_converter.h"

#include "conversion/header_lines.h"
#include "mail_header/encoded_words.h"
#include "mail_header/from_line.h"

namespace cabinet2mbox {

void mail_converter::release_header(header_end end) {
  const std::string_view header = hold_.whole_lines();
  const std::string_view open_line = hold_.open_line();
  // A text begins with a mail header when its first line is a field line
  // and the field lines that follow it end at a blank line, at the hold's
  // bound or at the end of the message; otherwise all of it is body text.
  if (end == header_end::other_line || (end == header_end::blank_line && header.empty()) ||
      (end == header_end::input_end && hold_.held().empty())) {
    write_headerless_start(end == header_end::blank_line);
    return;
  }
  // A header is given a label, and fields that it lacks, only when its
  // fields are whole: not when it is cut by the hold's bound, nor when the
  // input ends inside a line of it. A header of 7-bit text is held with the
  // body until the message's text shows what it is; its label is read only
  // then, if at all.
  const bool header_whole = end != header_end::too_long && open_line.empty();
  const bool add_fields = labels_ == charset_labels::made_true && header_whole;
  if (add_fields && !parts_.begin(header, hold_.label_fields_held(), hold_.holds_8bit())) {
    if (!hold_.holds_8bit()) {
      held_.begin(*this);
      return;
    }
    label_ = label_of(header, hold_.label_fields_held());
    // An encoded body under a 7-bit label: the body decides.
    if (label_.seven_bit && label_.encoded) {
      held_.begin(*this);
      return;
    }
    write_message_start(label_.seven_bit, false, true);
    hold_.clear();
    return;
  }
  // A multipart body, whose parts are labelled each on its own; or a header
  // that stays as it is.
  write_message_start(false, false, add_fields);
  // The start of a line still undecided: the piece that follows continues it.
  if (!open_line.empty()) copy(first_piece(open_line.data(), open_line.size()));
  hold_.clear();
}

void mail_converter::write_headerless_start(bool blank_line_first) {
  char from_line[from_line_capacity];
  writer_.write_text({from_line, header_fields{}.from_line(block_, from_line)});
  // The header made from the block ends at a blank line: the text's own
  // when it begins with one, else one more.
  if (labels_ == charset_labels::made_true) {
    header_lines out(writer_, false);
    write_block_fields(out, false, true);
    out.put(mime_version_line);
    out.put(true_type_line);
    out.put(true_encoding_line);
    if (!blank_line_first) writer_.write_line_end();
  }
  // What was held as if it were a header is body text, then the start of a
  // line still undecided.
  header_lines(writer_, hold_.needs_quoting()).put(hold_.whole_lines());
  const std::string_view open_line = hold_.open_line();
  if (!open_line.empty()) copy(first_piece(open_line.data(), open_line.size()));
  hold_.clear();
}

void mail_converter::write_block_fields(header_out& out, bool only_missing, bool label_made_true) {
  std::size_t added = 0;
  const auto wanted = [&](field_name name) { return !only_missing || !hold_.has_field(name); };
  const auto given = [](std::optional<std::string_view> value) {
    return value && value->find_first_not_of(" \t") != std::string_view::npos;
  };
  if (wanted(field_name::from) && given(block_.sender_line())) {
    write_mailbox_field("From", block_.sender_line(), out);
    ++added;
  }
  if (wanted(field_name::to) && given(block_.recipients())) {
    write_mailbox_field("To", *block_.recipients(), out);
    ++added;
  }
  if (wanted(field_name::cc) && given(block_.copies())) {
    write_mailbox_field("Cc", *block_.copies(), out);
    ++added;
  }
  if (wanted(field_name::subject) && given(block_.subject())) {
    write_text_field("Subject", *block_.subject(), out);
    ++added;
  }
  if (wanted(field_name::date)) {
    if (const std::optional<std::int64_t> date = block_.date()) added += write_date_field(*date, export_block::date_offset, out);
  }
  // Every reader splits the mailbox where a From_ line is followed by two
  // header fields at least: a header of fewer gets the default made
  // explicit. A true label adds one at least.
  if (only_missing && !label_made_true && hold_.field_count() + added < 2) {
    out.put(hold_.has_field(field_name::mime_version) ? "Content-Type: text/plain; charset=us-ascii\r\n"
                                                       : mime_version_line);
  }
}

void mail_converter::write_start(bool body_8bit) {
  // A header of 7-bit text has its label read only once the body shows 8-bit text.
  bool make_true = false;
  if (body_8bit) {
    if (!hold_.holds_8bit()) label_ = label_of(hold_.whole_lines(), hold_.label_fields_held());
    make_true = label_.seven_bit;
  }
  write_message_start(make_true, body_8bit, true);
  hold_.clear();
}

void mail_converter::write_message_start(bool make_label_true, bool body_8bit, bool add_fields) {
  char from_line[from_line_capacity];
  writer_.write_text({from_line, hold_.from_line(block_, from_line)});
  const std::string_view header = hold_.whole_lines();
  header_lines out(writer_, hold_.needs_quoting());
  if (make_label_true) {
    write_true_label(header, label_, body_8bit, out);
  } else if (parts_.following()) {
    parts_.write_message_header(header, out);
  } else {
    out.put(header);
  }
  if (add_fields) write_block_fields(out, true, make_label_true);
}

std::size_t mail_converter::take_head(const indexed_view& bytes) {
  const char* const b = bytes.data();
  const std::size_t n = bytes.size();
  auto line_feeds = bytes.line_feeds();
  std::size_t at = 0;
  // From these states the machine only moves on, in this order.
  while (state_ == converter_state::seek_message) {
    const std::size_t lf = line_feeds.next();
    if (lf == n) return at;  // the rest of the line is not read yet
    take_between_messages(whole_line(b + at, b + lf));
    at = lf + 1;
  }
  while (state_ == converter_state::skip_header) {
    const std::size_t lf = line_feeds.next();
    if (lf == n) return at;
    take_block_line(whole_line(b + at, b + lf));
    at = lf + 1;
  }
  while (state_ == converter_state::hold_header) {
    // The header's lines that CR LF ends are held as they lie in the read;
    // the line the hold leaves goes as step() takes it.
    if (const std::size_t taken = hold_.take_lines(bytes.from(at)); taken > 0) {
      at += taken;
      line_feeds = bytes.line_feeds(at);
    }
    const std::size_t lf = line_feeds.next();
    if (lf == n) return at;
    take_header_line(whole_line(b + at, b + lf));
    at = lf + 1;
  }
  return at;
}

void mail_converter::finish() {
  if (state_ == converter_state::hold_header) {
    // The input ends inside a line held in part. After field lines, that is
    // where the message ends: the header is cut there. A first line that
    // has not shown itself a field line is none.
    const bool other_line = hold_.whole_lines().empty() && !hold_.open_line().empty() && !hold_.open_line_in_header();
    release_header(other_line ? header_end::other_line : header_end::input_end);
  }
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
  held_.abandon();
  parts_.abandon();
}

}  // namespace cabinet2mbox
