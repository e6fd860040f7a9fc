// mail_converter: the From_ line and the held header, and the lines that must be quoted in the mailbox.
#include "conversion/mail_converter.h"

#include "conversion/mail_header.h"

#include <cstring>

namespace cabinet2mbox {

namespace {
constexpr std::string_view from_text = "From ";
constexpr std::string_view quotes = ">>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>";
}  // namespace

void mail_converter::release_header(header_hold::verdict verdict) {
  if (verdict == header_hold::verdict::too_long) {
    mailbox_.write_text(placeholder_from_line);
  } else {
    char from_line[from_line_capacity];
    mailbox_.write_text({from_line, from_line_for(hold_.header(), from_line)});
  }
  // Each held line ends with a line feed, but for the start of a line that
  // was still undecided: the piece that follows it continues it.
  const std::string_view held = hold_.held();
  std::size_t at = 0;
  while (at < held.size()) {
    const char* const start = held.data() + at;
    const auto* lf = static_cast<const char*>(std::memchr(start, '\n', held.size() - at));
    if (lf == nullptr) {
      copy({start, held.size() - at, false, false, false});
      break;
    }
    copy({start, static_cast<std::size_t>(lf - start), true, false, false});
    at = static_cast<std::size_t>(lf - held.data()) + 1;
  }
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
  while (used < text.size() && held_from_size_ < from_text.size() && text[used] == from_text[held_from_size_]) {
    ++used;
    ++held_from_size_;
  }
  const bool quoted = held_from_size_ == from_text.size();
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
  mailbox_.write_raw(from_text.substr(0, held_from_size_));
  quote_undecided_ = false;
  held_quotes_ = 0;
  held_from_size_ = 0;
}

}  // namespace cabinet2mbox
