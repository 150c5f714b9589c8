// Text helpers shared by every part of the plug-in.
#pragma once

#include <string>
#include <string_view>

namespace common {

// Texts held as length-prefixed strings keep at most this many characters.
constexpr size_t MaxShortString = 255;

// The first 255 characters of the text.
std::string ShortStr(std::string_view text);

// ASCII case-insensitive comparison.
bool SameText(std::string_view a, std::string_view b);
std::string UpperCase(std::string_view text);

// Blanks (space and control characters) removed from both ends.
std::string Trim(std::string_view text);

// The text as a message can show it: control characters as [0xNN], the
// line and paragraph separators (U+2028, U+2029) as [U+2028] and [U+2029].
std::string PrintableText(std::string_view text);

// The output file holds no control character (below space, and DEL): each
// one in a written name or text becomes this visible character.
constexpr char ControlReplacement = '_';

bool HasControlCharacters(std::string_view text);

// The text with each control character replaced by ControlReplacement.
std::string VisibleText(std::string_view text);

// A quoted value of the output file: control characters replaced
// (VisibleText) and a backslash before every double quote and backslash.
// Nothing is cut: host texts hold at most 255 characters, and the names made
// unique are unique as written, since escaping keeps distinct texts distinct.
std::string EscapeText(std::string_view text);

// A name shortened to `limit` characters for the output file: spaces, '/',
// ':', '\' and control characters become '_'; a longer name keeps its first
// limit - 2 characters and ends in a two-digit check value of the original
// name.
std::string ShortName(std::string_view name, size_t limit);

// As ShortName, but only backslashes and control characters are replaced.
std::string ShortPatternName(std::string_view name, size_t limit);

}  // namespace common
