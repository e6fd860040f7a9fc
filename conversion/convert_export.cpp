// convert_export: feeds the export's lines to the machine until the input ends or a write fails.
#include "conversion/convert_export.h"

#include "conversion/mail_converter.h"

namespace cabinet2mbox {

conversion_result convert_export(line_reader& reader, line_writer& mailbox) {
  char line_buffer[line_buffer_size];
  mail_converter converter(mailbox);
  line l{};
  // Lines that lie whole in the read buffer are taken there; the reader
  // gathers the others, and the first line after each refill.
  while (mailbox.error() == 0) {
    reader.skip(converter.step_whole_lines(reader.unread()));
    if (mailbox.error() != 0 || !reader.read_line(line_buffer, l)) break;
    converter.step(l);
  }
  if (mailbox.error() == 0 && reader.error() == 0) converter.finish();
  return {converter.message_count(), reader.error(), mailbox.error()};
}

}  // namespace cabinet2mbox
