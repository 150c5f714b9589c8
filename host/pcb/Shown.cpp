/*
 * Escapes text for the loader's messages. Quoted and Shown both go through Escape, which returns
 * the text unchanged when Plain accepts it. Otherwise Escape walks the text one UTF-8 sequence or
 * stray byte at a time, using SequenceLength to tell them apart. Each sequence, byte or escape
 * counts as one shown character, and output stops with an ellipsis once ShownLength of them are
 * written. FirstCharacter uses the same SequenceLength to cut off the leading character.
 */
#include "Shown.h"

#include <cstdint>
#include <cstdio>

namespace hostpcb {
namespace {

// The length of the UTF-8 sequence at `at`, or 0 when the bytes there are no
// well-formed sequence.
size_t SequenceLength(std::string_view s, size_t at) {
    const auto byte = [&](size_t i) { return static_cast<uint8_t>(s[i]); };
    const uint8_t b = byte(at);
    // The lead byte gives the length: below 0x80 is 1, 110xxxxx is 2, 1110xxxx is 3 and 11110xxx
    // is 4; a continuation byte 10xxxxxx or any higher lead gives 0. For example, 0xE2 >> 4 is
    // 0xE, so its length is 3.
    size_t n = b < 0x80 ? 1 : (b >> 5) == 0x6 ? 2 : (b >> 4) == 0xE ? 3 : (b >> 3) == 0x1E ? 4 : 0;
    // A sequence that the end of the text cuts short counts as malformed, so the caller escapes
    // its lead byte alone.
    if (n == 0 || at + n > s.size()) return 0;
    for (size_t i = 1; i < n; ++i)
        if ((byte(at + i) & 0xC0) != 0x80) return 0;
    return n;
}

// Whether the text shows as it stands: short, printable ASCII, nothing to escape.
bool Plain(std::string_view s, bool quoted) {
    // The size is in bytes, which equals characters only for ASCII, and that is all that can pass
    // the loop below.
    if (s.size() > ShownLength) return false;
    for (char c : s)
        if (c < 0x20 || c > 0x7E || (quoted && (c == '"' || c == '\\'))) return false;
    return true;
}

std::string Escape(std::string_view s, bool quoted) {
    if (Plain(s, quoted)) return std::string(s);
    std::string out;
    size_t shown = 0;
    for (size_t i = 0; i < s.size();) {
        // The test sits at the top of the loop, so the ellipsis appears only when a 41st character
        // actually remains; exactly 40 characters end without it.
        if (shown == ShownLength) {
            out += "\u2026";
            break;
        }
        const uint8_t b = static_cast<uint8_t>(s[i]);
        const size_t n = SequenceLength(s, i);
        char hex[8];
        // A byte that starts no sequence advances by one, so the next byte is judged afresh; a
        // lone continuation byte 0x80 shows as "\x80".
        if (n == 0) {
            std::snprintf(hex, sizeof hex, "\\x%02X", b);
            out += hex;
            i += 1;
        } else if (n == 2 && b == 0xC2 && static_cast<uint8_t>(s[i + 1]) < 0xA0) {
            // C1 control characters: as invisible as those below space.
            std::snprintf(hex, sizeof hex, "\\u%04X", static_cast<unsigned>(static_cast<uint8_t>(s[i + 1])));
            out += hex;
            i += 2;
        } else if (n == 3 && s.substr(i, 2) == "\xE2\x80" && (s[i + 2] == '\xA8' || s[i + 2] == '\xA9')) {
            // The line and paragraph separators break a message's line.
            out += s[i + 2] == '\xA8' ? "\\u2028" : "\\u2029";
            i += 3;
        } else if (n > 1) {
            // Other multibyte characters are copied whole and count as one shown character.
            out.append(s.substr(i, n));
            i += n;
        } else {
            switch (b) {
            case '\b': out += "\\b"; break;
            case '\f': out += "\\f"; break;
            case '\n': out += "\\n"; break;
            case '\r': out += "\\r"; break;
            case '\t': out += "\\t"; break;
            // Without quotes around it the text needs no quote or backslash escaped, so both stay
            // as they are.
            case '"': out += quoted ? "\\\"" : "\""; break;
            case '\\': out += quoted ? "\\\\" : "\\"; break;
            default:
                if (b < 0x20 || b == 0x7F) {
                    std::snprintf(hex, sizeof hex, "\\u%04X", static_cast<unsigned>(b));
                    out += hex;
                } else {
                    out += static_cast<char>(b);
                }
            }
            i += 1;
        }
        // An escape counts once, so a cut text can hold far more than 40 bytes.
        ++shown;
    }
    return out;
}

}  // namespace

std::string Quoted(std::string_view text) { return "\"" + Escape(text, true) + "\""; }

std::string Shown(std::string_view text) { return Escape(text, false); }

std::string_view FirstCharacter(std::string_view text) {
    if (text.empty()) return text;
    const size_t n = SequenceLength(text, 0);
    // A malformed lead byte still yields one byte, so a nonempty text always gives a nonempty
    // result.
    return text.substr(0, n == 0 ? 1 : n);
}

}  // namespace hostpcb
