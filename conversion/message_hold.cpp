// message_hold: beginning and ending a hold, and the decision taken before the hold would pass its capacity.
#include "conversion/message_hold.h"

namespace cabinet2mbox {

void message_hold::begin(hold_owner& owner) {
  if (!storage_) storage_.reset(new char[hold_capacity_]);
  buffer_ = storage_.get();
  capacity_ = hold_capacity_;
  used_ = 0;
  owner_ = &owner;
}

std::string_view message_hold::end() {
  const std::string_view held(buffer_, used_);
  buffer_ = &nothing_;
  capacity_ = used_ = 0;
  owner_ = nullptr;
  return held;
}

void message_hold::overflow(const char* data, std::size_t size) {
  if (owner_ != nullptr) {
    hold_owner& owner = *owner_;
    owner.hold_full(end());
  }
  mailbox_.write_raw({data, size});
}

}  // namespace cabinet2mbox
