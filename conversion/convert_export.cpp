// convert_export: feeds the export's lines to the machine until the input ends or a write fails.
#include "conversion/convert_export.h"

namespace cabinet2mbox {

conversion_result convert_export(line_reader& reader, line_writer& mailbox, const conversion_limits& limits,
                                 line_path path, charset_labels labels) {
  mail_converter converter(mailbox, labels, limits);
  line l{};
  while (mailbox.error() == 0) {
    if (path == line_path::index_runs) reader.skip(converter.take_buffered(reader.buffered()));
    if (!reader.read_line(l)) break;
    converter.step(l);
  }
  // After a failed read nothing still held is written; at the input's end all of it is.
  if (reader.error() != 0) {
    converter.abandon();
  } else if (mailbox.error() == 0) {
    converter.finish();
  }
  return {converter.message_count(), converter.mailbox_messages(), converter.unfinished(),
          converter.utf8_marker_seen(), converter.sent_mail_count(), reader.error(), mailbox.error()};
}

}  // namespace cabinet2mbox
