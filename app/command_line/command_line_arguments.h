// The command line's arguments as the user meant them: read in the
// encoding of the user's locale, and checked, before anything is sent,
// that a value can go into the playlist address as it stands.
#ifndef ZELVORA_APP_COMMAND_LINE_COMMAND_LINE_ARGUMENTS_H_
#define ZELVORA_APP_COMMAND_LINE_COMMAND_LINE_ARGUMENTS_H_

#include <QString>
#include <QStringList>
#include <string>
#include <string_view>

namespace zelvora {

// The encoding in which the user's locale (LC_ALL, LC_CTYPE, LANG) writes
// the arguments, as iconv names it. The C and POSIX locales, whose
// encoding is ASCII, are read as UTF-8, as the toolkit reads them. Sets the
// C library's character type from the environment, so call it before the
// toolkit starts and changes it.
std::string argument_encoding();

// `argument` decoded from `encoding`. Each byte that starts no valid
// character there becomes the lone surrogate U+DC00 + byte, so that
// argument_problem can name it; without a converter for `encoding`, so
// does every byte above 0x7F.
QString decode_argument(std::string_view argument, const std::string& encoding);

// argv[0] to argv[argc - 1], each decoded as decode_argument says.
QStringList decode_arguments(int argc, char** argv,
                             const std::string& encoding);

// Why `value`, given with the option `option` ("--list"), cannot go into
// the playlist address: one line that names the option and the first
// character that stops it, which is a byte not valid in `encoding`, a
// character the code page GBK lacks, or a character the request layer
// refuses in an address (platform/http/url.h). The character is named by
// its code point, and quoted as well only where it prints as itself
// (terminal_text.h); the line is in `encoding`. Empty when it can go.
std::string argument_problem(std::string_view option, const QString& value,
                             std::string_view encoding);

// Why the playlist address made of `identifier` (the value of --list), "/"
// and `segment` (of --segment) would not reach the service as they give
// it, though every character can go (argument_problem): one line naming
// the option and what the request layer (platform/http/url.h) would do
// instead. A "#" starts the fragment, which is never sent; a path segment
// "." or ".." in front of any "?" is resolved away; a space at the end of
// the address is dropped. Empty when the address goes as given.
std::string address_problem(const QString& identifier, const QString& segment);

}  // namespace zelvora

#endif  // ZELVORA_APP_COMMAND_LINE_COMMAND_LINE_ARGUMENTS_H_
