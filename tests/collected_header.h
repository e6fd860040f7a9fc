// collected_header: a header writer for tests that keeps what it is given, and checks that no piece is empty.
#pragma once

#include "mail_header/charset_label.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

namespace cabinet2mbox::testing {

class collected_header final : public header_out {
public:
  void put(std::string_view piece) override {
    EXPECT_FALSE(piece.empty());
    text += piece;
  }
  std::string text;
};

}  // namespace cabinet2mbox::testing
