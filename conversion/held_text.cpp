// held_text: a held text decided at its first 8-bit byte, its end or a full hold, and its start written before what it held.
#include "conversion/held_text.h"

#include "byte_tools/eight_bit.h"

namespace cabinet2mbox {

void held_text::begin(text_start& start) {
  if (!storage_) storage_.reset(new char[hold_capacity_]);
  buffer_ = storage_.get();
  capacity_ = hold_capacity_;
  used_ = 0;
  start_ = &start;
  writer_.redirect(*this);
}

void held_text::write_line(const line& l) {
  if (!holding() || !holds_8bit(l.view())) {
    writer_.write_line(l);
    return;
  }
  const std::size_t first = first_8bit(l.view());
  if (first > 0) writer_.write_line(l.continues ? continuing_piece(l.text, first) : first_piece(l.text, first));
  // The bytes before it may have filled the hold, which then decided.
  if (holding()) decide(true);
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
  if (holding()) decide(true);
  writer_.write_unquoted(lines.substr(first));
}

void held_text::abandon() {
  buffer_ = &nothing_;
  capacity_ = used_ = 0;
  start_ = nullptr;
  writer_.redirect(mailbox_);
}

void held_text::decide(bool text_8bit) {
  // The held bytes stay in the storage until the next begin().
  const std::string_view held(buffer_, used_);
  text_start& start = *start_;
  abandon();
  start.write_start(text_8bit);
  if (!held.empty()) writer_.write_unquoted(held);
}

void held_text::overflow(const char* data, std::size_t size) {
  if (holding()) decide(false);
  mailbox_.write_raw({data, size});
}

}  // namespace cabinet2mbox
