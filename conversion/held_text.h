// held_text: a message or body part held in memory while its charset label is undecided, and the one way it is decided and written.
#pragma once

#include "conversion/line.h"
#include "conversion/line_index.h"
#include "conversion/line_output.h"
#include "conversion/quoting_writer.h"

#include <cstddef>
#include <memory>
#include <string_view>

namespace cabinet2mbox {

// What goes before a held text in the mailbox: its header, with its label
// made true or not (for a message, its From_ line first and the fields added
// from the export's block after it).
class text_start {
public:
  // `text_8bit`: the text has a byte of 0x80 or above.
  virtual void write_start(bool text_8bit) = 0;

protected:
  ~text_start() = default;
};

// While a text is held, everything written through the writer is kept here,
// up to `capacity` bytes, which are allocated when a text is first held. The
// first byte of 0x80 or above decides the label true; the text's end, or
// bytes that would pass the capacity, leave it as it is. Either way the
// text's start is written, then what was held, and the writer goes back to
// the mailbox; bytes that did not fit follow. One text is held at a time:
// the message's, or one of its body parts'.
class held_text final : private line_output {
public:
  held_text(quoting_writer& writer, line_output& mailbox, std::size_t capacity)
      : line_output(&nothing_, 0), writer_(writer), mailbox_(mailbox), hold_capacity_(capacity) {}

  // Holds what is written from now on; `start` is written before it.
  void begin(text_start& start);
  bool holding() const { return start_ != nullptr; }

  // Writes a line or piece, or the first `size` bytes of `run` (whole lines
  // that the mailbox takes as read), deciding a held text at its first byte
  // of 0x80 or above: the bytes before it are held first, so that how the
  // lines were read changes nothing.
  void write_line(const line& l);
  void write_run(const indexed_view& run, std::size_t size);

  // The held text has ended: it keeps its label.
  void end() {
    if (holding()) decide(false);
  }
  // After a failed read: what is held is not written.
  void abandon();

private:
  void decide(bool text_8bit);
  void overflow(const char* data, std::size_t size) override;

  quoting_writer& writer_;
  line_output& mailbox_;
  std::size_t hold_capacity_;
  std::unique_ptr<char[]> storage_;
  text_start* start_ = nullptr;  // the held text's, while one is held
  char nothing_ = 0;             // the buffer outside a hold: no room at all
};

}  // namespace cabinet2mbox
