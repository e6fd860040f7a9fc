// quoting_writer: writes message lines to the mailbox, each line that the mailbox must quote with one more '>'.
#pragma once

#include "conversion/from_quoting.h"
#include "conversion/line.h"
#include "conversion/line_writer.h"

#include <string_view>

namespace cabinet2mbox {

class quoting_writer {
public:
  explicit quoting_writer(line_writer& out) : out_(out) {}
  quoting_writer(const quoting_writer&) = delete;
  quoting_writer& operator=(const quoting_writer&) = delete;

  // Writes a line or piece of a message, quoted where the rule says so. A
  // line in pieces may start with more '>' than one piece holds: while it
  // can still turn out to be quoted, what it has of '>'s and "From " is
  // counted, not written; once a piece decides, it goes out with one more
  // '>' or as it came.
  void write_line(const line& l) {
    if (!undecided_ && (l.continues || l.size == 0 || !may_start_quoted(l.text[0]))) {
      out_.write_line(l);
      return;
    }
    write_line_slowly(l);
  }

  // Writes whole lines of a message, as read (CR LF and all), each quoted
  // where the rule says so.
  void write_lines(std::string_view lines);

  // Whether the last line was written whole: nothing of it waits for the next piece.
  bool line_done() const { return !undecided_; }
  // The most bytes that the next piece's line writes besides its own: what
  // is held of the line's start, and one more '>'.
  std::uint64_t held_prefix_size() const { return (undecided_ ? match_.quotes() + match_.from_size() : 0) + 1; }
  // Writes whole lines that the rule leaves as they are, as read.
  void write_unquoted(std::string_view lines) { out_.write_raw(lines); }

  // Text of the mailbox's own, each line feed as CR LF: the From_ line, a line end.
  void write_text(std::string_view text) { out_.write_text(text); }
  void write_line_end() { out_.write_line_end(); }

  // At the end of the input: what is held of a last line that was cut short
  // while it could still have turned out to be quoted goes out as it came.
  void finish() {
    if (undecided_) write_held(false);
  }

private:
  void write_line_slowly(const line& l);
  void write_held(bool quoted);

  line_writer& out_;
  from_match match_;
  bool undecided_ = false;
};

}  // namespace cabinet2mbox
