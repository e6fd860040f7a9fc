// run_converter: opens the files, runs the conversion, reports the outcome.
#include "front_end/run_converter.h"

#include "conversion/convert_export.h"
#include "front_end/console_texts.h"
#include "front_end/export_source.h"
#include "platform/file.h"

#include <charconv>
#include <cstdint>
#include <initializer_list>
#include <string_view>

namespace cabinet2mbox {

namespace {

// The two console streams, every line feed written as CR LF.
class console {
public:
  console()
      : out_(platform::standard_output(), console_buffer_size), err_(platform::standard_error(), console_buffer_size) {}

  // "name: text" on standard error, written at once.
  void report(std::string_view name, int error) {
    err_.write_text(name);
    err_.write_text(": ");
    err_.write_text(error_text(error));
    err_.write_text("\n");
    err_.flush();
  }

  // "name: " and texts on standard error, after standard output is written out, so that on a terminal
  // the lines come in the order they were made.
  void tell(std::string_view name, std::initializer_list<std::string_view> texts) {
    out_.flush();
    err_.write_text(name);
    err_.write_text(": ");
    for (const std::string_view text : texts) err_.write_text(text);
    err_.flush();
  }

  void print(std::string_view text) { out_.write_text(text); }

  // Writes out standard output and returns the run's exit status, or 1 when a console write failed (one on
  // standard output is reported on standard error). A console window that would close waits for Enter.
  int finish(int status) {
    const bool hold = platform::console_closes_with_program();
    if (hold) print(press_enter_text);
    if (const int error = out_.flush(); error != 0) {
      report(standard_output_name, error);
      status = 1;
    }
    if (err_.error() != 0) status = 1;
    if (hold) platform::wait_for_enter();
    return status;
  }

private:
  line_writer out_;
  line_writer err_;
};

int fail_to_open(console& con, std::string_view name, int error) {
  con.report(name, error);
  con.print(usage_text);
  return 1;
}

// A count in decimal, into `digits`.
std::string_view decimal(std::int64_t count, char (&digits)[24]) {
  const auto printed = std::to_chars(digits, digits + sizeof digits, count);
  return std::string_view(digits, static_cast<std::size_t>(printed.ptr - digits));
}

// Converts the export and reports the outcome; returns the exit status. The mailbox is closed before the
// summary is printed.
int convert(console& con) {
  const platform::open_result in = platform::open_input(input_name.data());
  if (in.error != 0) return fail_to_open(con, input_name, in.error);
  platform::file input(in.handle);
  // An export saved again as UTF-8 or UTF-16 would give an empty mailbox:
  // where its first bytes show it, it is refused before from.txt is touched.
  export_source export_bytes(input);
  if (export_bytes.saved_again() != saved_again_as::none) {
    con.tell(input_name, {export_bytes.saved_again() == saved_again_as::utf8 ? utf8_name : utf16_name, resave_advice});
    con.print(usage_text);
    return 1;
  }

  const platform::open_result out = platform::create_output(output_name.data(), in.handle);
  if (out.error != 0) return fail_to_open(con, output_name, out.error);
  platform::file output(out.handle);

  line_reader reader(export_bytes);
  line_writer mailbox(output);
  const conversion_result result = convert_export(reader, mailbox);
  int write_error = mailbox.flush();
  const int close_error = output.close();
  if (write_error == 0) write_error = close_error;

  if (result.read_error != 0) con.report(input_name, result.read_error);
  if (write_error != 0) con.report(output_name, write_error);
  if (result.read_error != 0 || write_error != 0) return 1;

  char digits[24];
  con.print(decimal(result.message_count, digits));
  con.print(summary_suffix);
  // The count leaves out a message the input ended inside: the mailbox holds it all the same.
  if (result.unfinished) {
    con.tell(input_name, {unfinished_prefix, decimal(result.mailbox_messages, digits), unfinished_suffix});
  }
  // Sent mail is passed over: the user is told, so that none is lost unknowingly.
  if (result.sent_mail_count > 0) {
    con.tell(input_name, {sent_mail_prefix, decimal(result.sent_mail_count, digits), sent_mail_suffix});
  }
  // No message, but the marker line in UTF-8 past the bytes read ahead: an export saved again as UTF-8
  // without a byte order mark, which the run did not convert.
  if (result.message_count == 0 && result.utf8_marker_seen) {
    con.tell(input_name, {utf8_name, resave_advice});
    return 1;
  }
  return 0;
}

}  // namespace

int run_converter() {
  // Unless the standard streams are held open, a file the program opens could take a closed one's place
  // and get its texts: then nothing is opened or written.
  if (platform::prepare_console() != 0) return 1;
  console con;
  return con.finish(convert(con));
}

}  // namespace cabinet2mbox
