// mail_converter: the From_ line and the held header, written when the header ends.
#include "conversion/mail_converter.h"

#include "mail_header/from_line.h"

namespace cabinet2mbox {

void mail_converter::release_header() {
  char from_line[from_line_capacity];
  writer_.write_text({from_line, hold_.from_line(block_, from_line)});
  // The whole lines are held as the mailbox gets them, unless one of them
  // is to be quoted.
  const std::string_view held = hold_.held();
  const std::string_view whole = held.substr(0, hold_.whole_lines_size());
  if (hold_.needs_quoting()) {
    writer_.write_lines(whole);
  } else {
    writer_.write_unquoted(whole);
  }
  // The start of a line still undecided: the piece that follows continues it.
  if (whole.size() < held.size()) writer_.write_line(first_piece(held.data() + whole.size(), held.size() - whole.size()));
  hold_.clear();
}

}  // namespace cabinet2mbox
