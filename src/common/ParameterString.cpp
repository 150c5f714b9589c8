/*
 * Parses "Name=Value|Name=Value" text into ordered pairs and rebuilds it. Lookups and updates
 * match names without regard to ASCII case. TParameterBuffer reads its text only up to the
 * terminator or the buffer's end. It changes a parameter by parsing, setting and re-serialising
 * the text in TextAfterSet, and copies the result back only when it fits together with its
 * terminator.
 */
#include "common/ParameterString.h"

#include <cstring>

#include "common/Strings.h"

namespace common {

TParameterString::TParameterString(std::string_view text) {
    size_t start = 0;
    // The test uses <= so that the segment after the last '|' is also visited. For "A=1|" (size
    // 4), the segments are "A=1" and then an empty one, which is skipped; start then reaches 5 and
    // the loop ends.
    while (start <= text.size()) {
        size_t end = text.find('|', start);
        if (end == std::string_view::npos) end = text.size();
        const std::string_view pair = text.substr(start, end - start);
        const size_t equals = pair.find('=');
        if (equals != std::string_view::npos) {
            std::string name = Trim(pair.substr(0, equals));
            if (!name.empty()) Pairs.emplace_back(std::move(name), Trim(pair.substr(equals + 1)));
        }
        start = end + 1;
    }
}

std::string TParameterString::Get(std::string_view name) const {
    for (const auto& [key, value] : Pairs)
        if (SameText(key, name)) return value;
    return {};
}

void TParameterString::Set(std::string_view name, std::string_view value) {
    for (auto& [key, current] : Pairs)
        if (SameText(key, name)) {
            current = Trim(value);
            return;
        }
    Pairs.emplace_back(Trim(name), Trim(value));
}

std::string TParameterString::Text() const {
    std::string result;
    for (const auto& [key, value] : Pairs) {
        if (!result.empty()) result += '|';
        // The space for an empty value is trimmed away again when the text is parsed, so "A= "
        // reads back as A with an empty value.
        result += key + '=' + (value.empty() ? std::string(" ") : value);
    }
    return result;
}

std::string TParameterBuffer::Text() const {
    if (Size == 0) return {};
    // The search for a terminator stops at Size, so a buffer without one is taken whole and never
    // read past its end.
    const void* end = std::memchr(Buffer, '\0', static_cast<size_t>(Size));
    const size_t length = end ? static_cast<size_t>(static_cast<const char*>(end) - Buffer) : static_cast<size_t>(Size);
    return std::string(Buffer, length);
}

namespace {
std::string TextAfterSet(const std::string& text, std::string_view name, std::string_view value) {
    TParameterString parameters(text);
    parameters.Set(name, value);
    return parameters.Text();
}
}  // namespace

bool TParameterBuffer::Set(std::string_view name, std::string_view value) {
    const std::string text = TextAfterSet(Text(), name, value);
    // The terminator needs a byte too: with Size 8, text of at most 7 characters is written.
    if (text.size() >= static_cast<size_t>(Size)) return false;
    std::memcpy(Buffer, text.c_str(), text.size() + 1);
    return true;
}

// Applies the same length test as Set to the same rebuilt text, so it predicts Set's result
// exactly.
bool TParameterBuffer::CanSet(std::string_view name, std::string_view value) const {
    return TextAfterSet(Text(), name, value).size() < static_cast<size_t>(Size);
}

}  // namespace common
