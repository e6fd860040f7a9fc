// address: the address that a Return-Path, Sender or From value gives.
#pragma once

#include <string_view>

namespace cabinet2mbox {

// An address as a field's value gives it. Values are read unfolded: a line
// feed in them (before a continuation line) is passed over.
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

// The address of a Return-Path:, Sender: or From: value, read as mail
// readers read it. Outside quoted strings ("...", '\' quoting the next
// character), which are display names, and outside comments: a '<' opens the
// address, up to the next '>' (of nested brackets, the innermost holds it,
// and a leading "mailto:" is dropped); a ',' ends the first mailbox, whose
// text without comments is the address when it holds no '<'. Shift_JIS
// characters are read whole, so that none of their second bytes is taken
// for '\' or '@'. The address is without surrounding spaces, tabs and CRs,
// and without a source route.
mail_address address_of(std::string_view value, address_room& room);
// The same, read in full for every form: what address_of() must equal on
// every input (it reads the common bare "<address>" at once).
mail_address address_of_in_full(std::string_view value, address_room& room);

// The bytes an address may hold: printable ASCII other than " < > ( ) , ; \.
bool is_address_byte(char c);
// Whether `text` counts as an address: 1 to 254 such bytes, with an '@'
// that is neither the first nor the last.
bool is_address(std::string_view text);

}  // namespace cabinet2mbox
