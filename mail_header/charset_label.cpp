// charset_label: reading a header's Content-Type and Content-Transfer-Encoding, and relabelling it for Shift_JIS.
#include "mail_header/charset_label.h"

#include "byte_tools/byte_classes.h"
#include "byte_tools/names.h"
#include "byte_tools/quoted_text.h"
#include "byte_tools/shift_jis.h"

#include <array>

namespace cabinet2mbox {

namespace {

// A MIME token's bytes: printable ASCII but the specials, and every byte of 0x80 and up (a Shift_JIS
// character is read whole, so its second byte never ends a token).
constexpr auto token_bytes = [] {
  std::array<bool, 256> bytes{};
  constexpr std::string_view specials = "()<>@,;:\\\"/[]?=";
  for (int c = 0x21; c <= 0xff; ++c) bytes[static_cast<std::size_t>(c)] = c != 0x7f && specials.find(static_cast<char>(c)) == std::string_view::npos;
  return bytes;
}();
inline bool is_token_byte(char c) { return token_bytes[static_cast<unsigned char>(c)]; }

// The index after the white space, folds and comments at v[i].
std::size_t after_space(std::string_view v, std::size_t i) {
  while (i < v.size()) {
    if (is_value_space(v[i])) {
      ++i;
    } else if (v[i] == '(') {
      i = comment_or_rest_end(v, i);
    } else {
      break;
    }
  }
  return i;
}

// The index after the token at v[i] (i itself when there is none).
std::size_t token_end(std::string_view v, std::size_t i) {
  while (i < v.size() && is_token_byte(v[i])) {
    // An ASCII byte is a character of its own; only a byte of 0x80 and up may lead two.
    i += static_cast<unsigned char>(v[i]) < 0x80 ? 1 : char_size(v, i);
  }
  return i;
}

// A charset under which Shift_JIS text is shown wrong: none, us-ascii, iso-2022-*.
bool is_seven_bit_charset(std::string_view name) {
  if (name.empty()) return true;
  return is_name(name, "us-ascii") || starts_with_name(name, "iso-2022-");
}

// The end of a field's value: before the CR LF of its last line.
std::size_t value_end(std::string_view header, const field_place& field) {
  std::size_t end = field.end;
  if (end > field.value && header[end - 1] == '\n') --end;
  if (end > field.value && header[end - 1] == '\r') --end;
  return end;
}

// The token bytes below 0x80.
constexpr auto ascii_token_bytes = [] {
  std::array<bool, 256> bytes = token_bytes;
  for (std::size_t c = 0x80; c <= 0xff; ++c) bytes[c] = false;
  return bytes;
}();

// The index after the ASCII token bytes that start at v[i].
std::size_t ascii_token_end(std::string_view v, std::size_t i) {
  while (i < v.size() && ascii_token_bytes[static_cast<unsigned char>(v[i])]) ++i;
  return i;
}

// The shortcut for the common value " text/SUBTYPE; charset=TOKEN", ASCII only; false for any other,
// which the full reading takes. Exact, as nothing after the first charset changes the label.
bool read_common_content_type(std::string_view v, std::size_t offset, text_label& label) {
  std::size_t i = 0;
  while (i < v.size() && is_space_or_tab(v[i])) ++i;
  if (!starts_with_name(v.substr(i), "text/")) return false;
  const std::size_t subtype = i + 5;
  i = ascii_token_end(v, subtype);
  if (i == subtype || i == v.size() || v[i] != ';') return false;
  ++i;
  while (i < v.size() && is_space_or_tab(v[i])) ++i;
  if (!starts_with_name(v.substr(i), "charset=")) return false;
  const std::size_t value_begin = i + 8;
  i = ascii_token_end(v, value_begin);
  if (i == value_begin || (i < v.size() && static_cast<unsigned char>(v[i]) >= 0x80)) return false;
  label.has_type = true;
  label.has_charset = true;
  label.charset_begin = offset + value_begin;
  label.charset_end = offset + i;
  label.seven_bit = is_seven_bit_charset(v.substr(value_begin, i - value_begin));
  return true;
}

// The Content-Type's value in `header`, without the CR LF of its last line.
std::string_view content_type_value(std::string_view header, const field_place& field) {
  return header.substr(field.value, value_end(header, field) - field.value);
}

// Reads the type of Content-Type value `v` and calls take(name, name_begin, value_begin, value_end) for each
// "; name=value" parameter (quotes kept) until it returns false; returns the type ({} when unreadable).
struct media_type {
  std::string_view type;
  std::string_view subtype;
};
template <class Take>
media_type read_parameters(std::string_view v, Take take) {
  std::size_t i = after_space(v, 0);
  const std::size_t type_begin = i;
  i = token_end(v, i);
  if (i == type_begin) return {};
  media_type media{v.substr(type_begin, i - type_begin), {}};
  if (i < v.size() && v[i] == '/') {
    const std::size_t subtype_begin = i + 1;
    i = token_end(v, subtype_begin);
    media.subtype = v.substr(subtype_begin, i - subtype_begin);
  }
  while (i < v.size()) {
    const char c = v[i];
    if (c == ';') {
      i = after_space(v, i + 1);
      const std::size_t name_begin = i;
      i = token_end(v, i);
      const std::string_view name = v.substr(name_begin, i - name_begin);
      i = after_space(v, i);
      if (i == v.size() || v[i] != '=') continue;
      i = after_space(v, i + 1);
      const std::size_t value_begin = i;
      i = i < v.size() && v[i] == '"' ? quoted_string_end(v, i) : token_end(v, i);
      if (!take(name, name_begin, value_begin, i)) break;
    } else if (c == '"') {
      i = quoted_string_end(v, i);
    } else if (c == '(') {
      i = comment_or_rest_end(v, i);
    } else {
      i += char_size(v, i);
    }
  }
  return media;
}

// A parameter's value without the quotes around it.
std::string_view unquoted(std::string_view value) {
  if (!value.empty() && value.front() == '"') {
    value.remove_prefix(1);
    if (!value.empty() && value.back() == '"') value.remove_suffix(1);
  }
  return value;
}

// Reads a Content-Type value into `label`: its type, and its first "charset=" or RFC 2231 "charset*=".
void read_content_type(std::string_view header, text_label& label, bool in_full) {
  const std::size_t offset = label.fields.content_type.value;
  const std::string_view v = content_type_value(header, label.fields.content_type);
  if (!in_full && read_common_content_type(v, offset, label)) return;
  label.charset_begin = label.charset_end = offset + v.size();
  // With no charset, one is appended; a value that ends with ';' has its ';' already.
  std::size_t last = v.size();
  while (last > 0 && is_value_space(v[last - 1])) --last;
  label.new_charset = last == 0 || v[last - 1] != ';' ? "; charset=Shift_JIS"
                      : last == v.size()             ? " charset=Shift_JIS"
                                                     : "charset=Shift_JIS";
  std::string_view charset;
  const media_type media = read_parameters(v, [&](std::string_view name, std::size_t name_begin, std::size_t value_begin, std::size_t value_end) {
    const bool extended = is_name(name, "charset*");
    if (!extended && !is_name(name, "charset")) return true;
    label.has_charset = true;
    label.new_charset = extended ? "charset=Shift_JIS" : true_charset;
    label.charset_begin = offset + (extended ? name_begin : value_begin);
    label.charset_end = offset + value_end;
    charset = unquoted(v.substr(value_begin, value_end - value_begin));
    if (extended) charset = charset.substr(0, charset.find('\''));
    return false;
  });
  // No type to read: MIME takes it for text/plain in us-ascii.
  label.has_type = !media.type.empty();
  label.seven_bit = !label.has_type || (is_name(media.type, "text") && is_seven_bit_charset(charset));
}

transfer_encoding encoding_of(std::string_view header, const field_place& field) {
  const std::string_view v = header.substr(field.value, value_end(header, field) - field.value);
  const std::size_t begin = after_space(v, 0);
  const std::string_view name = v.substr(begin, token_end(v, begin) - begin);
  switch (name.size()) {
    case 0:
      return transfer_encoding::seven_bit;  // MIME's default
    case 4:
      return is_name(name, "7bit")   ? transfer_encoding::seven_bit
             : is_name(name, "8bit") ? transfer_encoding::eight_bit
                                     : transfer_encoding::other;
    case 6:
      return is_name(name, "binary") ? transfer_encoding::binary
             : is_name(name, "base64") ? transfer_encoding::base64
                                       : transfer_encoding::other;
    case 16:
      return is_name(name, "quoted-printable") ? transfer_encoding::quoted_printable : transfer_encoding::other;
    default:
      return transfer_encoding::other;
  }
}

// Whether the header's Content-Transfer-Encoding gives way to "8bit".
bool encoding_changes(const text_label& label, bool body_8bit) {
  switch (label.encoding) {
    case transfer_encoding::none:
    case transfer_encoding::seven_bit:
      return true;
    case transfer_encoding::quoted_printable:
    case transfer_encoding::base64:
      return body_8bit;
    case transfer_encoding::eight_bit:
    case transfer_encoding::binary:
    case transfer_encoding::other:
      return false;
  }
  return false;
}

constexpr std::string_view original_prefix = "X-Original-";
constexpr std::string_view new_encoding_line = true_encoding_line;

// The field again, all its lines as they are, its name prefixed with "X-Original-".
void put_original(std::string_view header, const field_place& field, header_out& out) {
  out.put(original_prefix);
  out.put(header.substr(field.begin, field.end - field.begin));
}

// "Content-Type:" and the original value with its charset made Shift_JIS.
void put_new_content_type(std::string_view header, const text_label& label, header_out& out) {
  const field_place& field = label.fields.content_type;
  if (!label.has_type) {
    out.put(true_type_line);
    return;
  }
  out.put("Content-Type:");
  out.put(header.substr(field.value, label.charset_begin - field.value));
  out.put(label.new_charset);
  out.put(header.substr(label.charset_end, field.end - label.charset_end));
}

text_label read_label(std::string_view header, const label_fields& fields, bool in_full) {
  text_label label;
  label.fields.mime_version = fields.mime_version;
  // A place that lies outside the header is no field of it.
  const auto within = [&](const field_place& place) { return place.end <= header.size() ? place : field_place{}; };
  label.fields.content_type = within(fields.content_type);
  label.fields.transfer_encoding = within(fields.transfer_encoding);
  if (label.fields.content_type.found()) read_content_type(header, label, in_full);
  if (label.fields.transfer_encoding.found()) {
    label.encoding = encoding_of(header, label.fields.transfer_encoding);
    label.encoded = label.encoding == transfer_encoding::quoted_printable || label.encoding == transfer_encoding::base64;
  }
  return label;
}

}  // namespace

text_label label_of(std::string_view header, const label_fields& fields) { return read_label(header, fields, false); }
text_label label_of_in_full(std::string_view header, const label_fields& fields) { return read_label(header, fields, true); }

void write_true_label(std::string_view header, const text_label& label, bool body_8bit, header_out& out,
                      label_scope scope) {
  const field_place& type = label.fields.content_type;
  const field_place& encoding = label.fields.transfer_encoding;
  const bool new_encoding = encoding_changes(label, body_8bit);
  std::size_t at = 0;
  const auto copy_to = [&](std::size_t to) {
    if (to > at) out.put(header.substr(at, to - at));
    at = to;
  };
  const auto put_type = [&] {
    copy_to(type.begin);
    put_new_content_type(header, label, out);
    put_original(header, type, out);
    if (new_encoding && !encoding.found()) out.put(new_encoding_line);
    at = type.end;
  };
  // The changed encoding field; with no Content-Type, its new line goes at the end.
  const auto put_encoding = [&] {
    copy_to(encoding.begin);
    if (type.found()) out.put(new_encoding_line);
    put_original(header, encoding, out);
    at = encoding.end;
  };
  const bool encoding_edit = encoding.found() && new_encoding;
  if (type.found() && encoding_edit && encoding.begin < type.begin) {
    put_encoding();
    put_type();
  } else {
    if (type.found()) put_type();
    if (encoding_edit) put_encoding();
  }
  copy_to(header.size());
  if (type.found()) return;
  if (!label.fields.mime_version && scope == label_scope::message) out.put(mime_version_line);
  out.put(true_type_line);
  if (new_encoding) out.put(new_encoding_line);
}

void write_true_charset(std::string_view header, const text_label& label, header_out& out) {
  const field_place& type = label.fields.content_type;
  if (type.begin > 0) out.put(header.substr(0, type.begin));
  put_new_content_type(header, label, out);
  put_original(header, type, out);
  if (type.end < header.size()) out.put(header.substr(type.end));
}

bool may_be_multipart(std::string_view header, const field_place& content_type) {
  if (!content_type.found() || content_type.end > header.size()) return false;
  const std::string_view v = content_type_value(header, content_type);
  const std::size_t type = after_space(v, 0);
  return type < v.size() && (static_cast<unsigned char>(v[type]) | 0x20u) == 'm';
}

multipart_type multipart_of(std::string_view header, const field_place& content_type) {
  multipart_type type;
  if (!content_type.found() || content_type.end > header.size()) return type;
  const std::string_view v = content_type_value(header, content_type);
  std::string_view boundary;
  bool has_boundary = false;
  const media_type media = read_parameters(v, [&](std::string_view name, std::size_t, std::size_t value_begin, std::size_t value_end) {
    if (!is_name(name, "boundary")) return true;
    has_boundary = true;
    boundary = v.substr(value_begin, value_end - value_begin);
    return false;
  });
  if (!has_boundary || !is_name(media.type, "multipart") || media.subtype.empty()) return type;
  // A quoted boundary loses its quotes, and each backslash that quotes the character after it.
  const bool quoted = !boundary.empty() && boundary.front() == '"';
  boundary = unquoted(boundary);
  std::size_t size = 0;
  for (std::size_t i = 0; i < boundary.size(); ++i) {
    if (quoted && boundary[i] == '\\' && i + 1 < boundary.size()) ++i;
    if (size == multipart_type::max_boundary) return type;
    type.boundary[size++] = boundary[i];
  }
  if (size == 0) return type;
  type.boundary_size = size;
  type.multipart = true;
  type.digest = is_name(media.subtype, "digest");
  return type;
}

}  // namespace cabinet2mbox
