// The error number (errno value) for a Windows system error code, as the program reports failed writes and console calls.
#pragma once

namespace cabinet2mbox::platform {

// A full disk is ENOSPC, a bad handle EBADF, a closed pipe EPIPE, refused access EACCES, a lack of memory
// ENOMEM, a bad argument EINVAL, anything else EIO.
int system_error_number(unsigned long error);

}  // namespace cabinet2mbox::platform
