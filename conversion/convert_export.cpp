// convert_export: feeds the export's lines to the machine until the input ends or a write fails.
#include "conversion/convert_export.h"

#include "conversion/mail_converter.h"
#include "conversion/plain_run.h"

namespace cabinet2mbox {

conversion_result convert_export(line_reader& reader, line_writer& mailbox) {
  mail_converter converter(mailbox);
  line l{};
  while (mailbox.error() == 0) {
    // While a message is copied, the lines in the read buffer that it would
    // copy unchanged go to the mailbox in one piece; while its header is
    // held, the header lines there are held in one go.
    if (converter.takes_plain_run()) {
      const std::string_view buffered = reader.buffered_bytes();
      if (const std::size_t run = plain_run_size(buffered); run > 0) {
        converter.copy_plain_run(buffered.substr(0, run));
        reader.skip(run);
      }
    } else if (converter.holds_header()) {
      reader.skip(converter.hold_header_lines(reader.buffered_bytes()));
    }
    if (!reader.read_line(l)) break;
    converter.step(l);
  }
  if (mailbox.error() == 0 && reader.error() == 0) converter.finish();
  return {converter.message_count(), reader.error(), mailbox.error()};
}

}  // namespace cabinet2mbox
