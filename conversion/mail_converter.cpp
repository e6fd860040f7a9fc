// mail_converter: the From_ line and the held header, and the lines that must be quoted in the mailbox.
#include "conversion/mail_converter.h"

#include "mail_header/from_line.h"

namespace cabinet2mbox {

namespace {
constexpr std::string_view quotes = ">>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>";
}  // namespace

void mail_converter::release_header(header_hold::verdict verdict) {
  if (verdict == header_hold::verdict::too_long) {
    mailbox_.write_text(placeholder_from_line);
  } else {
    char from_line[from_line_capacity];
    mailbox_.write_text({from_line, hold_.from_line(from_line)});
  }
  // The whole lines are held as the mailbox gets them, unless one of them
  // is to be quoted; then each goes through copy().
  const std::string_view held = hold_.held();
  const std::string_view whole = held.substr(0, hold_.whole_lines_size());
  if (!hold_.needs_quoting()) {
    mailbox_.write_raw(whole);
  } else {
    std::size_t at = 0;
    while (at < whole.size()) {
      const std::size_t lf = whole.find('\n', at);
      copy(whole_line(whole.data() + at, whole.data() + lf, false));
      at = lf + 1;
    }
  }
  // The start of a line still undecided: the piece that follows continues it.
  if (whole.size() < held.size()) copy({held.data() + whole.size(), held.size() - whole.size(), false, false, false});
  hold_.clear();
}

void mail_converter::copy_quoting(const line& l) {
  const std::string_view text(l.text, l.size);
  std::size_t used = 0;
  if (held_from_size_ == 0) {
    used = text.find_first_not_of('>');
    if (used == std::string_view::npos) used = text.size();
    held_quotes_ += used;
  }
  while (used < text.size() && held_from_size_ < from_line_start.size() &&
         text[used] == from_line_start[held_from_size_]) {
    ++used;
    ++held_from_size_;
  }
  const bool quoted = held_from_size_ == from_line_start.size();
  if (!quoted && used == text.size() && !l.ends_line) {
    quote_undecided_ = true;  // the next piece decides
    return;
  }
  if (!l.continues) {
    // Nothing of the line is held: it goes out whole.
    if (quoted) mailbox_.write_raw(">");
    mailbox_.write_line(l);
    held_quotes_ = 0;
    held_from_size_ = 0;
    return;
  }
  write_held_quote_prefix(quoted);
  mailbox_.write_line({l.text + used, l.size - used, l.ends_line, l.crlf_follows, true});
}

void mail_converter::write_held_quote_prefix(bool quoted) {
  std::uint64_t count = held_quotes_ + (quoted ? 1 : 0);
  while (count > 0) {
    const std::size_t size = count < quotes.size() ? static_cast<std::size_t>(count) : quotes.size();
    mailbox_.write_raw(quotes.substr(0, size));
    count -= size;
  }
  mailbox_.write_raw(from_line_start.substr(0, held_from_size_));
  quote_undecided_ = false;
  held_quotes_ = 0;
  held_from_size_ = 0;
}

}  // namespace cabinet2mbox
