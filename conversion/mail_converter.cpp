// mail_converter: recognising the lines that must be quoted in the mailbox.
#include "conversion/mail_converter.h"

namespace cabinet2mbox {

bool starts_like_from_line(const line& l) {
  const std::string_view text(l.text, l.size < max_piece_size ? l.size : max_piece_size);
  const std::size_t from = text.find_first_not_of('>');
  return from != std::string_view::npos && text.substr(from).starts_with("From ");
}

}  // namespace cabinet2mbox
