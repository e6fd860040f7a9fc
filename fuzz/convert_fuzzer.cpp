// libFuzzer target: whole exports through the conversion pass, split into fuzzer-chosen reads and writes, checked against properties of any mailbox.
#include "conversion/convert_export.h"
#include "conversion/fixed_texts.h"
#include "conversion/limits.h"
#include "conversion/line_index.h"
#include "mail_header/address.h"
#include "mail_header/charset_label.h"
#include "mail_header/export_block.h"
#include "mail_header/field_line.h"
#include "mail_header/header_fields.h"
#include "mail_header/mail_date.h"
#include "tests/conversion_support.h"

#include <algorithm>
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

// ---- The mailbox against the export ----
//
// The export is split here by the layout's own rules, without the program's
// code, and the mailbox is compared with it line by line: each message in
// order, every byte of it, and the count.

// An export's line without its line end (CR LF or LF); a line of the mailbox
// without its CR LF.
using text_lines = std::vector<std::string_view>;

struct export_messages {
  std::vector<text_lines> messages;  // the text of each message the mailbox holds, in order
  std::int64_t closed = 0;           // the messages that ended with their separator line
  bool unfinished = false;           // the input ended after a marker line, before its separator line
  bool last_line_cut = false;        // and inside a line of the last message's text
  bool text_empty = false;           // or before any line of it: its blank line is the only one added
};

// The export's messages, by the layout: the input ends at its first 0x1A;
// lines end with LF or CR LF, a lone CR is data; a message opens with the
// line 受信メール (in Shift_JIS), then the export's own block, up to its
// first blank line, which is not copied; then the message's text, every
// line up to the separator line (80 hyphens), which is one only directly
// after a blank line of the text. That blank line is the text's last, the
// separator is not copied. A separator without its line end can only be the
// input's last line, and closes its message too. A message the input ends
// inside, once its block is over, is in the mailbox with one blank line at
// its end: a blank line it ended with is that one.
export_messages split_export(std::string_view input) {
  static constexpr std::string_view marker = "\x8e\xf3\x90\x4d\x83\x81\x81\x5b\x83\x8b";
  static const std::string separator(80, '-');
  const std::string_view readable = input.substr(0, input.find('\x1a'));
  enum class place { between, block, text } where = place::between;
  export_messages out;
  for (std::size_t start = 0; start < readable.size();) {
    const std::size_t lf = readable.find('\n', start);
    const bool ends = lf != std::string_view::npos;
    std::string_view line = readable.substr(start, (ends ? lf : readable.size()) - start);
    if (ends && line.ends_with('\r')) line.remove_suffix(1);
    start = ends ? lf + 1 : readable.size();
    switch (where) {
      case place::between:
        if (ends && line == marker) where = place::block;
        break;
      case place::block:
        if (ends && line.empty()) {
          where = place::text;
          out.messages.emplace_back();
        }
        break;
      case place::text: {
        text_lines& text = out.messages.back();
        if (!text.empty() && text.back().empty() && line == separator) {
          ++out.closed;
          where = place::between;
        } else {
          text.push_back(line);
        }
        break;
      }
    }
  }
  out.unfinished = where != place::between;
  out.last_line_cut = where == place::text && !readable.empty() && readable.back() != '\n';
  out.text_empty = where == place::text && out.messages.back().empty();
  if (where == place::text && (out.messages.back().empty() || !out.messages.back().back().empty())) {
    out.messages.back().emplace_back();
  }
  return out;
}

// The mailbox's messages: the lines after each From_ line, without their
// CR LF, and with one '>' taken from each line that is '>'s and then
// "From ". Every line ends with CR LF.
std::vector<text_lines> split_mailbox(std::string_view mailbox) {
  std::vector<text_lines> messages;
  for (std::size_t start = 0; start < mailbox.size();) {
    const std::size_t lf = mailbox.find('\n', start);
    if (lf == std::string_view::npos || lf == start || mailbox[lf - 1] != '\r') {
      fail("a mailbox line without its CR LF", start);
    }
    std::string_view line = mailbox.substr(start, lf - 1 - start);
    start = lf + 1;
    if (line.starts_with("From ")) {
      messages.emplace_back();
      continue;
    }
    if (messages.empty()) fail("mailbox bytes before the first From_ line", 0);
    const std::size_t quotes = line.find_first_not_of('>');
    if (quotes != 0 && quotes != std::string_view::npos && line.substr(quotes).starts_with("From ")) {
      line.remove_prefix(1);
    }
    messages.back().push_back(line);
  }
  return messages;
}

// The name of a mail header's field line (a name of printable ASCII but ':',
// at most 998 bytes, optional spaces or tabs, ':'), and where its value starts.
struct field_name {
  std::string_view name;
  std::size_t value_at = 0;
};
field_name name_of(std::string_view line) {
  std::size_t at = 0;
  while (at < line.size() && line[at] >= 0x21 && line[at] <= 0x7e && line[at] != ':') ++at;
  if (at == 0 || at > 998) return {};
  std::size_t colon = at;
  while (colon < line.size() && (line[colon] == ' ' || line[colon] == '\t')) ++colon;
  if (colon == line.size() || line[colon] != ':') return {};
  return {line.substr(0, at), colon + 1};
}
bool is_continuation(std::string_view line) { return !line.empty() && (line[0] == ' ' || line[0] == '\t'); }

bool same_name(std::string_view name, std::string_view lower) {
  if (name.size() != lower.size()) return false;
  for (std::size_t i = 0; i < name.size(); ++i) {
    const char c = name[i] >= 'A' && name[i] <= 'Z' ? static_cast<char>(name[i] + 32) : name[i];
    if (c != lower[i]) return false;
  }
  return true;
}

// A field of a message's mail header: its first line and how many lines it spans.
struct header_field {
  std::size_t at = 0;
  std::size_t lines = 0;
  explicit operator bool() const { return lines != 0; }
};

// A field's value, its lines joined by LF.
std::string value_of(const text_lines& text, const header_field& field) {
  std::string value(text[field.at].substr(name_of(text[field.at]).value_at));
  for (std::size_t i = field.at + 1; i < field.at + field.lines; ++i) (value += '\n') += text[i];
  return value;
}

// Whether `made` is the value `was` (its lines joined by LF) with its
// charset made Shift_JIS: the charset's value (us-ascii or iso-2022-*, quoted
// or not, or empty) replaced by Shift_JIS, or "; charset=Shift_JIS" put in
// where it has none (" charset=Shift_JIS" after a ';'), or an RFC 2231
// charset*= of such a charset replaced whole by "charset=Shift_JIS". Only a
// quoted value holds a fold.
bool charset_made_shift_jis(std::string_view made, std::string_view was) {
  std::size_t prefix = 0;
  while (prefix < made.size() && prefix < was.size() && made[prefix] == was[prefix]) ++prefix;
  std::size_t suffix = 0;
  while (suffix < made.size() && suffix < was.size() && made[made.size() - 1 - suffix] == was[was.size() - 1 - suffix]) {
    ++suffix;
  }
  for (const std::string_view put : {std::string_view("Shift_JIS"), std::string_view("; charset=Shift_JIS"),
                                     std::string_view(" charset=Shift_JIS"), std::string_view("charset=Shift_JIS")}) {
    for (std::size_t at = 0; at <= prefix && at + put.size() <= made.size(); ++at) {
      const std::size_t after = made.size() - at - put.size();
      if (made.substr(at, put.size()) != put || after > suffix || at + after > was.size()) continue;
      // The charset's value as it reads: a quoted string (that may run to
      // the value's end) without its quotes and backslashes.
      std::string_view value = was.substr(at, was.size() - after - at);
      if (!value.starts_with('"') && value.find('\n') != std::string_view::npos) continue;
      if (put == "charset=Shift_JIS" && value.empty()) {
        // Appended at the end of a value that ends with ';' and white space.
        const std::size_t last = at == 0 ? std::string_view::npos : was.find_last_not_of(" \t\r\n", at - 1);
        if (at == was.size() && last != std::string_view::npos && last + 1 < at && was[last] == ';') return true;
        continue;
      }
      if (put == "charset=Shift_JIS") {
        // An RFC 2231 charset*=, replaced whole: its charset is what comes
        // before its first '\''.
        if (value.size() < 9 || !same_name(value.substr(0, 9), "charset*=")) continue;
        value = value.substr(9, value.find('\'') - 9);
      } else if (put != "Shift_JIS" && !value.empty()) {
        continue;
      }
      std::string taken;
      if (value.starts_with('"')) {
        for (std::size_t i = 1; i < value.size() && value[i] != '"'; ++i) {
          if (value[i] == '\\' && i + 1 < value.size()) ++i;
          taken += value[i];
        }
      } else {
        taken = value;
      }
      for (char& c : taken) c = c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c;
      const bool seven_bit = taken.empty() || taken == "us-ascii" || taken.starts_with("iso-2022-");
      if (seven_bit) return true;
    }
  }
  return false;
}

bool has_8bit(std::string_view line) {
  for (const char c : line) {
    if (static_cast<unsigned char>(c) >= 0x80) return true;
  }
  return false;
}

// The fields added from the export's block, in their order, where the mail
// header lacks them.
constexpr std::string_view block_fields[] = {"from", "to", "cc", "subject", "date"};
constexpr std::string_view block_field_lines[] = {"From:", "To:", "Cc:", "Subject:", "Date:"};

// A message's mail header: its text's first lines while they are field
// lines or continuation lines, the first a field line, when they end at a
// blank line, at the header hold's bound, or at the end of the message;
// where its first Content-Type and Content-Transfer-Encoding lie, which
// fields it has, and whether it passes the hold.
struct mail_header {
  bool present = false;
  std::size_t size = 0;  // lines
  std::size_t run = 0;   // the field and continuation lines at the text's start, a header or not
  std::size_t fields = 0;
  header_field content_type, encoding;
  bool has_mime_version = false;
  bool has_block_field[std::size(block_fields)] = {};
  bool too_long = false;  // more bytes than the header hold, a line feed a line
};
mail_header header_of(const text_lines& text, std::size_t header_hold) {
  mail_header header;
  std::uint64_t bytes = 0;
  while (header.size < text.size()) {
    const field_name name = name_of(text[header.size]);
    if (name.name.empty()) break;
    header_field field{header.size, 1};
    while (field.at + field.lines < text.size() && is_continuation(text[field.at + field.lines])) ++field.lines;
    if (same_name(name.name, "content-type") && !header.content_type) header.content_type = field;
    if (same_name(name.name, "content-transfer-encoding") && !header.encoding) header.encoding = field;
    header.has_mime_version = header.has_mime_version || same_name(name.name, "mime-version");
    for (std::size_t k = 0; k < std::size(block_fields); ++k) {
      header.has_block_field[k] = header.has_block_field[k] || same_name(name.name, block_fields[k]);
    }
    for (std::size_t i = field.at; i < field.at + field.lines; ++i) bytes += text[i].size() + 1;
    header.size += field.lines;
    ++header.fields;
  }
  header.too_long = bytes > header_hold;
  header.run = header.size;
  header.present = header.size != 0 && (header.size == text.size() || text[header.size].empty() || header.too_long);
  if (!header.present) header.size = 0;
  return header;
}

// Message text `made` (the mailbox's) read against `text` (the export's),
// line by line from `next`.
class made_text {
public:
  made_text(const text_lines& text, const text_lines& made) : text_(text), made_(made) {}

  bool take(std::string_view line) {
    if (next >= made_.size() || made_[next] != line) return false;
    ++next;
    return true;
  }
  // The export's field as it is, or as X-Original-<its name>.
  bool take_field(const header_field& field, bool original) {
    if (next + field.lines > made_.size()) return false;
    const std::string_view first = made_[next];
    if (original ? !first.starts_with("X-Original-") || first.substr(11) != text_[field.at] : first != text_[field.at]) {
      return false;
    }
    for (std::size_t i = 1; i < field.lines; ++i) {
      if (made_[next + i] != text_[field.at + i]) return false;
    }
    next += field.lines;
    return true;
  }
  // A field whose first line starts with `start`, and its continuation lines.
  bool take_new_field(std::string_view start) {
    if (next >= made_.size() || !made_[next].starts_with(start)) return false;
    ++next;
    while (next < made_.size() && is_continuation(made_[next])) ++next;
    return true;
  }
  std::string_view line(std::size_t at) const { return made_[at]; }
  const text_lines& made() const { return made_; }
  bool done() const { return next == made_.size(); }

  std::size_t next = 0;

private:
  const text_lines& text_;
  const text_lines& made_;
};

// The mail header's lines with its label made true, for a message with a
// byte of 0x80 or above:
// - with a Content-Type (the first counts), that field is written in its
//   place as "Content-Type:" and the same value, folded alike, its charset
//   made Shift_JIS, or "Content-Type: text/plain; charset=Shift_JIS" when its
//   value has no type to read; the original follows as X-Original-<its name>;
// - a Content-Transfer-Encoding (the first counts) that is not 8bit or
//   binary may become "Content-Transfer-Encoding: 8bit" in its place, the
//   original following as X-Original-; a 7bit one does; with none, that
//   line follows the X-Original-Content-Type;
// - with no Content-Type, the header ends with "MIME-Version: 1.0" (when it
//   has none), "Content-Type: text/plain; charset=Shift_JIS" and
//   "Content-Transfer-Encoding: 8bit"; a Content-Transfer-Encoding that is
//   replaced is renamed in its place to X-Original-, one that stays stays and
//   no second one is added.
// A multipart message's own header gets only its Content-Type's charset; a
// part of one gets no MIME-Version.
enum class label_of { message, multipart_header, part };
bool take_true_label(const text_lines& text, const mail_header& header, made_text& made,
                     label_of whose = label_of::message) {
  const header_field& content_type = header.content_type;
  const header_field& encoding = whose == label_of::multipart_header ? header_field{} : header.encoding;
  if (whose == label_of::multipart_header && !content_type) return false;
  bool encoding_replaced = false;
  for (std::size_t i = 0; i < header.size;) {
    if (content_type && i == content_type.at) {
      // Its value with the charset made Shift_JIS, folded alike; or, when
      // the value has no type to read, a fresh one.
      const std::size_t at = made.next;
      bool same_value = made.take_new_field("Content-Type:");
      if (same_value) {
        std::string made_value(made.line(at).substr(13));
        for (std::size_t k = at + 1; k < made.next; ++k) (made_value += '\n') += made.line(k);
        same_value = charset_made_shift_jis(made_value, value_of(text, content_type));
      }
      if (!same_value || !made.take_field(content_type, true)) {
        made.next = at;
        if (!made.take("Content-Type: text/plain; charset=Shift_JIS") || !made.take_field(content_type, true)) return false;
      }
      if (whose != label_of::multipart_header && !encoding && !made.take("Content-Transfer-Encoding: 8bit")) return false;
      i += content_type.lines;
      continue;
    }
    if (encoding && i == encoding.at) {
      std::string value = value_of(text, encoding);
      const std::size_t first = value.find_first_not_of(" \t\n");
      value = first == std::string::npos ? std::string() : value.substr(first, value.find_last_not_of(" \t\n") + 1 - first);
      for (char& c : value) c = c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c;
      const std::size_t at = made.next;
      if (value != "8bit" && value != "binary" && (!content_type || made.take("Content-Transfer-Encoding: 8bit")) &&
          made.take_field(encoding, true)) {
        encoding_replaced = true;
      } else {
        made.next = at;
        if (value == "7bit" || !made.take_field(encoding, false)) return false;
      }
      i += encoding.lines;
      continue;
    }
    if (!made.take(text[i])) return false;
    ++i;
  }
  if (!content_type) {
    if (whose == label_of::message && !header.has_mime_version && !made.take("MIME-Version: 1.0")) return false;
    if (!made.take("Content-Type: text/plain; charset=Shift_JIS")) return false;
    if ((!encoding || encoding_replaced) && !made.take("Content-Transfer-Encoding: 8bit")) return false;
  }
  return true;
}

// The fields from the export's block that the header lacks, each that the
// block has, in their order; how many were added.
std::size_t take_block_fields(const mail_header& header, made_text& made) {
  std::size_t added = 0;
  for (std::size_t k = 0; k < std::size(block_fields); ++k) {
    if (!header.has_block_field[k] && made.take_new_field(block_field_lines[k])) ++added;
  }
  return added;
}

// Whether the rest of `made` is the body of a multipart message, `text` from
// line `from` on, each part's header as it is or with a true label: a part's
// header is the lines after one that starts with "--" (its boundary line)
// while they are field or continuation lines, the first a field line; the
// label's lines go before the line that ends it, blank or not.
bool rest_is_parts(const text_lines& text, std::size_t from, made_text& out) {
  for (std::size_t i = from; i < text.size();) {
    if (i == from || !text[i - 1].starts_with("--")) {
      if (!out.take(text[i++])) return false;
      continue;
    }
    std::size_t end = i;
    while (end < text.size() && (!name_of(text[end]).name.empty() || (end > i && is_continuation(text[end])))) ++end;
    const text_lines part(text.begin() + static_cast<std::ptrdiff_t>(i), text.begin() + static_cast<std::ptrdiff_t>(end));
    made_text labelled(part, out.made());
    labelled.next = out.next;
    bool same = true;
    for (std::size_t k = i; k < end && same; ++k) same = out.take(text[k]);
    if (!same || (end < text.size() && (out.done() || out.line(out.next) != text[end]))) {
      if (!take_true_label(part, header_of(part, SIZE_MAX), labelled, label_of::part)) return false;
      out.next = labelled.next;
    }
    if (end < text.size() && !out.take(text[end])) return false;
    i = end + 1;
  }
  return out.done();
}

// Whether message text `made` (the mailbox's) is `text` (the export's) but
// for the lines that the rules add: with those left out and the X-Original-
// fields given their own names back, every line is the same.
// - A text without a mail header gets one in front: the fields from the
//   export's block, "MIME-Version: 1.0", "Content-Type: text/plain;
//   charset=Shift_JIS", "Content-Transfer-Encoding: 8bit" and a blank line,
//   which a text that begins with a blank line has already (not the blank
//   line that ends a text the input ended before: `text_empty`).
// - A header longer than the header hold, or one the input ends inside a
//   line of (`last_line_cut`), is copied as it is, label and all.
// - A message of 8-bit text may get a true label (take_true_label()); not
//   one of 7-bit header whose lines before its first line with a byte of
//   0x80 or above (as the mailbox gets them, from the line after the header)
//   pass the message hold. That bound is checked in lines: the bytes of that
//   line before its first 8-bit byte may lie past it.
// - Then the header ends with the fields from the export's block that it
//   lacks; a header of one field, with none from the block, gets a second:
//   "MIME-Version: 1.0", or "Content-Type: text/plain; charset=us-ascii"
//   when that one is MIME-Version.
bool is_export_text(const text_lines& text, const text_lines& made, bool last_line_cut, bool text_empty,
                    const cabinet2mbox::conversion_limits& limits) {
  const mail_header header = header_of(text, limits.header_hold);
  const auto rest_is_text = [&](made_text& out, std::size_t from) {
    for (std::size_t i = from; i < text.size(); ++i) {
      if (!out.take(text[i])) return false;
    }
    return out.done();
  };
  // A text that begins with a field line and that the input ends inside a
  // line of, while its field lines run, is copied as it is, label and all:
  // that line is a field's, or may have been one (a name, then spaces or
  // tabs, the ':' cut off). So is a header longer than the header hold.
  if (last_line_cut && header.run != 0 && header.run + 2 >= text.size()) {
    const std::string_view cut = text[text.size() - 2];
    const std::size_t name = std::min(cut.find_first_of(" \t:"), cut.size());
    const bool name_bytes = std::all_of(cut.begin(), cut.begin() + static_cast<std::ptrdiff_t>(name),
                                        [](char c) { return c >= 0x21 && c <= 0x7e; });
    if (header.run + 2 > text.size() || (name != 0 && name <= 998 && name_bytes &&
                                         cut.find_first_not_of(" \t", name) == std::string_view::npos)) {
      return made == text;
    }
  }
  if (header.too_long) return made == text;
  if (!header.present) {
    made_text out(text, made);
    take_block_fields(mail_header{}, out);
    return out.take("MIME-Version: 1.0") && out.take("Content-Type: text/plain; charset=Shift_JIS") &&
           out.take("Content-Transfer-Encoding: 8bit") && ((text[0].empty() && !text_empty) || out.take("")) &&
           rest_is_text(out, 0);
  }

  std::uint64_t held = 0;
  bool may_label = false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (has_8bit(text[i])) {
      may_label = i < header.size || held <= limits.message_hold;
      break;
    }
    if (i < header.size) continue;
    const std::size_t quotes = text[i].find_first_not_of('>');
    const bool quoted = quotes != std::string_view::npos && text[i].substr(quotes).starts_with("From ");
    held += text[i].size() + 2 + (quoted ? 1 : 0);
  }
  // A multipart message: its header is labelled only where it is 8-bit
  // itself, and its parts may be labelled each on its own.
  bool multipart = false;
  if (header.content_type) {
    std::string value = value_of(text, header.content_type);
    value.erase(0, std::min(value.find_first_not_of(" \t\n"), value.size()));
    multipart = value.size() >= 10 && same_name(value.substr(0, 10), "multipart/");
  }
  if (multipart) {
    may_label = false;
    for (std::size_t i = 0; i < header.size; ++i) may_label = may_label || has_8bit(text[i]);
  }
  const auto made_with = [&](bool true_label) {
    made_text out(text, made);
    if (true_label) {
      if (!take_true_label(text, header, out, multipart ? label_of::multipart_header : label_of::message)) return false;
    } else {
      for (std::size_t i = 0; i < header.size; ++i) {
        if (!out.take(text[i])) return false;
      }
    }
    if (take_block_fields(header, out) == 0 && header.fields == 1) {
      const bool second =
          out.take(header.has_mime_version ? "Content-Type: text/plain; charset=us-ascii" : "MIME-Version: 1.0");
      if (!second && !true_label) return false;
    }
    return multipart ? rest_is_parts(text, header.size, out) : rest_is_text(out, header.size);
  };
  return made_with(false) || (may_label && made_with(true));
}

// The hold sizes of a pass, for an 8-bit choice: each four bits pick the
// program's bound or a few pieces of 2047 bytes, so that inputs of a few KB
// reach them.
cabinet2mbox::conversion_limits limits_for(unsigned choice) {
  static constexpr std::size_t pieces[] = {0, 2, 3, 4, 6};
  cabinet2mbox::conversion_limits limits;
  const std::size_t header = pieces[(choice & 15) % 5];
  const std::size_t message = pieces[(choice >> 4 & 15) % 5];
  if (header != 0) limits.header_hold = header * 2047;
  if (message != 0) limits.message_hold = message * 2047;
  return limits;
}

// The mailbox of a pass with the given hold sizes is the one every line
// stepped through the machine gives with them, and the export's messages,
// as split_export() finds them, every line of each, in order, but for the
// lines a true label adds; and the pass counts them as they are counted.
void check_against_export(std::string_view export_text, std::vector<std::size_t> read_sizes,
                          std::vector<std::size_t> write_sizes, const cabinet2mbox::conversion_limits& limits) {
  const pass_result stepped = cabinet2mbox::testing::convert_line_by_line(
      export_text, read_sizes, cabinet2mbox::charset_labels::made_true, limits);
  cabinet2mbox::testing::scripted_source source(export_text, std::move(read_sizes));
  cabinet2mbox::testing::scripted_sink sink(std::move(write_sizes));
  cabinet2mbox::line_reader reader(source);
  cabinet2mbox::line_writer writer(sink);
  const cabinet2mbox::conversion_result result = cabinet2mbox::convert_export(reader, writer, limits);
  if (result.read_error != 0 || result.write_error != 0 || writer.flush() != 0) {
    fail("a scripted source or sink that never fails gave errors", 0);
  }
  // With these holds too, what the machine takes from the read's index in
  // one go changes nothing.
  if (sink.written != stepped.mailbox || result.message_count != stepped.count) {
    fail("the pass with these holds differs from every line through the machine", first_difference(sink.written, stepped.mailbox));
  }
  const export_messages want = split_export(export_text);
  const std::vector<text_lines> got = split_mailbox(sink.written);
  if (result.message_count != want.closed || result.unfinished != want.unfinished || got.size() != want.messages.size() ||
      result.mailbox_messages != static_cast<std::int64_t>(got.size())) {
    std::fprintf(stderr, "counted %lld, unfinished %d, %lld held; the export: %lld, %d, %zu; the mailbox holds %zu\n",
                 static_cast<long long>(result.message_count), result.unfinished,
                 static_cast<long long>(result.mailbox_messages), static_cast<long long>(want.closed), want.unfinished,
                 want.messages.size(), got.size());
  }
  if (result.message_count != want.closed) fail("the count is not the export's messages ended by their separator", 0);
  if (result.unfinished != want.unfinished) fail("the input ended inside a message, or not, otherwise than the export says", 0);
  if (got.size() != want.messages.size() || result.mailbox_messages != static_cast<std::int64_t>(got.size())) {
    fail("the mailbox holds another number of messages than the export", 0);
  }
  for (std::size_t k = 0; k < got.size(); ++k) {
    const bool last = k + 1 == got.size();
    if (is_export_text(want.messages[k], got[k], want.last_line_cut && last, want.text_empty && last, limits)) continue;
    std::size_t line = 0;
    while (line < got[k].size() && line < want.messages[k].size() && got[k][line] == want.messages[k][line]) ++line;
    std::fprintf(stderr, "message %zu, line %zu of %zu in the mailbox and %zu in the export:\n", k, line, got[k].size(),
                 want.messages[k].size());
    if (line < got[k].size()) std::fprintf(stderr, " mailbox %s\n", cabinet2mbox::testing::hex(got[k][line].substr(0, 64)).c_str());
    if (line < want.messages[k].size()) {
      std::fprintf(stderr, "  export %s\n", cabinet2mbox::testing::hex(want.messages[k][line].substr(0, 64)).c_str());
    }
    fail("a message of the mailbox is not the export's", 0);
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
  // lines, the lines from a message's marker to the end of its header),
  // walking the read's index, changes nothing.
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

  // The mailbox is the export's messages, with hold sizes that the high four
  // bits of each split choice choose; the highest values of the first also
  // read the export whole.
  const auto limits_choice = static_cast<unsigned>(choice[1] >> 4 | (choice[3] >> 4) << 4);
  check_against_export(export_text, (limits_choice & 15) >= 10 ? std::vector<std::size_t>{0} : sizes_for(read_choice),
                       sizes_for(write_choice), limits_for(limits_choice));

  // 0x1A ends the input: what follows it changes nothing.
  const std::string_view readable = readable_part(export_text);
  if (readable.size() < export_text.size()) {
    const pass_result cut = convert(readable, sizes_for(read_choice), {0});
    if (cut.mailbox != whole.mailbox || cut.count != whole.count) fail("bytes after 0x1A changed the mailbox", 0);
  }
  return 0;
}
