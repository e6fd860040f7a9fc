// mail_converter: the four-state machine that maps the export's lines onto the mailbox.
#pragma once

#include "conversion/line_reader.h"
#include "conversion/line_writer.h"

#include "conversion/plain_run.h"

#include <cstdint>
#include <cstring>
#include <string_view>

namespace cabinet2mbox {

// The export's fixed lines, without their line feed (Shift_JIS bytes).
inline constexpr std::string_view message_marker_text = "\x8e\xf3\x90M\x83\x81\x81[\x83\x8b";  // 受信メール
inline constexpr std::string_view separator_text =
    "----------------------------------------"
    "----------------------------------------";
// Opens each message in the mailbox: the placeholder sender and date that
// mail programs expect when neither is known.
inline constexpr std::string_view from_line = "From MAILER-DAEMON Thu Jan  1 00:00:00 1970\n";

enum class converter_state { seek_message, skip_header, copy_body, held_blank };
enum class line_kind { message_marker, blank, separator, other };

// A piece that continues a longer line, or one without its line feed, is
// never one of the fixed lines.
inline line_kind classify(const line& l) {
  if (l.continues || !l.ends_line) return line_kind::other;
  const std::string_view text(l.text, l.size);
  if (text.empty()) return line_kind::blank;
  if (text == message_marker_text) return line_kind::message_marker;
  if (text == separator_text) return line_kind::separator;
  return line_kind::other;
}

// True for a whole line that a mailbox reader would take for a message
// boundary once any '>' in front of it is stripped: zero or more '>', then
// "From ". Such a line is written with one more '>'.
bool starts_like_from_line(std::string_view text);
inline bool needs_from_quote(const line& l) {
  return l.size >= 5 && (l.text[0] == 'F' || l.text[0] == '>') && starts_like_from_line({l.text, l.size});
}

class mail_converter {
public:
  explicit mail_converter(line_writer& mailbox) : mailbox_(mailbox) {}

  [[gnu::always_inline]] void step(const line& l) {
    const line_kind kind = classify(l);
    switch (state_) {
      case converter_state::seek_message:
        if (kind == line_kind::message_marker) state_ = converter_state::skip_header;
        return;
      case converter_state::skip_header:
        if (kind == line_kind::blank) {
          mailbox_.write_text(from_line);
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

  // Applies every whole line at the start of `bytes` (the unread part of the
  // read buffer: lines as read, CR LF and all) and returns how many bytes
  // those lines took. The result is the same as step() on each line; only,
  // while a message is copied, a run of lines that step() would pass through
  // unchanged (see end_of_plain_run) goes to the mailbox in one piece.
  std::size_t step_whole_lines(std::string_view bytes) {
    const char* const start = bytes.data();
    const char* const end = start + bytes.size();
    const char* next = start;
    while (next < end) {
      // In a message, a run of lines that the machine would copy unchanged
      // goes to the mailbox in one piece; blank lines inside it are copied
      // too, since the line after them is neither a separator nor the end.
      if (state_ == converter_state::copy_body && opens_plain_line(*next)) {
        const char* const run_end = end_of_plain_run(next, end);
        if (run_end != next) {
          const bool blank_last = run_end[-2] == '\r' && (run_end - 2 == next || run_end[-3] == '\n');
          // A blank line that ends the run is held, as step() holds it.
          mailbox_.write_raw({next, static_cast<std::size_t>(run_end - next) - (blank_last ? 2 : 0)});
          if (blank_last) state_ = converter_state::held_blank;
          next = run_end;
          continue;
        }
      }
      const auto* lf = static_cast<const char*>(std::memchr(next, '\n', static_cast<std::size_t>(end - next)));
      if (lf == nullptr) break;
      step(whole_line(next, lf, false));
      next = lf + 1;
    }
    return static_cast<std::size_t>(next - start);
  }

  // At the end of the input: writes what is held of a last line that was
  // cut short while it could still have turned out to be a From line.
  void finish() {
    if (quote_undecided_) write_held_quote_prefix(false);
  }

  converter_state state() const { return state_; }
  std::int64_t message_count() const { return message_count_; }

private:
  void copy(const line& l) {
    if (!l.continues && l.ends_line) {
      mailbox_.write_line(l, needs_from_quote(l));
      return;
    }
    copy_piece(l);
  }

  // A line in pieces may start with more '>' than one piece holds. While it
  // can still turn out to be '>'... "From ", its '>' are counted, not
  // written, and so is what it has of "From "; once a piece decides, they go
  // out with one more '>' or as they came.
  void copy_piece(const line& l);
  void write_held_quote_prefix(bool quoted);

  bool quote_undecided_ = false;
  std::uint64_t held_quotes_ = 0;     // the '>' of the line so far
  std::size_t held_from_size_ = 0;  // how much of "From " follows them

  line_writer& mailbox_;
  converter_state state_ = converter_state::seek_message;
  std::int64_t message_count_ = 0;
};

}  // namespace cabinet2mbox
