// header_lines: a header's pieces, as the label's writer gives them, written through the quoting writer.
#pragma once

#include "conversion/quoting_writer.h"
#include "mail_header/charset_label.h"

#include <string_view>

namespace cabinet2mbox {

// Where a held line is quoted, each line is checked as it starts.
class header_lines final : public header_out {
public:
  header_lines(quoting_writer& writer, bool needs_quoting) : writer_(writer), needs_quoting_(needs_quoting) {}
  void put(std::string_view piece) override {
    if (piece.empty()) return;
    if (needs_quoting_) {
      writer_.write_lines(piece);
    } else {
      writer_.write_unquoted(piece);
    }
  }

private:
  quoting_writer& writer_;
  bool needs_quoting_;
};

}  // namespace cabinet2mbox
