// mail_converter: the state machine that maps the export's lines onto the mailbox.
#pragma once

#include "conversion/fixed_texts.h"
#include "conversion/header_hold.h"
#include "conversion/held_text.h"
#include "conversion/line.h"
#include "conversion/line_index.h"
#include "conversion/limits.h"
#include "conversion/line_writer.h"
#include "conversion/multipart_body.h"
#include "conversion/plain_run.h"
#include "conversion/quoting_writer.h"
#include "mail_header/charset_label.h"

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

// A piece that continues a longer line is never one of the fixed lines, nor
// is one without its line feed, but for the separator line: a line without
// its line feed ends the input (a longer line's first piece fills the line
// buffer), and there the separator can only close its message.
inline line_kind classify(const line& l) {
  if (is_blank(l)) return line_kind::blank;
  if (l.continues) return line_kind::other;
  const std::string_view text = l.view();
  if (text == separator_text) return line_kind::separator;
  if (l.ends_line && text == message_marker_text) return line_kind::message_marker;
  return line_kind::other;
}

// Whether messages with 8-bit text under a 7-bit label get a true one (the
// program's way), or keep theirs (a pass to compare with).
enum class charset_labels { made_true, kept };

class mail_converter final : private text_start {
public:
  explicit mail_converter(line_writer& mailbox, charset_labels labels = charset_labels::made_true,
                          const conversion_limits& limits = {})
      : mailbox_(mailbox), writer_(mailbox), held_(writer_, mailbox, limits.message_hold), labels_(labels), hold_(limits.header_hold),
        parts_(writer_, held_, limits.header_hold) {}

  // Applies one line: what the state does with it, and the next state.
  void step(const line& l) {
    switch (state_) {
      case converter_state::seek_message:
        take_between_messages(l);
        return;
      case converter_state::skip_header:
        take_block_line(l);
        return;
      case converter_state::hold_header:
        take_header_line(l);
        return;
      case converter_state::copy_body:
        if (classify(l) == line_kind::blank) {
          state_ = converter_state::held_blank;
          return;
        }
        copy(l);
        return;
      case converter_state::held_blank: {
        const line_kind kind = classify(l);
        if (kind == line_kind::separator) {
          end_message();
          writer_.write_line_end();
          ++message_count_;
          state_ = converter_state::seek_message;
          return;
        }
        copy_line_end();
        if (kind != line_kind::blank) {
          copy(l);
          state_ = converter_state::copy_body;
        }
        return;
      }
    }
  }

  // Takes the whole lines at the start of the buffered bytes, each as step()
  // would take it, and returns their size; where the state can, several in
  // one go (take_in_one_go()). Like the pass, it stops at a failed write.
  std::size_t take_buffered(const indexed_view& bytes) {
    const char* const b = bytes.data();
    const std::size_t n = bytes.size();
    std::size_t at = 0;
    while (mailbox_.error() == 0) {
      at += take_in_one_go(bytes.from(at));
      const std::size_t lf = bytes.line_feeds(at).next();
      if (lf == n) return at;  // the rest of the line is not read yet
      step(whole_line(b + at, b + lf));
      at = lf + 1;
    }
    return at;
  }

  // At the end of the input: writes a header still held, a message held
  // until its label is known, and what is held of a last line that was cut
  // short while it could still have turned out to be quoted. A message the
  // input ends inside is ended as every message is: its last line gets its
  // line end, and a blank line follows (a blank line still held is that one).
  void finish();
  // After a failed read: a message held until its label is known is not
  // written, so that the mailbox is what it would have been up to there.
  void abandon();

  // Messages that ended with their separator line.
  std::int64_t message_count() const { return message_count_; }
  // Whether the input ended inside a message: after its marker line, before its separator line.
  bool unfinished() const { return state_ != converter_state::seek_message; }
  // Messages the mailbox holds once the input has ended: one the input ended
  // inside has its From_ line once its text has begun.
  std::int64_t mailbox_messages() const {
    return message_count_ + (state_ != converter_state::seek_message && state_ != converter_state::skip_header);
  }
  // Whether a line outside the messages was the marker line in UTF-8.
  bool utf8_marker_seen() const { return utf8_marker_seen_; }
  // Lines outside the messages that open a sent message, which is passed over.
  std::int64_t sent_mail_count() const { return sent_mail_count_; }

private:
  enum class header_end { blank_line, other_line, too_long, input_end };

  // Takes whole lines at the start of `bytes` that step() would take one by
  // one, where the state can take them in one go, and returns their size:
  // while a message is copied, the run of lines the mailbox gets unchanged;
  // from outside a message to the end of its header, every line that lies
  // whole in the bytes.
  std::size_t take_in_one_go(const indexed_view& bytes) {
    switch (state_) {
      case converter_state::copy_body: {
        if (!writer_.line_done()) return 0;
        const std::size_t run = parts_.following() ? parts_.run_size(bytes) : plain_run_size(bytes);
        if (run > 0) copy_run(bytes, run);
        return run;
      }
      case converter_state::seek_message:
      case converter_state::skip_header:
      case converter_state::hold_header:
        return take_head(bytes);
      case converter_state::held_blank:
        return 0;
    }
    return 0;
  }

  // What step() does with each line in the states up to a message's text:
  // outside a message, where the marker line opens one; in the export's
  // block, which its blank line ends; in the held header, which a blank
  // line, a line of no header or one the hold has no room for ends.
  void take_between_messages(const line& l) {
    const line_kind kind = classify(l);
    if (kind == line_kind::message_marker) {
      block_.clear();
      line_open_ = false;
      state_ = converter_state::skip_header;
    } else if (kind == line_kind::other && l.ends_line && !l.continues) {
      // Whole lines only, as the marker line is read: never the last piece of a longer line.
      if (l.view() == message_marker_utf8_text) utf8_marker_seen_ = true;
      if (l.view() == sent_marker_text) ++sent_mail_count_;
    }
  }
  void take_block_line(const line& l) {
    if (classify(l) == line_kind::blank) {
      state_ = converter_state::hold_header;
    } else if (l.continues) {
      block_.take_more(l.view(), l.ends_line);
    } else {
      block_.take_line(l.view(), l.ends_line);  // read for the From_ line, not copied
    }
  }
  void take_header_line(const line& l) {
    if (classify(l) == line_kind::blank) {
      release_header(header_end::blank_line);
      state_ = converter_state::held_blank;
      return;
    }
    if (const header_hold::verdict verdict = hold_.take(l); verdict != header_hold::verdict::held) {
      release_header(verdict == header_hold::verdict::too_long ? header_end::too_long : header_end::other_line);
      copy(l);
      state_ = converter_state::copy_body;
    }
  }
  // The lines that lie whole at the start of `bytes`, taken as step() takes
  // them while the state is one of those three; returns their size.
  std::size_t take_head(const indexed_view& bytes);

  // Writes the From_ line and the header, or holds the message when its
  // label's truth is not yet known (see charset_label.h).
  void release_header(header_end end);
  // Writes the From_ line of a text that has no mail header, from the
  // export's block, and a header made from the block; what was held is body
  // text. `blank_line_first`: the text begins with a blank line, which ends
  // the new header.
  void write_headerless_start(bool blank_line_first);
  // Writes the fields that the export's block gives: From, To, Cc, Subject
  // and Date, each where the block has it; `only_missing`: those the held
  // header lacks, and what a header of fewer than two fields needs unless
  // `label_made_true` has given it more.
  void write_block_fields(header_out& out, bool only_missing, bool label_made_true);
  // Writes the From_ line and the held header, its label made true or not
  // (`body_8bit`: its body has a byte of 0x80 or above), then, when the
  // header is whole (`add_fields`), the fields it lacks from the block.
  void write_message_start(bool make_label_true, bool body_8bit, bool add_fields);
  // A held message is decided: its label is made true when its body has
  // 8-bit text, and kept otherwise.
  void write_start(bool body_8bit) override;
  // At a message's end: a message or body part still held keeps its label.
  void end_message() {
    if (parts_.following()) parts_.end();
    held_.end();
  }

  // A message line, a blank one, or a run of them, through the held text,
  // which a byte of 0x80 or above decides. In a multipart body, its parts
  // see each line first.
  void copy(const line& l) {
    line_open_ = !l.ends_line;
    if (parts_.following() && parts_.take_line(l)) return;
    held_.write_line(l);
  }
  void copy_line_end() {
    line_open_ = false;
    if (parts_.following()) parts_.blank_line();
    writer_.write_line_end();
  }
  void copy_run(const indexed_view& bytes, std::size_t run) {
    line_open_ = false;
    held_.write_run(bytes, run);
  }

  const line_writer& mailbox_;  // for its error: the walk stops at a failed write
  quoting_writer writer_;
  held_text held_;  // the message, or one of its body parts, while its label is undecided
  charset_labels labels_;
  export_block block_;
  header_hold hold_;
  multipart_body parts_;  // a multipart message's body parts
  text_label label_{};    // the held header's, once read
  converter_state state_ = converter_state::seek_message;
  std::int64_t message_count_ = 0;
  bool utf8_marker_seen_ = false;
  std::int64_t sent_mail_count_ = 0;
  bool line_open_ = false;  // the last message line copied has no line end yet
};

}  // namespace cabinet2mbox
