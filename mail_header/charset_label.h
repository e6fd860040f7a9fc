// charset_label: what a header says of its text's charset, and the header rewritten with a correct Shift_JIS label.
#pragma once

#include "byte_tools/byte_classes.h"
#include "mail_header/field_line.h"

#include <cstddef>
#include <string_view>

namespace cabinet2mbox {

// The charset a corrected label declares: the export's own.
inline constexpr std::string_view true_charset = "Shift_JIS";

// A field's place in a header: all its lines, the last CR LF included; `end == 0` means no field.
struct field_place {
  std::size_t begin = 0;
  std::size_t end = 0;
  std::size_t value = 0;  // just after its ':'
  bool found() const { return end != 0; }
  friend bool operator==(const field_place&, const field_place&) = default;
};

enum class transfer_encoding { none, seven_bit, eight_bit, binary, quoted_printable, base64, other };

// Where a header's first Content-Type and Content-Transfer-Encoding lie, and whether it has MIME-Version.
struct label_fields {
  field_place content_type;
  field_place transfer_encoding;
  bool mime_version = false;
  friend bool operator==(const label_fields&, const label_fields&) = default;

  static bool is_label_field(field_name name) {
    return name == field_name::content_type || name == field_name::content_transfer_encoding ||
           name == field_name::mime_version;
  }
  // Where to note a field of this name: only the first of each kind, nowhere for others (MIME-Version is
  // noted at once).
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

// What a header's fields say of its text's charset and encoding.
struct text_label {
  // The label says 7-bit, wrong for Shift_JIS: no Content-Type, or text/* with no charset, us-ascii or iso-2022-*.
  bool seven_bit = true;
  // quoted-printable or base64.
  bool encoded = false;
  transfer_encoding encoding = transfer_encoding::none;
  label_fields fields;  // where its first Content-Type and Content-Transfer-Encoding lie, and MIME-Version
  // Of the first Content-Type: whether its type is readable, and the span a correct label replaces with
  // new_charset: the charset's value (quotes included), a whole RFC 2231 "charset*=" parameter, or, with
  // no charset, the empty span at the value's end.
  bool has_type = false;
  bool has_charset = false;
  std::size_t charset_begin = 0;
  std::size_t charset_end = 0;
  std::string_view new_charset = true_charset;
};

// A multipart/* Content-Type with a boundary of 1 to 70 bytes (RFC 2046's most), its quotes taken off;
// a longer boundary is not followed.
struct multipart_type {
  static constexpr std::size_t max_boundary = 70;
  bool multipart = false;
  bool digest = false;  // multipart/digest: a part without a Content-Type is a message
  char boundary[max_boundary] = {};
  std::size_t boundary_size = 0;
  std::string_view boundary_text() const { return {boundary, boundary_size}; }
};

// A quick look before multipart_of(): whether the type, after the white space and comments that
// multipart_of() passes over, starts with 'm' in any case, as "multipart" does.
bool may_be_multipart(std::string_view header, const field_place& content_type);
// The multipart type and boundary of the Content-Type at `content_type`, if it has them.
multipart_type multipart_of(std::string_view header, const field_place& content_type);

// What the header's label fields say. `header` is its field and continuation lines, each ending with CR LF.
text_label label_of(std::string_view header, const label_fields& fields);
// The same without the shortcut for the common "text/plain; charset=TOKEN": label_of() must give the
// same on every input.
text_label label_of_in_full(std::string_view header, const label_fields& fields);

// The lines a header without a Content-Type gets at its end.
inline constexpr std::string_view mime_version_line = "MIME-Version: 1.0\r\n";
inline constexpr std::string_view true_type_line = "Content-Type: text/plain; charset=Shift_JIS\r\n";
inline constexpr std::string_view true_encoding_line = "Content-Transfer-Encoding: 8bit\r\n";

// Takes a relabelled header in order, in pieces: spans of the original header and new text, often parts
// of lines, so that no field is copied whatever its length.
class header_out {
public:
  virtual void put(std::string_view piece) = 0;

protected:
  ~header_out() = default;
};

// Whose header is relabelled: a body part's gets no MIME-Version field.
enum class label_scope { message, body_part };

// Writes `header` through `out` with a correct Shift_JIS label, as docs/mailbox.md says: each changed field
// in its place, its original after it as an X-Original- field, no byte lost. `label` is label_of() the
// header; `body_8bit`: the body holds a byte of 0x80 or above.
void write_true_label(std::string_view header, const text_label& label, bool body_8bit, header_out& out,
                      label_scope scope = label_scope::message);
// Writes `header` with only its Content-Type's charset made Shift_JIS, the original after it: for a
// multipart message's header that holds 8-bit text. `label` must have found a Content-Type.
void write_true_charset(std::string_view header, const text_label& label, header_out& out);

}  // namespace cabinet2mbox
