// convert_export: feeds the export's lines to the machine until the input ends or a write fails.
#include "conversion/convert_export.h"

#include "conversion/mail_converter.h"

namespace cabinet2mbox {

conversion_result convert_export(line_reader& reader, line_writer& mailbox, const conversion_limits& limits) {
  mail_converter converter(mailbox, charset_labels::made_true, limits);
  line l{};
  while (mailbox.error() == 0) {
    // What the machine can take of the read buffer in one go, it takes;
    // the next line goes through it on its own.
    reader.skip(converter.take_buffered(reader.buffered()));
    if (!reader.read_line(l)) break;
    converter.step(l);
  }
  if (reader.error() != 0) {
    converter.abandon();
  } else if (mailbox.error() == 0) {
    converter.finish();
  }
  return {converter.message_count(), converter.mailbox_messages(), converter.unfinished(),
          converter.utf8_marker_seen(), converter.sent_mail_count(), reader.error(), mailbox.error()};
}

}  // namespace cabinet2mbox
