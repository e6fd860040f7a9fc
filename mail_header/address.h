// address: the address that a Return-Path, Sender or From value gives.
#pragma once

#include <string_view>

namespace cabinet2mbox {

// An address as a field's value gives it. Values are read unfolded: a line
// feed in them (before a continuation line) is passed over.
enum class address_kind { none, empty, valid };
struct mail_address {
  address_kind kind;
  std::string_view text;  // the address when valid: in the value, or in the caller's room
};
// Room for an address that has to be gathered byte by byte.
using address_room = char[254];
// The address of a Return-Path:, Sender: or From: value: between the first
// '<' and the next '>' when there is a '<', else the value without comments
// up to its first ','; without surrounding spaces, tabs and CRs, and without
// a source route. It counts (valid) only with 1 to 254 printable ASCII bytes
// other than " < > ( ) , ; \ and an '@' that is neither the first nor the last.
mail_address address_of(std::string_view value, address_room& room);

}  // namespace cabinet2mbox
