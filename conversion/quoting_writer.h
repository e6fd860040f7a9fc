// quoting_writer: writes message lines to the mailbox, each line that the mailbox must quote with one more '>'.
#pragma once

#include "conversion/from_quoting.h"
#include "conversion/line.h"
#include "conversion/line_output.h"

#include <string_view>

namespace cabinet2mbox {

class quoting_writer {
public:
  explicit quoting_writer(line_output& out) : out_(&out) {}
  quoting_writer(const quoting_writer&) = delete;
  quoting_writer& operator=(const quoting_writer&) = delete;

  // Writes a line or piece of a message, quoted where the rule says so. A
  // line in pieces may start with more '>' than one piece holds: while it
  // can still turn out to be quoted, what it has of '>'s and "From " is
  // counted, not written; once a piece decides, it goes out with one more
  // '>' or as it came.
  void write_line(const line& l) {
    if (!undecided_ && (l.continues || l.size == 0 || !may_start_quoted(l.text[0]))) {
      out_->write_line(l);
      return;
    }
    write_line_slowly(l);
  }

  // Writes lines of a message as read (CR LF and all), in pieces that may
  // end anywhere inside a line, even inside its '>'s and "From ": each line
  // is quoted where the rule says so.
  void write_lines(std::string_view piece);

  // Whether the last line was written whole: nothing of it waits for the next piece.
  bool line_done() const { return !undecided_; }
  // Writes lines that the rule leaves as they are, as read.
  void write_unquoted(std::string_view lines) { out_->write_raw(lines); }

  // Text of the mailbox's own, each line feed as CR LF: the From_ line, a line end.
  void write_text(std::string_view text) { out_->write_text(text); }
  void write_line_end() { out_->write_line_end(); }

  // Writes to `out` from now on: the mailbox, or the hold of a message.
  void redirect(line_output& out) { out_ = &out; }

  // At the end of the input: what is held of a last line that was cut short
  // while it could still have turned out to be quoted goes out as it came.
  void finish() {
    if (undecided_) write_held(false);
  }

private:
  void write_line_slowly(const line& l);
  void write_held(bool quoted);

  line_output* out_;
  from_match match_;
  bool undecided_ = false;
  bool piece_at_line_start_ = true;  // the last piece of write_lines() ended a line
};

}  // namespace cabinet2mbox
