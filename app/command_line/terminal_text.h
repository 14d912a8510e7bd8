// Text the user gave the command line (an identifier, a segment, an
// option's name), as a message on standard error shows it. A terminal
// acts on some characters instead of showing them: a line break or
// separator ends the message's line, a bidirectional override or isolate
// reorders what follows, a zero-width or other invisible character hides
// what the input holds, an escape starts a terminal command. Such a
// character is named by its code point, so that the message stays one
// line, in order, and shows what the input does.
#ifndef ZELVORA_APP_COMMAND_LINE_TERMINAL_TEXT_H_
#define ZELVORA_APP_COMMAND_LINE_TERMINAL_TEXT_H_

#include <QString>
#include <string>
#include <string_view>

namespace zelvora {

// decode_argument (command_line_arguments.h) keeps a byte that starts no
// character in the locale's encoding as the lone surrogate U+DC00 + byte.
inline constexpr char16_t kEscapedByte = 0xDC00;

// True for a character that decode_argument made of such a byte.
bool is_escaped_byte(char32_t character);

// "U+XXXX" (four hex digits or more, upper case) for `character`.
std::string code_point(char32_t character);

// `text` in the bytes of `encoding` (as iconv names it, the locale's), each
// character as itself when it prints as itself there and named otherwise:
// a byte that decode_argument kept as "<0xXX>", any other character as
// "<U+XXXX>". A character prints as itself when `encoding` can write it
// and it is a letter, digit, punctuation or symbol that is not one of
// Unicode's default-ignorable characters (the Hangul fillers), or the
// space U+0020, or a combining mark (not a variation selector or other
// default-ignorable one) right behind a character that printed. So are
// named: the controls (C0, C1, DEL), format characters (bidirectional
// embeddings, overrides, isolates and marks, zero-width characters, the
// byte order mark, the soft hyphen), line and paragraph separators, every
// space but U+0020, surrogates, private-use and unassigned characters, and
// a mark with nothing to print on. Without a converter for `encoding` only
// ASCII prints as itself.
std::string terminal_text(const QString& text, std::string_view encoding);

}  // namespace zelvora

#endif  // ZELVORA_APP_COMMAND_LINE_TERMINAL_TEXT_H_
