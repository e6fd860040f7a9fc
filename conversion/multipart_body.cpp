// multipart_body: the delimiter lines, the part headers held and released, and the decision on a held part's label.
#include "conversion/multipart_body.h"

#include "byte_tools/byte_classes.h"
#include "conversion/header_lines.h"
#include "conversion/line_index.h"

#include <cstring>

namespace cabinet2mbox {

bool multipart_body::follow(std::string_view header, const label_fields& fields, bool header_8bit) {
  const multipart_type type = multipart_of(header, fields.content_type);
  if (!type.multipart) return false;
  depth_ = 0;
  state_ = part_state::content;
  open(type);
  message_label_ = label_of(header, fields);
  add_charset_ = !message_label_.has_charset && header_8bit;
  return true;
}

void multipart_body::write_message_header(std::string_view header, header_out& out) {
  if (add_charset_) {
    write_true_charset(header, message_label_, out);
  } else {
    out.put(header);
  }
}

void multipart_body::open(const multipart_type& type) {
  std::memcpy(boundaries_[depth_], type.boundary, type.boundary_size);
  boundary_sizes_[depth_] = type.boundary_size;
  digest_[depth_] = type.digest;
  ++depth_;
}

multipart_body::delimiter multipart_body::delimiter_of(const line& l) const {
  // A delimiter line is whole and fits in one piece.
  if (l.continues || !l.ends_line || l.size < 3 || l.text[0] != '-' || l.text[1] != '-') return {};
  // The innermost multipart first: a line that delimits an outer one ends the inner ones.
  for (int level = depth_ - 1; level >= 0; --level) {
    const std::size_t size = boundary_sizes_[level];
    if (l.size < 2 + size || std::memcmp(l.text + 2, boundaries_[level], size) != 0) continue;
    std::size_t i = 2 + size;
    const bool last = l.size - i >= 2 && l.text[i] == '-' && l.text[i + 1] == '-';
    if (last) i += 2;
    while (i < l.size && is_space_or_tab(l.text[i])) ++i;
    if (i == l.size) return {level, last};
  }
  return {};
}

bool multipart_body::take_line(const line& l) {
  const delimiter found = delimiter_of(l);
  if (state_ == part_state::header) {
    if (found.level < 0) {
      const header_hold::verdict verdict = part_hold_.take(l);
      if (verdict == header_hold::verdict::held) return true;
      release_part_header(verdict == header_hold::verdict::too_long);
      return false;
    }
    release_part_header(false);
  }
  if (found.level < 0) return false;
  // The part before the delimiter line ends, and every multipart inside it.
  held_.end();
  depth_ = found.level + (found.last ? 0 : 1);
  state_ = found.last ? part_state::content : part_state::header;
  return false;
}

void multipart_body::release_part_header(bool as_it_is) {
  const std::string_view header = part_hold_.whole_lines();
  const std::string_view open_line = part_hold_.open_line();
  state_ = part_state::content;
  // A header cut by its hold's bound may have its label fields past it: it stays.
  bool hold_part = false;
  if (!as_it_is) {
    const label_fields& fields = part_hold_.label_fields_held();
    const bool in_digest = digest_[depth_ - 1];
    const multipart_type type =
        may_be_multipart(header, fields.content_type) ? multipart_of(header, fields.content_type) : multipart_type{};
    if (type.multipart) {
      if (depth_ < max_depth) open(type);
    } else {
      label_ = label_of(header, fields);
      // In a digest, a part without a type is a message: it stays.
      hold_part = label_.seven_bit && !(in_digest && !label_.has_type);
    }
  }
  if (hold_part) {
    held_.begin(*this);
  } else {
    write_part_header(false);
  }
  // The start of a line still undecided, which the piece that follows
  // continues: name bytes and blanks only, no 8-bit byte to decide a hold.
  if (!open_line.empty()) writer_.write_line(first_piece(open_line.data(), open_line.size()));
  if (!hold_part) part_hold_.clear();
}

void multipart_body::write_part_header(bool correct_label) {
  header_lines out(writer_, part_hold_.needs_quoting());
  if (correct_label) {
    write_true_label(part_hold_.whole_lines(), label_, true, out, label_scope::body_part);
  } else {
    out.put(part_hold_.whole_lines());
  }
}

void multipart_body::end() {
  if (state_ == part_state::header) release_part_header(true);
  held_.end();
  depth_ = 0;
  state_ = part_state::content;
}

void multipart_body::abandon() {
  part_hold_.clear();
  depth_ = 0;
  state_ = part_state::content;
}

}  // namespace cabinet2mbox
