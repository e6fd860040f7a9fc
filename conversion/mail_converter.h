// mail_converter: the state machine that maps the export's lines onto the mailbox.
#pragma once

#include "conversion/fixed_texts.h"
#include "conversion/header_hold.h"
#include "conversion/line.h"
#include "conversion/line_index.h"
#include "conversion/line_writer.h"
#include "conversion/plain_run.h"
#include "conversion/quoting_writer.h"

#include <cstddef>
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
  if (is_blank(l)) return line_kind::blank;
  if (l.continues || !l.ends_line) return line_kind::other;
  const std::string_view text = l.view();
  if (text == message_marker_text) return line_kind::message_marker;
  if (text == separator_text) return line_kind::separator;
  return line_kind::other;
}

class mail_converter {
public:
  explicit mail_converter(line_writer& mailbox) : writer_(mailbox) {}

  // Applies one line: what the state does with it, and the next state.
  void step(const line& l) {
    const line_kind kind = classify(l);
    switch (state_) {
      case converter_state::seek_message:
        if (kind == line_kind::message_marker) {
          block_.clear();
          state_ = converter_state::skip_header;
        }
        return;
      case converter_state::skip_header:
        if (kind == line_kind::blank) {
          state_ = converter_state::hold_header;
        } else if (!l.continues) {
          block_.take_line(l.view());  // read for the From_ line, not copied
        }
        return;
      case converter_state::hold_header:
        if (kind == line_kind::blank) {
          release_header();
          state_ = converter_state::held_blank;
          return;
        }
        if (hold_.take(l) != header_hold::verdict::held) {
          release_header();
          writer_.write_line(l);
          state_ = converter_state::copy_body;
        }
        return;
      case converter_state::copy_body:
        if (kind == line_kind::blank) {
          state_ = converter_state::held_blank;
          return;
        }
        writer_.write_line(l);
        return;
      case converter_state::held_blank:
        writer_.write_line_end();
        if (kind == line_kind::separator) {
          ++message_count_;
          state_ = converter_state::seek_message;
        } else if (kind != line_kind::blank) {
          writer_.write_line(l);
          state_ = converter_state::copy_body;
        }
        return;
    }
  }

  // Takes whole lines at the start of the buffered bytes that step() would
  // take one by one, where the state can take them in one go, and returns
  // their size: while a message is copied, the run of lines the mailbox gets
  // unchanged; while its header is held, the header lines.
  std::size_t take_buffered(const indexed_view& bytes) {
    switch (state_) {
      case converter_state::copy_body: {
        if (!writer_.line_done()) return 0;
        const std::size_t run = plain_run_size(bytes);
        if (run > 0) writer_.write_unquoted(bytes.bytes().substr(0, run));
        return run;
      }
      case converter_state::hold_header:
        return hold_.take_lines(bytes);
      case converter_state::seek_message:
      case converter_state::skip_header:
      case converter_state::held_blank:
        return 0;
    }
    return 0;
  }

  // At the end of the input: writes a header still held, and what is held
  // of a last line that was cut short while it could still have turned out
  // to be quoted.
  void finish() {
    if (state_ == converter_state::hold_header) release_header();
    writer_.finish();
  }

  std::int64_t message_count() const { return message_count_; }

private:
  // Writes the From_ line that the header held and the export's header block
  // give, then the lines held.
  void release_header();

  quoting_writer writer_;
  export_block block_;
  header_hold hold_;
  converter_state state_ = converter_state::seek_message;
  std::int64_t message_count_ = 0;
};

}  // namespace cabinet2mbox
