// held_text: a held text decided at its first 8-bit byte, and its start written before what it held.
#include "conversion/held_text.h"

#include "byte_tools/eight_bit.h"

namespace cabinet2mbox {

void held_text::write_line(const line& l) {
  if (!holding() || !holds_8bit(l.view())) {
    writer_.write_line(l);
    return;
  }
  const std::size_t first = first_8bit(l.view());
  if (first > 0) writer_.write_line(l.continues ? continuing_piece(l.text, first) : first_piece(l.text, first));
  // The bytes before it may have filled the hold, which then decided.
  if (holding()) decide(true, hold_.end());
  writer_.write_line(first > 0 ? rest_of(l, first) : l);
}

void held_text::write_run(const indexed_view& run, std::size_t size) {
  const std::string_view lines = run.bytes().substr(0, size);
  if (!holding() || !run.has_8bit(0, size)) {
    writer_.write_unquoted(lines);
    return;
  }
  const std::size_t first = first_8bit(lines);
  writer_.write_unquoted(lines.substr(0, first));
  if (holding()) decide(true, hold_.end());
  writer_.write_unquoted(lines.substr(first));
}

void held_text::decide(bool text_8bit, std::string_view held) {
  writer_.redirect(mailbox_);
  start_->write_start(text_8bit);
  if (!held.empty()) writer_.write_unquoted(held);
}

}  // namespace cabinet2mbox
