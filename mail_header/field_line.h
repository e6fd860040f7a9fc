// field_line: the one rule for the lines of a mail header, read whole or in pieces, and the names of the fields the program reads.
#pragma once

#include "byte_tools/byte_classes.h"
#include "byte_tools/names.h"
#include "byte_tools/scans.h"

#include <cstddef>
#include <string_view>

namespace cabinet2mbox {

// The longest field name.
inline constexpr std::size_t max_field_name_size = 998;

// How many name bytes b[0, n) starts with, counted to one past the longest name, a byte at a time:
// name_bytes_size() must give the same on every input.
inline std::size_t name_bytes_size_byte_by_byte(const char* b, std::size_t n) {
  const std::size_t limit = n < max_field_name_size + 1 ? n : max_field_name_size + 1;
  std::size_t i = 0;
  while (i < limit && is_name_byte(b[i])) ++i;
  return i;
}

// The same, many bytes a turn (name_byte_run()).
inline std::size_t name_bytes_size(const char* b, std::size_t n) {
  return name_byte_run(b, n < max_field_name_size + 1 ? n : max_field_name_size + 1);
}

// What a header line is, as far as its bytes so far show.
enum class line_form : unsigned char {
  undecided,     // its bytes so far begin a field line, or nothing was read
  field,         // a field line: a name, optional spaces or tabs, then ':'
  continuation,  // a continuation line: it starts with a space or a tab
  other,         // neither: before it the header ended
};

// Tells a line's form from its first bytes, which may come in pieces: the
// name of a field line may end in one piece and its ':' follow in the next.
class field_line_scan {
public:
  // Reads the next piece of the line, until its form is decided; returns
  // the index in it of the ':' that ends a field line's name, or `size`.
  std::size_t read(const char* piece, std::size_t size) {
    std::size_t i = 0;
    switch (step_) {
      case step::line_start:
        if (size == 0) return 0;
        if (is_space_or_tab(piece[0])) {
          step_ = step::continuation;
          return size;
        }
        [[fallthrough]];
      case step::name:
        i = name_bytes_size(piece, size);
        name_size_ += i;
        if (name_size_ > max_field_name_size || (i < size && name_size_ == 0)) {
          step_ = step::other;
          return size;
        }
        if (i == size) {
          step_ = step::name;
          return size;
        }
        step_ = step::space;
        [[fallthrough]];
      case step::space:
        while (i < size && is_space_or_tab(piece[i])) ++i;
        if (i == size) return size;
        step_ = piece[i] == ':' ? step::field : step::other;
        return step_ == step::field ? i : size;
      case step::field:
      case step::continuation:
      case step::other:
        return size;
    }
    return size;
  }

  line_form form() const {
    switch (step_) {
      case step::field:
        return line_form::field;
      case step::continuation:
        return line_form::continuation;
      case step::other:
        return line_form::other;
      case step::line_start:
      case step::name:
      case step::space:
        return line_form::undecided;
    }
    return line_form::undecided;
  }
  // The size of a field line's name.
  std::size_t name_size() const { return name_size_; }

private:
  enum class step : unsigned char { line_start, name, space, field, continuation, other };
  step step_ = step::line_start;
  std::size_t name_size_ = 0;
};

// The fields the program reads: for the From_ line, for the charset label, and those the export block adds.
enum class field_name {
  return_path,
  sender,
  from,
  date,
  received,
  content_type,
  content_transfer_encoding,
  mime_version,
  to,
  cc,
  subject,
  other
};

// Which of them a field's name is, in any case.
[[gnu::always_inline]] inline field_name field_name_of(std::string_view name) {
  switch (name.size()) {
    case 2:
      return is_name(name, "to") ? field_name::to : is_name(name, "cc") ? field_name::cc : field_name::other;
    case 7:
      return is_name(name, "subject") ? field_name::subject : field_name::other;
    case 4:
      return is_name(name, "from") ? field_name::from : is_name(name, "date") ? field_name::date : field_name::other;
    case 6:
      return is_name(name, "sender") ? field_name::sender : field_name::other;
    case 8:
      return is_name(name, "received") ? field_name::received : field_name::other;
    case 11:
      return is_name(name, "return-path") ? field_name::return_path : field_name::other;
    case 12:
      return is_name(name, "content-type")   ? field_name::content_type
             : is_name(name, "mime-version") ? field_name::mime_version
                                             : field_name::other;
    case 25:
      return is_name(name, "content-transfer-encoding") ? field_name::content_transfer_encoding : field_name::other;
    default:
      return field_name::other;
  }
}

}  // namespace cabinet2mbox
