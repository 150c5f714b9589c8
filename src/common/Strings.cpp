/*
 * ASCII-only text helpers: case folding and comparison, trimming, showing or replacing control
 * bytes, escaping for the output file, and shortening names. Bytes above 0x7F are never
 * case-folded or treated as blanks. Shortened names end in a one-byte rotate-and-xor check value
 * written as two hex digits.
 */
#include "common/Strings.h"

#include <cstdint>
#include <cstdio>

namespace common {

std::string ShortStr(std::string_view text) {
    return std::string(text.substr(0, MaxShortString));
}

// Only 'a' to 'z' change, so bytes above 0x7F (UTF-8 or Latin-1 letters) must match exactly.
static char AsciiUpper(char c) {
    return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}

bool SameText(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (AsciiUpper(a[i]) != AsciiUpper(b[i])) return false;
    return true;
}

std::string UpperCase(std::string_view text) {
    std::string result(text);
    for (char& c : result) c = AsciiUpper(c);
    return result;
}

std::string Trim(std::string_view text) {
    // Every byte up to and including space counts as blank, so tab, CR and LF are trimmed; DEL is
    // not.
    auto blank = [](char c) { return static_cast<unsigned char>(c) <= ' '; };
    size_t first = 0;
    size_t last = text.size();
    while (first < last && blank(text[first])) ++first;
    while (last > first && blank(text[last - 1])) --last;
    return std::string(text.substr(first, last - first));
}

static bool IsControl(char c) {
    const auto code = static_cast<unsigned char>(c);
    return code < 0x20 || code == 0x7F;
}

std::string PrintableText(std::string_view text) {
    std::string shown;
    for (size_t i = 0; i < text.size(); ++i) {
        const auto code = static_cast<unsigned char>(text[i]);
        char hex[12];
        const bool separator =
            text.substr(i, 2) == "\xE2\x80" && i + 2 < text.size() && (text[i + 2] == '\xA8' || text[i + 2] == '\xA9');
        if (separator) {
            std::snprintf(hex, sizeof hex, "[U+20%02X]", text[i + 2] == '\xA8' ? 0x28 : 0x29);
            shown += hex;
            // Skips the two continuation bytes already shown in "[U+2028]" or "[U+2029]".
            i += 2;
        } else if (IsControl(text[i])) {
            // DEL is shown as well: the byte 0x7F becomes "[0x7F]".
            std::snprintf(hex, sizeof hex, "[0x%02X]", code);
            shown += hex;
        } else {
            shown += text[i];
        }
    }
    return shown;
}

bool HasControlCharacters(std::string_view text) {
    for (char c : text)
        if (IsControl(c)) return true;
    return false;
}

std::string VisibleText(std::string_view text) {
    std::string result(text);
    for (char& c : result)
        if (IsControl(c)) c = ControlReplacement;
    return result;
}

std::string EscapeText(std::string_view text) {
    std::string result;
    result.reserve(text.size());
    for (char c : text) {
        // Quote and backslash are not control bytes, so escaping them never clashes with the
        // replacement.
        if (c == '"' || c == '\\') result += '\\';
        result += IsControl(c) ? ControlReplacement : c;
    }
    return result;
}

// Starts from the length mod 256, then for each byte rotates left by one bit and xors the byte in.
// For "A": 1 rotates to 2, and 2 ^ 0x41 gives 0x43.
static uint8_t CheckValue(std::string_view name) {
    auto value = static_cast<uint8_t>(name.size() % 256);
    for (char c : name) {
        value = static_cast<uint8_t>((value << 1) | (value >> 7));
        value ^= static_cast<uint8_t>(c);
    }
    return value;
}

static std::string Shorten(std::string_view name, size_t limit, std::string_view replaced) {
    std::string copy(name);
    for (char& c : copy)
        if (IsControl(c) || replaced.find(c) != std::string_view::npos) c = '_';
    if (name.size() <= limit) return copy;
    char hex[3];
    std::snprintf(hex, sizeof hex, "%02X", CheckValue(name));
    // With limit 8 and a 10-character name, the first 6 replaced characters are kept and the two
    // hex digits are appended, giving 8 characters.
    return copy.substr(0, limit >= 2 ? limit - 2 : 0) + hex;
}

std::string ShortName(std::string_view name, size_t limit) {
    return Shorten(name, limit, " /:\\");
}

std::string ShortPatternName(std::string_view name, size_t limit) {
    return Shorten(name, limit, "\\");
}

}  // namespace common
