// line_output: expanding line feeds run by run.
#include "conversion/line_output.h"

namespace cabinet2mbox {

void line_output::write_text(std::string_view text) {
  const char* data = text.data();
  const char* const end = data + text.size();
  while (data < end) {
    const auto* lf = static_cast<const char*>(std::memchr(data, '\n', static_cast<std::size_t>(end - data)));
    if (lf == nullptr) {
      // The tail after the last line feed gets no CR LF, so a later call can continue the same
      // line.
      put(data, static_cast<std::size_t>(end - data));
      return;
    }
    // For "a\n\nb" the second turn puts 0 bytes here, so the blank line becomes a bare CR LF.
    put(data, static_cast<std::size_t>(lf - data));
    put("\r\n", 2);
    data = lf + 1;
  }
}

}  // namespace cabinet2mbox
