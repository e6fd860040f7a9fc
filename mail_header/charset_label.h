// charset_label: what a mail header says of its text's charset, and the header written again with a true label for Shift_JIS text.
#pragma once

#include "byte_tools/byte_classes.h"
#include "mail_header/field_line.h"

#include <cstddef>
#include <string_view>

namespace cabinet2mbox {

// The charset that a relabelled message declares: the export's own.
inline constexpr std::string_view true_charset = "Shift_JIS";

// Where a field lies in a header: all its lines, the CR LF of the last one
// included. A field has at least its name and ':', so `end == 0` is no field.
struct field_place {
  std::size_t begin = 0;
  std::size_t end = 0;
  std::size_t value = 0;  // just after its ':'
  bool found() const { return end != 0; }
  friend bool operator==(const field_place&, const field_place&) = default;
};

// The Content-Transfer-Encoding a header declares.
enum class transfer_encoding { none, seven_bit, eight_bit, binary, quoted_printable, base64, other };

// Where a header's Content-Type and Content-Transfer-Encoding fields lie
// (the first of each), and whether it has a MIME-Version field.
struct label_fields {
  field_place content_type;
  field_place transfer_encoding;
  bool mime_version = false;
  friend bool operator==(const label_fields&, const label_fields&) = default;

  // Whether a field of this name is one of them.
  static bool is_label_field(field_name name) {
    return name == field_name::content_type || name == field_name::content_transfer_encoding ||
           name == field_name::mime_version;
  }
  // Where a field of this name is to be noted: the first Content-Type or
  // Content-Transfer-Encoding not noted yet; nowhere for any other. A
  // MIME-Version field is noted at once.
  field_place* place_for(field_name name) {
    switch (name) {
      case field_name::content_type:
        return content_type.found() ? nullptr : &content_type;
      case field_name::content_transfer_encoding:
        return transfer_encoding.found() ? nullptr : &transfer_encoding;
      case field_name::mime_version:
        mime_version = true;
        return nullptr;
      case field_name::return_path:
      case field_name::sender:
      case field_name::from:
      case field_name::date:
      case field_name::received:
      case field_name::to:
      case field_name::cc:
      case field_name::subject:
      case field_name::other:
        return nullptr;
    }
    return nullptr;
  }
};

// What a header's own fields say of its text. `header` is the whole header
// as the mailbox gets it: field and continuation lines, each ending with
// CR LF, nothing else.
struct text_label {
  // The label is false for 8-bit text: no Content-Type, or a text/* one whose
  // charset is missing, us-ascii or iso-2022-* (in any case, quoted or not).
  bool seven_bit = true;
  // Content-Transfer-Encoding is quoted-printable or base64 (in any case).
  bool encoded = false;
  transfer_encoding encoding = transfer_encoding::none;
  label_fields fields;  // where its first Content-Type and Content-Transfer-Encoding lie, and MIME-Version
  // In the first Content-Type: whether its type was readable, whether it has
  // a charset parameter, and where the first one's value lies (quotes
  // included; it may be empty), or, with none, where "; charset=..." goes:
  // the end of the value, before the field's last CR LF. A parameter in
  // RFC 2231's form, "charset*=us-ascii''", spans the whole parameter, name
  // and all, and its charset is its value's start up to the first '\''.
  // `new_charset` is what a true label puts in place of that span.
  bool has_type = false;
  bool has_charset = false;
  std::size_t charset_begin = 0;
  std::size_t charset_end = 0;
  std::string_view new_charset = true_charset;
};

// What a Content-Type says of a multipart body: multipart/* with a boundary
// parameter of 1 to 70 bytes (RFC 2046's most), unquoted. A longer boundary
// is no boundary this program follows.
struct multipart_type {
  static constexpr std::size_t max_boundary = 70;
  bool multipart = false;
  bool digest = false;  // multipart/digest: a part without a Content-Type is a message
  char boundary[max_boundary] = {};
  std::size_t boundary_size = 0;
  std::string_view boundary_text() const { return {boundary, boundary_size}; }
};

// Whether the header's Content-Type field `content_type` may be multipart:
// its type, after white space and comments as multipart_of() passes them,
// begins with an 'm' in any case. The quick look that passes over every
// other message; multipart_of() reads it.
bool may_be_multipart(std::string_view header, const field_place& content_type);
// The multipart type of the header's Content-Type field `content_type`
// (none when it is not found).
multipart_type multipart_of(std::string_view header, const field_place& content_type);

// The label that those fields of `header` give (field names compare in any
// case; a field folded over several lines is one field; only the first
// Content-Type and Content-Transfer-Encoding count).
text_label label_of(std::string_view header, const label_fields& fields);
// The same, its Content-Type read in full for every form: what label_of()
// must equal on every input (it reads the common "text/plain;
// charset=TOKEN" at once).
text_label label_of_in_full(std::string_view header, const label_fields& fields);

// The lines of a true label made whole, as a header without a Content-Type
// gets them at its end.
inline constexpr std::string_view mime_version_line = "MIME-Version: 1.0\r\n";
inline constexpr std::string_view true_type_line = "Content-Type: text/plain; charset=Shift_JIS\r\n";
inline constexpr std::string_view true_encoding_line = "Content-Transfer-Encoding: 8bit\r\n";

// Takes the relabelled header in pieces. In order, the pieces make the whole
// header, whole CR LF lines; a piece is a span of the original header or text
// the writer makes, and may be a part of a line (the new Content-Type is put
// as the original value around its new charset, so that no field, however
// long, is copied).
class header_out {
public:
  virtual void put(std::string_view piece) = 0;

protected:
  ~header_out() = default;
};

// Where a header with a true label stands: a message's own header, or a
// body part's, which gets no MIME-Version field.
enum class label_scope { message, body_part };

// Writes `header` through `out` with its label made true for Shift_JIS
// text, no original byte lost. `label` is label_of() the header's fields; `body_8bit`:
// the body holds a byte of 0x80 or above.
//
// - A Content-Type is written again in its place as "Content-Type:" and the
//   same value with its charset parameter's value replaced by Shift_JIS, or
//   "; charset=Shift_JIS" appended when it has none (a value with no
//   readable type becomes "text/plain; charset=Shift_JIS"); the original
//   field follows directly, byte for byte and folded as it was, its name
//   prefixed with "X-Original-".
// - A Content-Transfer-Encoding of 7bit (or an empty one), or of
//   quoted-printable or base64 over an 8-bit body, becomes
//   "Content-Transfer-Encoding: 8bit" in its place, the original following as
//   X-Original-Content-Transfer-Encoding. With none, the new one goes directly
//   after X-Original-Content-Type. 8bit, binary and any other encoding stay,
//   and so do quoted-printable and base64 over a 7-bit body.
// - With no Content-Type, the header ends with "MIME-Version: 1.0" (when it
//   has none and is a message's), "Content-Type: text/plain; charset=Shift_JIS" and, unless its
//   Content-Transfer-Encoding stays, "Content-Transfer-Encoding: 8bit"; a
//   Content-Transfer-Encoding that changes is renamed in its place to
//   X-Original-Content-Transfer-Encoding.
//
// Every other byte is written as it is.
void write_true_label(std::string_view header, const text_label& label, bool body_8bit, header_out& out,
                      label_scope scope = label_scope::message);
// Writes `header` through `out` with only its Content-Type written again as
// above, charset Shift_JIS, and the original following as
// X-Original-Content-Type: the header of a multipart message that holds raw
// 8-bit text, which readers decode in the top-level Content-Type's charset.
// `label` must have found a Content-Type.
void write_true_charset(std::string_view header, const text_label& label, header_out& out);

}  // namespace cabinet2mbox
