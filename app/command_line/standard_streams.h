// The program's standard descriptors 0, 1 and 2, and writes to standard
// output and standard error that say when they fail.
#ifndef ZELVORA_APP_COMMAND_LINE_STANDARD_STREAMS_H_
#define ZELVORA_APP_COMMAND_LINE_STANDARD_STREAMS_H_

#include <cstdio>
#include <string_view>

namespace zelvora {

// Puts a stand-in on each of the descriptors 0, 1 and 2 that is closed, so
// that nothing opened later (the toolkit's event descriptor, a socket)
// takes its number and receives what was meant for the closed stream. The
// stand-in refuses every read and write with EBADF, as the closed
// descriptor did. Call it first in main, before anything opens a
// descriptor. False when a stand-in could not be opened.
bool occupy_closed_standard_descriptors();

// Hands every byte of `text` to `stream`; they may still sit in its
// buffer. Returns 0, or the errno of the write that failed.
int put_text(std::FILE* stream, std::string_view text);

// Writes out what `stream` holds in its buffer. Returns 0, or the errno of
// the write that failed; a stream that failed before fails again here.
int flush_text(std::FILE* stream);

// put_text and then flush_text: 0 once every byte of `text` has reached
// the descriptor, else the errno of the first failure.
int write_text(std::FILE* stream, std::string_view text);

}  // namespace zelvora

#endif  // ZELVORA_APP_COMMAND_LINE_STANDARD_STREAMS_H_
