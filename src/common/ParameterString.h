// The host's parameter strings: "Name=Value|Name=Value".
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace common {

class TParameterString {
public:
    // Names end at the first '='; names and values are trimmed; a pair
    // without '=' or with an empty name is left out.
    explicit TParameterString(std::string_view text);

    // The value of the first pair of that name (case ignored); empty when
    // there is none.
    std::string Get(std::string_view name) const;

    // Replaces the value of the pair of that name, or appends a new pair.
    void Set(std::string_view name, std::string_view value);

    // The pairs in their order, "|" between them; an empty value is written
    // as a single space.
    std::string Text() const;

private:
    std::vector<std::pair<std::string, std::string>> Pairs;
};

// A parameter string in a caller's buffer of `size` characters, terminator
// included. Nothing is ever read or written past the buffer's end: the text
// ends at the terminator or at the end of the buffer, whichever comes first.
class TParameterBuffer {
public:
    TParameterBuffer(char* buffer, int32_t size) : Buffer(buffer), Size(buffer && size > 0 ? size : 0) {}

    std::string Text() const;

    // Sets one parameter (TParameterString::Set) and writes the whole string
    // back, terminated. When the new string does not fit, the buffer keeps
    // its old content and the result is false: a string cut to fit would
    // hand the caller pairs it never had, or lose the one it asked for.
    bool Set(std::string_view name, std::string_view value);
    // Whether Set(name, value) would fit, leaving the buffer as it is.
    bool CanSet(std::string_view name, std::string_view value) const;

private:
    char* Buffer;
    int32_t Size;
};

}  // namespace common
