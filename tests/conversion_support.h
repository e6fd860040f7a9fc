// Helpers that the conversion tests share: a pass over scripted I/O, building exports, showing differences.
#pragma once

#include "conversion/convert_export.h"
#include "conversion/limits.h"
#include "conversion/line_index.h"
#include "scripted_io.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace cabinet2mbox::testing {

struct pass_result {
  std::string mailbox;
  std::int64_t count;
  int read_error;
  int write_error;  // as the pass returned it
  int flush_error;  // from the flush after the pass, as the program does it
};

// One conversion pass and the final flush, as the program runs them.
inline pass_result run_pass(scripted_source& source, scripted_sink& sink, const conversion_limits& limits = {}) {
  line_reader reader(source);
  line_writer mailbox(sink);
  const conversion_result result = convert_export(reader, mailbox, limits);
  const int flush_error = mailbox.flush();
  return {sink.written, result.message_count, result.read_error, result.write_error, flush_error};
}

inline pass_result convert(std::string_view input, std::vector<std::size_t> read_sizes = {0},
                           std::vector<std::size_t> write_sizes = {0}, const conversion_limits& limits = {}) {
  scripted_source source(input, std::move(read_sizes));
  scripted_sink sink(std::move(write_sizes));
  return run_pass(source, sink, limits);
}

// The pass without what the machine takes of the read buffer in one go
// (runs of plain lines, and the lines from a message's marker to the end of
// its header): every line through step(), one at a time. convert_export()
// must give the same bytes and count on every input.
inline pass_result convert_line_by_line(std::string_view input, std::vector<std::size_t> read_sizes = {0},
                                        charset_labels labels = charset_labels::made_true,
                                        const conversion_limits& limits = {}) {
  scripted_source source(input, std::move(read_sizes));
  scripted_sink sink;
  line_reader reader(source);
  line_writer mailbox(sink);
  const conversion_result result = convert_export(reader, mailbox, limits, line_path::every_line, labels);
  const int flush_error = mailbox.flush();
  return {sink.written, result.message_count, result.read_error, result.write_error, flush_error};
}

// Text copied into a buffer with the room an index needs, and indexed with
// `kernel`, as the reader indexes each read. At most read_buffer_size bytes.
class indexed_text {
public:
  indexed_text(std::string_view text, index_kernel kernel)
      : buffer_(text.size() + line_index::padding, '\0'), size_(text.size()) {
    text.copy(buffer_.data(), text.size());
    index_.build(buffer_.data(), size_, kernel);
  }
  indexed_text(const indexed_text&) = delete;
  indexed_text& operator=(const indexed_text&) = delete;

  indexed_view view() const { return {buffer_.data(), index_, 0, size_}; }
  const line_index& index() const { return index_; }

private:
  std::string buffer_;
  std::size_t size_;
  line_index index_;
};

inline constexpr index_kernel both_kernels[] = {index_kernel::vector, index_kernel::portable};

// Where two outputs first differ, with the bytes around it in hex.
inline std::string difference(std::string_view got, std::string_view want) {
  std::size_t at = 0;
  while (at < got.size() && at < want.size() && got[at] == want[at]) ++at;
  const std::size_t from = at < 16 ? 0 : at - 16;
  return "sizes " + std::to_string(got.size()) + " and " + std::to_string(want.size()) + ", first difference at byte " +
         std::to_string(at) + "\n got " + hex(got.substr(from, 48)) + "\nwant " + hex(want.substr(from, 48));
}

inline std::string repeat(std::string_view text, std::size_t times) {
  std::string out;
  for (std::size_t i = 0; i < times; ++i) out += text;
  return out;
}

// Text written with bare line feeds, as the export and the mailbox carry it: CR LF.
inline std::string with_crlf(std::string_view text) {
  std::string out;
  for (const char c : text) {
    if (c == '\n') out += '\r';
    out += c;
  }
  return out;
}

}  // namespace cabinet2mbox::testing
