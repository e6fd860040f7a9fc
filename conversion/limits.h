// limits: the bounds of what one conversion pass holds.
#pragma once

#include <cstddef>

namespace cabinet2mbox {

// The program holds a mail header of up to 64 KiB and a message whose
// charset label is undecided up to 1 MiB; tests and the fuzzer pass smaller
// bounds to reach them with small inputs.
struct conversion_limits {
  std::size_t header_hold = std::size_t{1} << 16;
  std::size_t message_hold = std::size_t{1} << 20;
};

}  // namespace cabinet2mbox
