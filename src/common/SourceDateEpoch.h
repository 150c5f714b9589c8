// SOURCE_DATE_EPOCH, the reproducible-builds convention: when it is set, the
// clock reads that time, so that two runs on one input give the same bytes.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string_view>

namespace common {

// The last second of the year 9999: later times have no four-digit year.
constexpr int64_t LatestSourceDate = 253402300799;

// Seconds since 1970-01-01 00:00:00 UTC: decimal digits only, 0 to
// LatestSourceDate; anything else is no time.
inline std::optional<int64_t> ParseSourceDateEpoch(std::string_view text) {
    if (text.empty() || text.size() > 12) return std::nullopt;
    int64_t seconds = 0;
    for (const char c : text) {
        if (c < '0' || c > '9') return std::nullopt;
        seconds = seconds * 10 + (c - '0');
    }
    if (seconds > LatestSourceDate) return std::nullopt;
    return seconds;
}

// The time the environment names; none when SOURCE_DATE_EPOCH is unset or
// not a valid time.
inline std::optional<int64_t> SourceDateEpoch() {
    const char* text = std::getenv("SOURCE_DATE_EPOCH");
    return text ? ParseSourceDateEpoch(text) : std::nullopt;
}

}  // namespace common
