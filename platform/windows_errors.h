// The error number of a failed write on Windows, from the C runtime's errno and the system's own error code.
#pragma once

namespace cabinet2mbox::platform {

// A full disk (ERROR_DISK_FULL, ERROR_HANDLE_DISK_FULL) is ENOSPC, whatever
// errno the C runtime set (Wine's sets EINVAL); any other failure keeps the
// C runtime's errno.
int write_error_number(int runtime_error, unsigned long system_error);

}  // namespace cabinet2mbox::platform
