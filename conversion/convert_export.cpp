// convert_export: feeds the export's lines to the machine until the input ends or a write fails.
#include "conversion/convert_export.h"

#include "conversion/mail_converter.h"

namespace cabinet2mbox {

conversion_result convert_export(line_reader& reader, line_writer& mailbox) {
  char line_buffer[line_buffer_size];
  mail_converter converter(mailbox);
  line l{};
  while (mailbox.error() == 0 && reader.read_line(line_buffer, l)) converter.step(l);
  return {converter.message_count(), reader.error(), mailbox.error()};
}

}  // namespace cabinet2mbox
