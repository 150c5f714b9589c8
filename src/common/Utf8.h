// Strict UTF-8, as Unicode's table of well-formed byte sequences has it: no
// overlong form, no surrogate, nothing above U+10FFFF.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace common {

// The length of the well-formed sequence that starts at `at` (1 for an ASCII
// byte), or 0 when the bytes there are none.
inline size_t Utf8SequenceLength(std::string_view text, size_t at) {
    const auto c = static_cast<unsigned char>(text[at]);
    if (c < 0x80) return 1;
    size_t length = 0;
    unsigned low = 0x80, high = 0xBF;
    if (c >= 0xC2 && c <= 0xDF) {
        length = 2;
    } else if (c >= 0xE0 && c <= 0xEF) {
        length = 3;
        if (c == 0xE0) low = 0xA0;
        if (c == 0xED) high = 0x9F;
    } else if (c >= 0xF0 && c <= 0xF4) {
        length = 4;
        if (c == 0xF0) low = 0x90;
        if (c == 0xF4) high = 0x8F;
    } else {
        return 0;
    }
    if (text.size() - at < length) return 0;
    for (size_t k = 1; k < length; ++k) {
        const auto b = static_cast<unsigned char>(text[at + k]);
        if (b < (k == 1 ? low : 0x80) || b > (k == 1 ? high : 0xBF)) return 0;
    }
    return length;
}

inline bool IsWellFormedUtf8(std::string_view text) {
    for (size_t i = 0; i < text.size();) {
        const size_t length = Utf8SequenceLength(text, i);
        if (length == 0) return false;
        i += length;
    }
    return true;
}

// The character at `at` of a text whose bytes beyond ASCII may be Latin-1,
// appended to `out` as UTF-8: a well-formed sequence as it stands, any other
// byte as the Latin-1 character it is. The bytes it took.
inline size_t AppendUtf8OrLatin1(std::string& out, std::string_view text, size_t at) {
    if (const size_t length = Utf8SequenceLength(text, at); length != 0) {
        out.append(text.substr(at, length));
        return length;
    }
    const auto c = static_cast<unsigned char>(text[at]);
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
    return 1;
}

}  // namespace common
