// mail_converter: the state machine that maps the export's lines onto the mailbox.
#pragma once

#include "conversion/fixed_texts.h"
#include "conversion/header_hold.h"
#include "conversion/line.h"
#include "conversion/line_writer.h"

#include <cstdint>
#include <string_view>

namespace cabinet2mbox {

enum class converter_state {
  seek_message,  // outside a message, looking for its marker line
  skip_header,   // in the export's header block, up to its blank line
  hold_header,   // holding the mail's own header until it is known
  copy_body,     // copying the message's lines
  held_blank,    // a blank line of the message waits for the next line
};
enum class line_kind { message_marker, blank, separator, other };

// A piece that continues a longer line, or one without its line feed, is
// never one of the fixed lines.
inline line_kind classify(const line& l) {
  if (l.continues || !l.ends_line) return line_kind::other;
  const std::string_view text = l.view();
  if (text.empty()) return line_kind::blank;
  if (text == message_marker_text) return line_kind::message_marker;
  if (text == separator_text) return line_kind::separator;
  return line_kind::other;
}

class mail_converter {
public:
  explicit mail_converter(line_writer& mailbox) : mailbox_(mailbox) {}

  // Applies one line: what the state does with it, and the next state.
  void step(const line& l) {
    const line_kind kind = classify(l);
    switch (state_) {
      case converter_state::seek_message:
        if (kind == line_kind::message_marker) state_ = converter_state::skip_header;
        return;
      case converter_state::skip_header:
        if (kind == line_kind::blank) state_ = converter_state::hold_header;
        return;
      case converter_state::hold_header:
        if (kind == line_kind::blank) {
          release_header(header_hold::verdict::not_header);
          state_ = converter_state::held_blank;
          return;
        }
        if (const header_hold::verdict verdict = hold_.take(l); verdict != header_hold::verdict::held) {
          release_header(verdict);
          copy(l);
          state_ = converter_state::copy_body;
        }
        return;
      case converter_state::copy_body:
        if (kind == line_kind::blank) {
          state_ = converter_state::held_blank;
          return;
        }
        copy(l);
        return;
      case converter_state::held_blank:
        mailbox_.write_line_end();
        if (kind == line_kind::separator) {
          ++message_count_;
          state_ = converter_state::seek_message;
        } else if (kind != line_kind::blank) {
          copy(l);
          state_ = converter_state::copy_body;
        }
        return;
    }
  }

  // Whether copy_plain_run() may be called: a message is being copied and
  // the last line has been written whole.
  bool takes_plain_run() const { return state_ == converter_state::copy_body && !quote_undecided_; }
  // Copies whole lines, as read, that step() would copy one by one without
  // changing a byte or leaving copy_body (plain_run_size() measures them).
  void copy_plain_run(std::string_view run) { mailbox_.write_raw(run); }

  // Whether hold_header_lines() may be called: the mail header is being held.
  bool holds_header() const { return state_ == converter_state::hold_header; }
  // Holds whole lines, as read, that step() would hold one by one, and
  // returns their size (header_hold::take_lines()).
  std::size_t hold_header_lines(std::string_view bytes) { return hold_.take_lines(bytes); }

  // At the end of the input: writes a header still held, and what is held
  // of a last line that was cut short while it could still have turned out
  // to be a From line.
  void finish() {
    if (state_ == converter_state::hold_header) release_header(header_hold::verdict::not_header);
    if (quote_undecided_) write_held_quote_prefix(false);
  }

  std::int64_t message_count() const { return message_count_; }

private:
  // Writes the From_ line, from the header held or, when it was too long to
  // hold, the placeholder; then the lines held, as copy() writes them.
  void release_header(header_hold::verdict verdict);

  // Only a line that begins with 'F' or '>' can be a From line to quote.
  void copy(const line& l) {
    if (!quote_undecided_ && (l.continues || l.size == 0 || (l.text[0] != 'F' && l.text[0] != '>'))) {
      mailbox_.write_line(l);
      return;
    }
    copy_quoting(l);
  }

  // A line that is zero or more '>' and then "From " would be taken for the
  // start of a message by a mailbox reader once its '>' are stripped: it is
  // written with one more '>'. A line in pieces may start with more '>' than
  // one piece holds: while it can still turn out to be such a line, its '>'
  // are counted, not written, and so is what it has of "From "; once a piece
  // decides, they go out with one more '>' or as they came.
  void copy_quoting(const line& l);
  void write_held_quote_prefix(bool quoted);

  bool quote_undecided_ = false;
  std::uint64_t held_quotes_ = 0;   // the '>' of the line so far
  std::size_t held_from_size_ = 0;  // how much of "From " follows them

  header_hold hold_;
  line_writer& mailbox_;
  converter_state state_ = converter_state::seek_message;
  std::int64_t message_count_ = 0;
};

}  // namespace cabinet2mbox
