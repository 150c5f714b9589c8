// How text taken from a board description appears in the loader's messages.
// A message must stay one readable line whose fault is always in view: control
// characters are escaped visibly, as JSON writes them, and a long text is cut
// after a few dozen characters with "…".
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace hostpcb {

// The longest text, in characters, that a message shows whole.
constexpr size_t ShownLength = 40;

// The text between double quotes, escaped as a JSON string ("\"", "\\",
// "\n", "\u001b", ...) and cut; bytes that are no UTF-8 show as "\xNN".
std::string Quoted(std::string_view text);

// The text without quotes (a key in a JSON path, a value the JSON writer
// made): control characters escaped, cut.
std::string Shown(std::string_view text);

// The bytes of the character that starts `text` (one byte for a byte that
// starts no UTF-8 sequence; none for an empty text).
std::string_view FirstCharacter(std::string_view text);

}  // namespace hostpcb
