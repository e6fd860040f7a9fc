// error_text: the same words for the common errors on every platform.
#include "front_end/console_texts.h"

#include <cerrno>
#include <cstring>

namespace cabinet2mbox {

std::string_view error_text(int error) {
  switch (error) {
    case ENOENT: return "No such file or directory";
    case EACCES: return "Permission denied";
    case EBADF: return "Bad file descriptor";
    case EMFILE: return "Too many open files";
    case ENOSPC: return "No space left on device";
    case ENOMEM: return "Not enough space";
    case EINVAL: return "Invalid argument";
    default: return std::strerror(error);
  }
}

}  // namespace cabinet2mbox
