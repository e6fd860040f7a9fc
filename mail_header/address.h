// address: the address that a Return-Path, Sender or From value gives.
#pragma once

#include <string_view>

namespace cabinet2mbox {

enum class address_kind {
  none,   // no address that counts
  empty,  // nothing, or a name of the mail system itself: "<>", "<MAILER-DAEMON>"
  valid,
};
struct mail_address {
  address_kind kind;
  std::string_view text;  // the address when valid: in the value, or in the caller's room
  bool bracketed;         // it was read between '<' and '>'
};
// Room for an address that has to be gathered byte by byte.
using address_room = char[254];

// The address of a Return-Path:, Sender: or From: value, folds included, read as mail readers read it
// (docs/mailbox.md): quoted display names and comments passed over, the innermost <...>, else the first
// mailbox; without the white space around it, a leading "mailto:" or a source route.
mail_address address_of(std::string_view value, address_room& room);
// The same without the shortcut for a bare "<address>": address_of() must give the same on every input.
mail_address address_of_in_full(std::string_view value, address_room& room);

// The bytes an address may hold: printable ASCII other than " < > ( ) , ; \.
bool is_address_byte(char c);
// 3 to 254 address bytes, with an '@' that is neither the first nor the last.
bool is_address(std::string_view text);

}  // namespace cabinet2mbox
