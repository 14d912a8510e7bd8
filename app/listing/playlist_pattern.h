// The one definition of the expression that picks the track entries out of
// the service's playlist page. The parse command, its tests, the engine's
// tests and the benchmarks all take it from here; bench/python_extract.py
// reads it out of this file. It is ASCII, so its UTF-16 form is each
// character widened (playlist_pattern_utf16).
#ifndef ZELVORA_APP_LISTING_PLAYLIST_PATTERN_H_
#define ZELVORA_APP_LISTING_PLAYLIST_PATTERN_H_

#include <string>
#include <string_view>

namespace zelvora {

// Picks one track entry out of the playlist mark-up: group 1 is the entry's
// value attribute (the text that is listed), group 2 its title cell.
inline constexpr std::string_view PLAYLIST_PATTERN =
    R"pattern(value="(.*?)"\s+name[\s\S]*?column3 nowrap">\s+(.*?)\s+</div>)pattern";

// PLAYLIST_PATTERN as UTF-16 code units, the form the expression engine runs.
inline std::u16string playlist_pattern_utf16() {
  return std::u16string(PLAYLIST_PATTERN.begin(), PLAYLIST_PATTERN.end());
}

}  // namespace zelvora

#endif  // ZELVORA_APP_LISTING_PLAYLIST_PATTERN_H_
