// message_hold: holds the start of a message whose charset label is undecided, never past its capacity.
#pragma once

#include "conversion/line_output.h"

#include <cstddef>
#include <memory>
#include <string_view>

namespace cabinet2mbox {

// Decides a held message when the hold cannot take the next bytes.
class hold_owner {
public:
  // The hold has ended with `held` in it, and the bytes that did not fit
  // follow: whatever must precede `held` in the mailbox is written now.
  virtual void hold_full(std::string_view held) = 0;

protected:
  ~hold_owner() = default;
};

// While a message is held, what is written to the hold is kept in it, up to
// its capacity. Bytes that would pass the capacity are never written into
// it: the hold ends first, hands what it holds to its owner, and passes them
// on to the mailbox. Outside a hold, everything passes straight on.
class message_hold final : public line_output {
public:
  // The hold's storage is allocated when a message is first held.
  message_hold(line_output& mailbox, std::size_t capacity)
      : line_output(&nothing_, 0), mailbox_(mailbox), hold_capacity_(capacity) {}

  // From now on what is written is held; `owner` decides the message when it
  // does not fit.
  void begin(hold_owner& owner);
  bool holding() const { return owner_ != nullptr; }
  // Ends the hold and returns what it holds, valid until the next begin().
  std::string_view end();

private:
  void overflow(const char* data, std::size_t size) override;

  line_output& mailbox_;
  std::size_t hold_capacity_;
  std::unique_ptr<char[]> storage_;
  hold_owner* owner_ = nullptr;
  char nothing_ = 0;  // the buffer outside a hold: no room at all
};

}  // namespace cabinet2mbox
