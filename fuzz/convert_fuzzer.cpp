// libFuzzer target: whole exports through the conversion pass, split into fuzzer-chosen reads and writes, checked against properties of any mailbox.
#include "conversion/fixed_texts.h"
#include "conversion/line_index.h"
#include "mail_header/address.h"
#include "mail_header/charset_label.h"
#include "mail_header/export_block.h"
#include "mail_header/field_line.h"
#include "mail_header/header_fields.h"
#include "mail_header/mail_date.h"
#include "tests/conversion_support.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

namespace {

using cabinet2mbox::message_marker_text;
using cabinet2mbox::testing::pass_result;
using cabinet2mbox::testing::random_sizes;

// An input is 4 bytes that choose how reads (the first two) and writes (the
// other two) are split, then the export.
constexpr std::size_t split_choice_size = 4;

// Whether `text` starts with a From_ line in its layout and its CR LF:
// "From ", the sender (MAILER-DAEMON or an address of printable ASCII with an
// '@' inside it), a space, "Www Mmm dd hh:mm:ss yyyy" and " +0000".
bool starts_with_from_line(std::string_view text) {
  if (!text.starts_with("From ")) return false;
  text.remove_prefix(5);
  const std::size_t space = text.find(' ');
  if (space == std::string_view::npos || space == 0 || space > 254) return false;
  const std::string_view sender = text.substr(0, space);
  if (sender != "MAILER-DAEMON") {
    for (const char c : sender) {
      if (c < 0x21 || c > 0x7e || std::string_view("\"<>(),;\\").find(c) != std::string_view::npos) return false;
    }
    if (sender.size() < 3 || sender.substr(1, sender.size() - 2).find('@') == std::string_view::npos) return false;
  }
  text.remove_prefix(space);
  // " Www Mmm dd hh:mm:ss yyyy +0000\r\n": names from the lists, numbers as digits.
  static constexpr std::string_view days = "MonTueWedThuFriSatSun";
  static constexpr std::string_view months = "JanFebMarAprMayJunJulAugSepOctNovDec";
  static constexpr std::string_view layout = " www mmm dd 00:00:00 0000 +0000\r\n";
  if (text.size() < layout.size()) return false;
  const auto digit = [](char c) { return c >= '0' && c <= '9'; };
  for (std::size_t i = 0; i < layout.size(); ++i) {
    const char want = layout[i];
    const char c = text[i];
    const bool ok = want == '0' ? digit(c) : want == 'd' ? digit(c) || (i == 9 && c == ' ') : want == 'w' || want == 'm' || c == want;
    if (!ok) return false;
  }
  const std::string_view day = text.substr(1, 3);
  const std::string_view month = text.substr(5, 3);
  return days.find(day) % 3 == 0 && days.find(day) != std::string_view::npos && months.find(month) % 3 == 0 &&
         months.find(month) != std::string_view::npos && digit(text[10]);
}

// Read or write sizes for a 16-bit choice: its low two bits pick one fixed
// size, small random sizes, any random size, or both mixed.
std::vector<std::size_t> sizes_for(std::uint32_t choice) {
  static constexpr std::size_t fixed[] = {1, 2, 3, 7, 2046, 2047, 2048, 4095};
  switch (choice & 3) {
    case 0:
      return {fixed[(choice >> 2) % 8]};
    case 1:
      return random_sizes(choice, 61, 16);
    case 2:
      return random_sizes(choice, 61, 4096);
    default: {
      std::vector<std::size_t> sizes = random_sizes(choice, 61, 4096);
      const std::vector<std::size_t> small = random_sizes(choice + 1, 61, 8);
      for (std::size_t i = 0; i < sizes.size(); i += 2) sizes[i] = small[i];
      return sizes;
    }
  }
}

// A pass as the program runs it, or with every line through the machine on
// its own; scripted sources and sinks that never fail must give no errors.
pass_result convert(std::string_view input, std::vector<std::size_t> read_sizes, std::vector<std::size_t> write_sizes,
                    bool line_by_line = false) {
  pass_result out = line_by_line ? cabinet2mbox::testing::convert_line_by_line(input, std::move(read_sizes))
                                 : cabinet2mbox::testing::convert(input, std::move(read_sizes), std::move(write_sizes));
  if (out.read_error != 0 || out.write_error != 0 || out.flush_error != 0) {
    std::fprintf(stderr, "a scripted source or sink that never fails gave errors %d, %d, %d\n", out.read_error,
                 out.write_error, out.flush_error);
    std::abort();
  }
  return out;
}

[[noreturn]] void fail(const char* what, std::size_t at) {
  std::fprintf(stderr, "property broken: %s (at byte %zu of the mailbox)\n", what, at);
  std::abort();
}

std::size_t first_difference(std::string_view a, std::string_view b) {
  std::size_t at = 0;
  while (at < a.size() && at < b.size() && a[at] == b[at]) ++at;
  return at;
}

// The export as the reader sees it: everything before the first 0x1A.
std::string_view readable_part(std::string_view input) { return input.substr(0, input.find('\x1a')); }

// Lines of the export that are the message marker alone: the bytes between
// two line feeds (or the start and a line feed), one CR before the line feed
// taken as part of the line end.
std::int64_t marker_lines(std::string_view text) {
  std::int64_t count = 0;
  std::size_t start = 0;
  for (std::size_t lf = text.find('\n'); lf != std::string_view::npos; lf = text.find('\n', start)) {
    std::string_view line = text.substr(start, lf - start);
    if (line.ends_with('\r')) line.remove_suffix(1);
    if (line == message_marker_text) ++count;
    start = lf + 1;
  }
  return count;
}

// The properties every mailbox the converter writes must have, whatever the
// export held:
// - every LF is preceded by a CR;
// - a line of the mailbox starts at its first byte and after each LF; every
//   line that starts with "From " is a From_ line in its layout. Lines
//   are delimited by LF alone: a lone CR in the export is data and stays
//   inside its line, so the "From " of "x\rFrom y" is not at a line start
//   and passes unquoted. The property is exact for LF-delimited lines and
//   would not hold if a lone CR were taken for a line end;
// - the messages counted are at most the export's marker lines, and each of
//   them has its From line: there are as many From lines as counted
//   messages, or one more for a message the input ended in.
void check_mailbox(std::string_view export_text, const pass_result& out) {
  const std::string_view mailbox = out.mailbox;
  std::int64_t from_lines = 0;
  for (std::size_t at = 0; at < mailbox.size(); ++at) {
    if (mailbox[at] == '\n' && (at == 0 || mailbox[at - 1] != '\r')) fail("a LF without its CR", at);
    const bool line_start = at == 0 || mailbox[at - 1] == '\n';
    if (line_start && mailbox.substr(at).starts_with("From ")) {
      if (!starts_with_from_line(mailbox.substr(at))) fail("a line starting with \"From \" that is not a From_ line", at);
      ++from_lines;
    }
  }
  if (out.count < 0 || out.count > marker_lines(readable_part(export_text))) fail("more messages than marker lines", 0);
  if (from_lines != out.count && from_lines != out.count + 1) fail("From lines and messages counted disagree", 0);
}


// The mailbox's messages: each From_ line and the lines that follow it, up
// to the next From_ line. Lines keep their CR LF.
struct mailbox_message {
  std::string_view from_line;
  std::vector<std::string_view> lines;
};
std::vector<mailbox_message> messages_of(std::string_view mailbox) {
  std::vector<mailbox_message> messages;
  std::size_t at = 0;
  while (at < mailbox.size()) {
    const std::size_t lf = mailbox.find('\n', at);
    const std::size_t end = lf == std::string_view::npos ? mailbox.size() : lf + 1;
    const std::string_view line = mailbox.substr(at, end - at);
    if (line.starts_with("From ")) {
      messages.push_back({line, {}});
    } else if (!messages.empty()) {
      messages.back().lines.push_back(line);
    }
    at = end;
  }
  return messages;
}

bool starts_with_name(std::string_view line, std::string_view name) {
  if (line.size() < name.size()) return false;
  for (std::size_t i = 0; i < name.size(); ++i) {
    if ((static_cast<unsigned char>(line[i]) | 0x20u) != static_cast<unsigned char>(name[i])) return false;
  }
  return true;
}

// Whether message `made` is message `kept` with only the lines added that
// a true label and a header made whole add: each line of `kept` is in
// `made` in order, as it is or with "X-Original-" in front of it, and every
// other line of `made` belongs to a field of a name those rules write: in
// its header (up to its first blank line, which may be added itself, ending
// a header made for a text without one) any of them, after it (in the
// headers of a multipart message's body parts) Content-Type and
// Content-Transfer-Encoding. The lines both end with are passed over first.
bool only_header_lines_added(const std::vector<std::string_view>& kept, const std::vector<std::string_view>& made) {
  std::size_t header_end = 0;  // made's first blank line
  while (header_end < made.size() && made[header_end] != "\r\n") ++header_end;
  std::size_t tail = 0;
  while (tail < kept.size() && tail < made.size() && made[made.size() - 1 - tail] == kept[kept.size() - 1 - tail]) ++tail;
  // A continuation line that both end with may continue a field that was changed: it is fitted.
  const auto continues = [](std::string_view line) { return line.starts_with(' ') || line.starts_with('\t'); };
  while (tail > 0 && continues(made[made.size() - tail])) --tail;
  const std::size_t n = kept.size() - tail, m = made.size() - tail;
  if (n > 1000 || m > 1200) return true;  // too long to match in a run of the fuzzer
  std::vector<char> added(m);
  bool in_added = false;
  for (std::size_t j = 0; j < m; ++j) {
    const std::string_view line = made[j];
    if (j == header_end) {
      added[j] = 1;
      continue;
    }
    if (continues(line)) {
      added[j] = in_added;
      continue;
    }
    in_added = false;
    for (const std::string_view name : {"content-type:", "content-transfer-encoding:", "mime-version:", "from:", "to:",
                                        "cc:", "subject:", "date:"}) {
      if (j > header_end && name != "content-type:" && name != "content-transfer-encoding:") break;
      in_added = in_added || starts_with_name(line, name);
    }
    added[j] = in_added;
  }
  const auto matches = [](std::string_view kept_line, std::string_view made_line) {
    return made_line == kept_line || (made_line.starts_with("X-Original-") && made_line.substr(11) == kept_line);
  };
  // fits[i][j]: kept[i, n) fits into made[j, m).
  std::vector<std::vector<char>> fits(n + 1, std::vector<char>(m + 1, 0));
  fits[n][m] = 1;
  for (std::size_t j = m; j-- > 0;) fits[n][j] = added[j] && fits[n][j + 1];
  for (std::size_t i = n; i-- > 0;) {
    for (std::size_t j = m; j-- > 0;) {
      fits[i][j] = (added[j] && fits[i][j + 1]) || (matches(kept[i], made[j]) && fits[i + 1][j + 1]);
    }
  }
  return fits[0][0] != 0;
}

// A message whose label was made true, or whose header was made whole,
// differs from the same message with nothing added only in the lines that
// those rules add: to its header, and to the headers of a multipart
// message's body parts.
void check_labels(const pass_result& made, const pass_result& kept) {
  const std::vector<mailbox_message> made_messages = messages_of(made.mailbox);
  const std::vector<mailbox_message> kept_messages = messages_of(kept.mailbox);
  if (made_messages.size() != kept_messages.size() || made.count != kept.count) {
    fail("a true label changed the messages", 0);
  }
  for (std::size_t k = 0; k < made_messages.size(); ++k) {
    const mailbox_message& a = made_messages[k];
    const mailbox_message& b = kept_messages[k];
    if (a.from_line != b.from_line) fail("a true label changed a From_ line", k);
    if (a.lines == b.lines) continue;
    if (!only_header_lines_added(b.lines, a.lines)) fail("a true label changed lines besides its own", k);
  }
}
// Calls `take` with texts of the export that a field's value or a field
// name may start: the export from each of its first offsets, and each of its
// first lines from its start and from just after its first ':' (each with
// its line feed).
template <class F>
void for_each_field_text(std::string_view export_text, F take) {
  for (std::size_t at = 0; at < export_text.size() && at < 64; ++at) take(export_text.substr(at, 400));
  std::size_t start = 0;
  for (int lines = 0; lines < 400 && start < export_text.size(); ++lines) {
    const std::size_t lf = export_text.find('\n', start);
    const std::size_t end = lf == std::string_view::npos ? export_text.size() : lf + 1;
    const std::string_view line = export_text.substr(start, end - start);
    take(line);
    if (const std::size_t colon = line.find(':'); colon != std::string_view::npos) take(line.substr(colon + 1));
    start = end;
  }
}

// The bare "<address>" read at once gives what the full reading gives.
void check_bare_address(std::string_view export_text) {
  for_each_field_text(export_text, [](std::string_view value) {
    cabinet2mbox::address_room a, b;
    const cabinet2mbox::mail_address fast = cabinet2mbox::address_of(value, a);
    const cabinet2mbox::mail_address full = cabinet2mbox::address_of_in_full(value, b);
    if (fast.kind != full.kind || fast.text != full.text || fast.bracketed != full.bracketed) {
      fail("the bare address is read otherwise than in full", 0);
    }
  });
}

// The common Content-Type read at once gives the label the full reading
// gives, the text taken as the value of a Content-Type field.
void check_common_content_type(std::string_view export_text) {
  std::string header;
  for_each_field_text(export_text, [&](std::string_view value) {
    header.assign("Content-Type:").append(value);
    if (!header.ends_with('\n')) header.append("\r\n");
    cabinet2mbox::label_fields fields;
    fields.content_type = {0, header.size(), 13};
    const cabinet2mbox::text_label fast = cabinet2mbox::label_of(header, fields);
    const cabinet2mbox::text_label full = cabinet2mbox::label_of_in_full(header, fields);
    if (fast.seven_bit != full.seven_bit || fast.has_type != full.has_type || fast.has_charset != full.has_charset ||
        fast.charset_begin != full.charset_begin || fast.charset_end != full.charset_end || fast.new_charset != full.new_charset) {
      fail("the common Content-Type is read otherwise than in full", 0);
    }
  });
}

// A field name counted many bytes a turn counts what a byte at a time
// counts, in views of each size near the ends of the turns and of the
// whole text.
void check_field_name_size(std::string_view export_text) {
  static constexpr std::size_t sizes[] = {0, 1, 7, 8, 9, 15, 16, 17, 23, 24, 25, 31, 32, 33, 40};
  const auto same = [](std::string_view text, std::size_t size) {
    if (cabinet2mbox::name_bytes_size(text.data(), size) != cabinet2mbox::name_bytes_size_byte_by_byte(text.data(), size)) {
      fail("a field name is counted otherwise than a byte at a time", size);
    }
  };
  for_each_field_text(export_text, [&](std::string_view text) {
    for (const std::size_t size : sizes) {
      if (size <= text.size()) same(text, size);
    }
    same(text, text.size());
  });
}

// A block line's label found among its first bytes is the one a walk a
// character at a time finds, with the same value.
void check_block_label(std::string_view export_text) {
  for_each_field_text(export_text, [](std::string_view text) {
    const cabinet2mbox::labeled_value fast = cabinet2mbox::block_label_of(text);
    const cabinet2mbox::labeled_value walked = cabinet2mbox::block_label_of_char_by_char(text);
    if (fast.label != walked.label || fast.value.data() != walked.value.data() || fast.value.size() != walked.value.size()) {
      fail("a block line's label is found otherwise than a character at a time", 0);
    }
  });
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::size_t choice_size = size < split_choice_size ? size : split_choice_size;
  std::uint8_t choice[split_choice_size] = {};
  for (std::size_t i = 0; i < choice_size; ++i) choice[i] = data[i];
  const std::string_view export_text(reinterpret_cast<const char*>(data) + choice_size, size - choice_size);
  const auto read_choice = static_cast<std::uint32_t>(choice[0] | choice[1] << 8);
  const auto write_choice = static_cast<std::uint32_t>(choice[2] | choice[3] << 8);

  const pass_result whole = convert(export_text, {0}, {0});
  check_mailbox(export_text, whole);

  const pass_result split = convert(export_text, sizes_for(read_choice), sizes_for(write_choice));
  if (split.mailbox != whole.mailbox || split.count != whole.count) {
    fail("the mailbox depends on how reads and writes are split", first_difference(split.mailbox, whole.mailbox));
  }

  // What the machine takes of the read buffer in one go (runs of plain
  // lines, header lines), walking the read's index, changes nothing.
  const pass_result line_by_line = convert(export_text, sizes_for(read_choice), {0}, true);
  if (line_by_line.mailbox != whole.mailbox || line_by_line.count != whole.count) {
    fail("the pass differs from every line through the machine", first_difference(line_by_line.mailbox, whole.mailbox));
  }

  // A true charset label changes only the header lines it adds.
  const pass_result labels_kept = cabinet2mbox::testing::convert_line_by_line(export_text, {0}, cabinet2mbox::charset_labels::kept);
  check_labels(whole, labels_kept);

  // Both kernels index the export's bytes alike, from every offset up to a
  // small one; and the common date layout read by position gives what the
  // word by word reading gives.
  for (std::size_t at = 0; at < export_text.size() && at < 64; ++at) {
    const std::string_view rest = export_text.substr(at, cabinet2mbox::read_buffer_size);
    const cabinet2mbox::testing::indexed_text vector(rest, cabinet2mbox::index_kernel::vector);
    const cabinet2mbox::testing::indexed_text portable(rest, cabinet2mbox::index_kernel::portable);
    if (!vector.index().same_as(portable.index())) fail("the vector index differs from the portable one", at);
    const std::string_view date = rest.substr(0, 80);
    if (cabinet2mbox::parse_mail_date(date) != cabinet2mbox::parse_mail_date_word_by_word(date)) {
      fail("the common date layout is read otherwise than word by word", at);
    }
    const std::string_view received = rest.substr(0, 400);
    if (cabinet2mbox::received_date_start(received) != cabinet2mbox::received_date_start_scanned(received)) {
      fail("the check of a Received value's last ';' differs from the scan of the whole value", at);
    }
  }

  // The export block's date and sender, from the export's lines taken as
  // block lines, keep the From_ line in its layout.
  cabinet2mbox::export_block block;
  block.clear();
  for (std::size_t start = 0; start < export_text.size();) {
    std::size_t lf = export_text.find('\n', start);
    if (lf == std::string_view::npos) lf = export_text.size();
    std::string_view line = export_text.substr(start, lf - start);
    if (line.ends_with('\r')) line.remove_suffix(1);
    block.take_line(line.substr(0, cabinet2mbox::max_piece_size));
    start = lf + 1;
  }
  char block_from_line[cabinet2mbox::from_line_capacity];
  const std::size_t block_from_size = cabinet2mbox::header_fields{}.from_line(block, block_from_line);
  const std::string block_line = std::string(block_from_line, block_from_size - 1) + "\r\n";
  if (!starts_with_from_line(block_line)) fail("the export block gave a From_ line out of its layout", 0);

  check_bare_address(export_text);
  check_common_content_type(export_text);
  check_field_name_size(export_text);
  check_block_label(export_text);

  // 0x1A ends the input: what follows it changes nothing.
  const std::string_view readable = readable_part(export_text);
  if (readable.size() < export_text.size()) {
    const pass_result cut = convert(readable, sizes_for(read_choice), {0});
    if (cut.mailbox != whole.mailbox || cut.count != whole.count) fail("bytes after 0x1A changed the mailbox", 0);
  }
  return 0;
}
