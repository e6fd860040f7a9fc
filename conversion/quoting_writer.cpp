// quoting_writer: lines whose quoting a piece decides, and whole lines checked one by one.
#include "conversion/quoting_writer.h"

#include <cstring>

namespace cabinet2mbox {

namespace {
constexpr std::string_view quotes = ">>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>";
}  // namespace

void quoting_writer::write_lines(std::string_view piece) {
  if (piece.empty()) return;
  std::size_t plain_from = 0;  // the start of the bytes not yet written
  std::size_t at = 0;          // the start of the next line to look at
  bool line_start = piece_at_line_start_;
  if (undecided_) {
    // A line start held from the piece before: this piece goes on with it.
    const quoting verdict = match_.feed(piece);
    if (verdict == quoting::undecided) return;
    plain_from = at = match_.used();
    write_held(verdict == quoting::quoted);
    line_start = false;
  }
  if (!line_start) {
    const std::size_t lf = piece.find('\n', at);
    at = lf == std::string_view::npos ? piece.size() : lf + 1;
  }
  // Runs of lines that the rule leaves alone go out in one piece.
  while (at < piece.size()) {
    const auto* lf = static_cast<const char*>(std::memchr(piece.data() + at, '\n', piece.size() - at));
    const std::size_t end = lf != nullptr ? static_cast<std::size_t>(lf - piece.data()) + 1 : piece.size();
    const std::string_view text = piece.substr(at, end - at);
    if (may_start_quoted(text[0])) {
      const quoting verdict = match_.feed(text);
      if (verdict != quoting::plain) out_->write_raw(piece.substr(plain_from, at - plain_from));
      if (verdict == quoting::undecided) {
        // The piece ends in the line's '>'s or "From ": the next one decides.
        undecided_ = true;
        return;
      }
      match_ = from_match{};
      if (verdict == quoting::quoted) {
        out_->write_raw(">");
        plain_from = at;
      }
    }
    at = end;
  }
  out_->write_raw(piece.substr(plain_from));
  piece_at_line_start_ = piece.back() == '\n';
}

void quoting_writer::write_line_slowly(const line& l) {
  const quoting verdict = match_.feed(l.view());
  if (verdict == quoting::undecided && !l.ends_line) {
    undecided_ = true;  // the next piece decides
    return;
  }
  const bool quoted = verdict == quoting::quoted;
  if (!undecided_) {
    // Nothing of the line is held: it goes out whole.
    if (quoted) out_->write_raw(">");
    out_->write_line(l);
    match_ = from_match{};
    return;
  }
  const std::size_t used = match_.used();
  write_held(quoted);
  out_->write_line(rest_of(l, used));
}

void quoting_writer::write_held(bool quoted) {
  std::uint64_t count = match_.quotes() + (quoted ? 1 : 0);
  while (count > 0) {
    const std::size_t size = count < quotes.size() ? static_cast<std::size_t>(count) : quotes.size();
    out_->write_raw(quotes.substr(0, size));
    count -= size;
  }
  out_->write_raw(from_line_start.substr(0, match_.from_size()));
  undecided_ = false;
  match_ = from_match{};
}

}  // namespace cabinet2mbox
