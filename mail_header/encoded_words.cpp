// encoded_words: Shift_JIS text as runs of encoded words, fields folded to their line lengths, and the Date field.
#include "mail_header/encoded_words.h"

#include "byte_tools/byte_classes.h"
#include "byte_tools/eight_bit.h"
#include "byte_tools/quoted_text.h"
#include "byte_tools/shift_jis.h"
#include "mail_header/from_line.h"

#include <algorithm>
#include <cstring>

namespace cabinet2mbox {

namespace {

// The most bytes of text one encoded word holds: 56 base64 characters, for
// a word of 72 that fits on a continuation line after its space.
constexpr std::size_t word_bytes_max = 42;
// The characters of a word around its base64.
constexpr std::size_t word_frame = encoded_word_start.size() + encoded_word_end.size();
static_assert(word_frame + word_bytes_max / 3 * 4 <= encoded_word_max);
static_assert(1 + word_frame + word_bytes_max / 3 * 4 <= folded_line_max);

// A control byte (below 0x20, tab aside): the made field writes a space for it, so that no CR reaches a header.
constexpr bool is_control(char c) { return static_cast<unsigned char>(c) < 0x20 && c != '\t'; }
// White space in a made field: a space, a tab, or a control byte.
constexpr bool is_blank(char c) { return static_cast<unsigned char>(c) <= 0x20; }

std::string_view trimmed(std::string_view text) {
  while (!text.empty() && is_blank(text.front())) text.remove_prefix(1);
  while (!text.empty() && is_blank(text.back())) text.remove_suffix(1);
  return text;
}

// Whether `text` holds a word, bytes without white space, too long for a continuation line of 998.
bool holds_overlong_word(std::string_view text) {
  std::size_t run = 0;
  for (const char c : text) {
    run = is_blank(c) ? 0 : run + 1;
    if (1 + run > line_max) return true;
  }
  return false;
}

// The text bytes a word after `column` characters can hold: whole base64 quanta, up to word_bytes_max.
std::size_t word_room(std::size_t column) {
  const std::size_t room = std::min(encoded_word_max, folded_line_max - std::min(column, folded_line_max));
  return room < word_frame ? 0 : std::min(word_bytes_max, (room - word_frame) / 4 * 3);
}

// A run's text a character at a time; in a quoted string, a '\' and what it quotes give that alone.
class run_text {
public:
  run_text(std::string_view text, bool quoted) : text_(text), quoted_(quoted) {}
  bool done() const { return at_ == text_.size(); }
  // The next character, not taken yet.
  std::string_view next() const {
    std::size_t begin = at_;
    if (quoted_ && text_[begin] == '\\' && begin + 1 < text_.size()) ++begin;
    return text_.substr(begin, char_size(text_, begin));
  }
  void take() {
    const std::string_view c = next();
    at_ = static_cast<std::size_t>(c.data() - text_.data()) + c.size();
  }

private:
  std::string_view text_;
  bool quoted_;
  std::size_t at_ = 0;
};

// Base64 of up to word_bytes_max bytes into `out`; returns its size.
std::size_t put_base64(const unsigned char* bytes, std::size_t size, char* out) {
  static constexpr char digits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  char* p = out;
  for (std::size_t i = 0; i < size; i += 3) {
    const std::size_t n = std::min<std::size_t>(3, size - i);
    const unsigned quantum = unsigned{bytes[i]} << 16 | (n > 1 ? unsigned{bytes[i + 1]} << 8 : 0u) |
                             (n > 2 ? unsigned{bytes[i + 2]} : 0u);
    p[0] = digits[quantum >> 18 & 63];
    p[1] = digits[quantum >> 12 & 63];
    p[2] = n > 1 ? digits[quantum >> 6 & 63] : '=';
    p[3] = n > 2 ? digits[quantum & 63] : '=';
    p += 4;
  }
  return static_cast<std::size_t>(p - out);
}

// Writes the run of encoded words of `text` after `column` characters.
std::size_t put_words(run_text text, std::size_t column, header_out& out) {
  bool first = true;
  while (!text.done()) {
    if (!first) {
      out.put(line_fold);
      out.put(" ");
      column = 1;
    }
    const std::size_t room = word_room(column);
    unsigned char bytes[word_bytes_max];
    std::size_t size = 0;
    // At least one character, then as many whole ones as the word holds.
    while (!text.done() && (size == 0 || size + text.next().size() <= room)) {
      const std::string_view c = text.next();
      std::memcpy(bytes + size, c.data(), c.size());
      if (c.size() == 1 && is_control(c[0])) bytes[size] = ' ';
      size += c.size();
      text.take();
    }
    char word[encoded_word_max + 8];
    char* p = word;
    std::memcpy(p, encoded_word_start.data(), encoded_word_start.size());
    p += encoded_word_start.size();
    p += put_base64(bytes, size, p);
    std::memcpy(p, encoded_word_end.data(), encoded_word_end.size());
    p += encoded_word_end.size();
    const auto length = static_cast<std::size_t>(p - word);
    out.put(std::string_view(word, length));
    column += length;
    first = false;
  }
  return column;
}

// Writes a field's lines, folding before white space where a line would pass 78 characters.
class field_writer {
public:
  field_writer(std::string_view name, header_out& out) : out_(out) {
    put_text(name);
    put_text(":");
  }

  // White space and text as they are, folded where needed.
  void put_text(std::string_view space, std::string_view text) {
    do {
      // A token: its white space, then the characters up to the next white space.
      std::size_t end = 0;
      while (end < text.size() && !is_blank(text[end])) ++end;
      put_token(space, text.substr(0, end));
      text.remove_prefix(end);
      end = 0;
      while (end < text.size() && is_blank(text[end])) ++end;
      space = text.substr(0, end);
      text.remove_prefix(end);
    } while (!text.empty() || !space.empty());
  }
  void put_text(std::string_view text) { put_text({}, text); }

  // White space, then encoded words of `text`; folded before the space when not even a first word fits.
  void put_words(std::string_view space, run_text text) {
    if (text.done()) return;
    const std::size_t first_word = word_frame + (text.next().size() + 2) / 3 * 4;
    if (!space.empty() && column_ + space.size() + first_word > folded_line_max) fold();
    if (take_comma_fold(space, first_word)) space = " ";
    put(space);
    column_ = cabinet2mbox::put_words(text, column_ + space.size(), out_);
  }

  void end() { out_.put("\r\n"); }

  // Lets the next piece fold before it without white space, as after the ',' between mailboxes.
  void allow_comma_fold() { comma_fold_ = true; }

private:
  void fold() {
    out_.put(line_fold);
    column_ = 0;
  }

  // Whether a piece of `size` bytes with no white space before it goes to a line of its own after a fold
  // allowed there, the line passing 998 otherwise. The caller then writes the fold's space.
  bool take_comma_fold(std::string_view space, std::size_t size) {
    const bool taken = comma_fold_ && space.empty() && column_ + size > line_max;
    comma_fold_ = false;
    if (taken) fold();
    return taken;
  }

  // White space and a word, folded before the space past 78; a word too long for any line is cut by a fold.
  void put_token(std::string_view space, std::string_view word) {
    if (!space.empty() && column_ + space.size() + word.size() > folded_line_max) fold();
    if (take_comma_fold(space, word.size())) space = " ";
    put(space);
    column_ += space.size();
    while (column_ + word.size() > line_max) {
      const std::size_t room = line_max - column_;
      put(word.substr(0, room));
      word.remove_prefix(room);
      out_.put(line_fold);
      out_.put(" ");
      column_ = 1;
    }
    put(word);
    column_ += word.size();
  }

  // A piece of the value, each control byte in it written as a space.
  void put(std::string_view piece) {
    while (!piece.empty()) {
      std::size_t end = 0;
      while (end < piece.size() && !is_control(piece[end])) ++end;
      if (end > 0) out_.put(piece.substr(0, end));
      if (end == piece.size()) break;
      out_.put(" ");
      piece.remove_prefix(end + 1);
    }
  }

  header_out& out_;
  std::size_t column_ = 0;
  bool comma_fold_ = false;
};

// The first of `stops` in `text` from `from` on outside quoted strings, comments and (unless '<' is a stop)
// angle brackets, or text.size().
std::size_t find_outside(std::string_view text, std::size_t from, std::string_view stops) {
  std::size_t i = from;
  while (i < text.size()) {
    const char c = text[i];
    if (stops.find(c) != std::string_view::npos) return i;
    if (c == '"') {
      i = quoted_string_end(text, i);
    } else if (c == '(') {
      i = comment_or_rest_end(text, i);
    } else if (c == '<') {
      while (i < text.size() && text[i] != '>') i += char_size(text, i);
    } else if (c == '\\') {
      i = after_quoted_pair(text, i);
    } else {
      i += char_size(text, i);
    }
  }
  return text.size();
}

// Writes a display name, with the white space before it, as encoded words;
// a name that is one quoted string loses its quotes.
void put_name(field_writer& field, std::string_view space, std::string_view name) {
  if (name.size() >= 2 && name.front() == '"' && quoted_string_end(name, 0) == name.size() && name.back() == '"') {
    field.put_words(space, run_text(name.substr(1, name.size() - 2), true));
  } else {
    field.put_words(space, run_text(name, false));
  }
}

// `text` and the `tail` right after it, as one view.
std::string_view with_tail(std::string_view text, std::string_view tail) {
  return std::string_view(text.data(), text.size() + tail.size());
}

// The index of the '"' that closes the quoted string opened at text[open], or npos.
std::size_t closing_quote(std::string_view text, std::size_t open) {
  const std::size_t end = quoted_string_end(text, open);
  std::size_t i = open + 1;
  while (i < end) {
    if (text[i] == '"') return i;
    i = text[i] == '\\' ? after_quoted_pair(text, i) : i + char_size(text, i);
  }
  return std::string_view::npos;
}

// Writes mailbox text with the white space before it and the `tail` after it, angle brackets as they are:
// a comment holding 8-bit bytes as encoded words inside its parentheses, a quoted string holding them as
// encoded words without its quotes (RFC 2047 allows none inside quotes); all else as it is.
void put_plain(field_writer& field, std::string_view space, std::string_view text, std::string_view tail) {
  std::size_t i = 0;
  while (i < text.size()) {
    const std::size_t open = find_outside(text, i, "(\"");
    if (open == text.size()) break;
    const bool comment = text[open] == '(';
    std::size_t close = comment ? comment_end(text, open) : closing_quote(text, open);
    const bool closed = close != std::string_view::npos;
    // A comment or quoted string never closed runs to the end.
    if (!closed) close = text.size();
    const std::string_view inner = text.substr(open + 1, close - open - (comment && closed ? 2 : 1));
    const std::size_t after = comment || !closed ? close : close + 1;
    if (!holds_8bit(inner)) {
      field.put_text(space, text.substr(i, after - i));
    } else if (comment) {
      field.put_text(space, text.substr(i, open + 1 - i));
      field.put_words({}, run_text(inner, false));
      if (closed) field.put_text(")");
    } else {
      // The white space before the quoted string goes before its words; an encoded word is set apart.
      std::size_t before = open;
      while (before > i && is_blank(text[before - 1])) --before;
      if (before > i) field.put_text(space, text.substr(i, before - i));
      std::string_view word_space = before > i ? text.substr(before, open - before) : space;
      if (word_space.empty() && (before > i || open > 0)) word_space = " ";
      field.put_words(word_space, run_text(inner, true));
      if (after < text.size() && !is_blank(text[after])) field.put_text(" ");
    }
    space = {};
    i = after;
  }
  field.put_text(space, with_tail(text.substr(i), tail));
}

// Writes one mailbox with the white space before it and the `tail` after it (white space and ',').
void put_mailbox(field_writer& field, std::string_view space, std::string_view mailbox, std::string_view tail) {
  const std::size_t angle = find_outside(mailbox, 0, "<");
  if (angle == mailbox.size()) {
    // No address in brackets: all display name if it holds 8-bit bytes outside comments.
    bool outside_8bit = false;
    for (std::size_t i = 0; i < mailbox.size();) {
      if (mailbox[i] == '(') {
        i = comment_or_rest_end(mailbox, i);
        continue;
      }
      outside_8bit = outside_8bit || (static_cast<unsigned char>(mailbox[i]) & 0x80u) != 0;
      i += char_size(mailbox, i);
    }
    if (outside_8bit) {
      put_name(field, space, mailbox);
      field.put_text(tail);
    } else {
      put_plain(field, space, mailbox, tail);
    }
    return;
  }
  const std::string_view name = trimmed(mailbox.substr(0, angle));
  if (name.empty() || !holds_8bit(name)) {
    put_plain(field, space, mailbox, tail);
    return;
  }
  put_name(field, space, name);
  put_plain(field, " ", mailbox.substr(angle), tail);
}

}  // namespace

std::size_t write_encoded_words(std::string_view text, std::size_t column, header_out& out) {
  return put_words(run_text(text, false), column, out);
}

void write_text_field(std::string_view name, std::string_view value, header_out& out) {
  field_writer field(name, out);
  value = trimmed(value);
  if (!value.empty()) {
    // A word too long for any line goes as encoded words too, never cut.
    if (holds_8bit(value) || holds_overlong_word(value)) {
      field.put_words(" ", run_text(value, false));
    } else {
      field.put_text(" ", value);
    }
  }
  field.end();
}

void write_mailbox_field(std::string_view name, std::string_view value, header_out& out) {
  field_writer field(name, out);
  value = trimmed(value);
  std::size_t i = 0;
  while (i < value.size()) {
    const std::size_t comma = find_outside(value, i, ",");
    const std::size_t next = comma == value.size() ? comma : comma + 1;
    // The mailbox without the white space around it, which goes as it is (one space for the first).
    std::size_t begin = i;
    while (begin < comma && is_blank(value[begin])) ++begin;
    std::size_t end = comma;
    while (end > begin && is_blank(value[end - 1])) --end;
    const std::string_view space = i == 0 ? " " : value.substr(i, begin - i);
    if (space.empty()) field.allow_comma_fold();
    const std::string_view tail = value.substr(end, next - end);
    if (begin < end) {
      put_mailbox(field, space, value.substr(begin, end - begin), tail);
    } else {
      field.put_text(space, tail);
    }
    i = next;
  }
  field.end();
}

bool write_date_field(std::int64_t seconds, int offset, header_out& out) {
  constexpr int day = 86400;
  if (offset <= -day || offset >= day || seconds > last_instant - offset || seconds < -static_cast<std::int64_t>(offset)) {
    return false;
  }
  // The From_ line of the local time: "From  Www Mmm dd hh:mm:ss yyyy +0000\n".
  char line[from_line_capacity];
  format_from_line("", seconds + offset, line);
  const std::string_view from(line + from_line_start.size() + 1, 24);
  char field[] = "Date: Www, dd Mmm yyyy hh:mm:ss +hhmm\r\n";
  std::memcpy(field + 6, from.data(), 3);                   // weekday
  std::memcpy(field + 11, from.data() + 8, 2);              // day
  if (field[11] == ' ') field[11] = '0';
  std::memcpy(field + 14, from.data() + 4, 3);              // month
  std::memcpy(field + 18, from.data() + 20, 4);             // year
  std::memcpy(field + 23, from.data() + 11, 8);             // time
  const int minutes = (offset < 0 ? -offset : offset) / 60;
  field[32] = offset < 0 ? '-' : '+';
  field[33] = static_cast<char>('0' + minutes / 600);
  field[34] = static_cast<char>('0' + minutes / 60 % 10);
  field[35] = static_cast<char>('0' + minutes % 60 / 10);
  field[36] = static_cast<char>('0' + minutes % 10);
  out.put(std::string_view(field, sizeof field - 1));
  return true;
}

}  // namespace cabinet2mbox
