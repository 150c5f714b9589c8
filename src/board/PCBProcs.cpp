#include "board/PCBProcs.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <limits>

#include "board/Pcbclass.h"
#include "common/NumberFormat.h"
#include "common/Strings.h"

namespace pcb {
namespace {

using pcbapi::TCoord;

// Rounds the fraction of `value` to the given power of ten. The product is
// formed with at least a 64-bit significand, so that a fraction whose binary
// value lies just above a half rounds up as its exact value says.
double RoundFraction(double value, long double factor) {
    const double integerPart = std::trunc(value);
    const long double scaled = static_cast<long double>(value - integerPart) * factor;
    return static_cast<double>(std::nearbyint(scaled)) / static_cast<double>(factor) + integerPart;
}

// Room for the fixed-point text of any finite double: up to 309 integer
// digits, a carry, a sign, the separator and a handful of decimals.
constexpr size_t FixedCapacity = 340;

// Adds one unit in the last place to decimal digits whose first one is a
// '0' kept free for the carry.
void IncrementDigits(char* first, char* last) {
    while (last != first) {
        --last;
        if (*last != '9') {
            ++*last;
            return;
        }
        *last = '0';
    }
}

// Fixed-point text with exactly `decimals` digits after the separator, written
// to `out` (FixedCapacity bytes); returns its length. The value is first
// expanded to 18 significant decimal digits; the digit after the last kept one
// decides, a 5 or more rounding away from zero. A value below zero gets a
// leading "-"; negative zero does not. The text is cut to a short string's
// length.
size_t WriteFixedFrom18Digits(double value, int decimals, char separator, char* out) {
    if (!std::isfinite(value)) value = 0;
    char expansion[40];
    const auto result = std::to_chars(expansion, expansion + sizeof expansion, std::fabs(value),
                                      std::chars_format::scientific, 17);
    // expansion: d.ddddddddddddddddde<sign><exponent>
    const char* const e = std::find(expansion, result.ptr, 'e');
    char significant[18];
    significant[0] = expansion[0];
    const int count = static_cast<int>(std::copy(static_cast<const char*>(expansion) + 2, e, significant + 1) - significant);
    int exponent = 0;
    std::from_chars(e + 2, result.ptr, exponent);
    if (e[1] == '-') exponent = -exponent;
    auto digitAt = [&](int i) { return i >= 0 && i < count ? significant[i] : '0'; };

    // digits: a free place for the carry, zeros up to one integer digit, then
    // the digits down to the last decimal.
    const int kept = exponent + 1 + decimals;
    const int keptCount = std::max(kept, 0);
    const int padding = std::max(decimals + 1 - keptCount, 0);
    char digits[FixedCapacity];
    char* end = std::fill_n(digits, 1 + padding, '0');
    for (int i = 0; i < keptCount; ++i) *end++ = digitAt(i);
    if (kept >= 0 && digitAt(kept) >= '5') IncrementDigits(digits, end);
    const char* const fraction = end - decimals;
    const char* integer = digits;
    while (integer + 1 < fraction && *integer == '0') ++integer;

    char* text = out;
    if (value < 0) *text++ = '-';
    text = std::copy(integer, fraction, text);
    if (decimals > 0) {
        *text++ = separator;
        text = std::copy(fraction, static_cast<const char*>(end), text);
    }
    return std::min(static_cast<size_t>(text - out), common::MaxShortString);
}

std::string FixedFrom18Digits(double value, int decimals, char separator) {
    char text[FixedCapacity];
    return std::string(text, WriteFixedFrom18Digits(value, decimals, separator, text));
}

// The number text without trailing zeros of its fraction, as
// StripTrailingZeros says.
std::string_view WithoutTrailingZeros(std::string_view text) {
    if (text.find('.') == std::string_view::npos) return text;
    while (!text.empty() && text.back() == '0') text.remove_suffix(1);
    if (!text.empty() && text.back() == '.') text.remove_suffix(1);
    return text;
}

std::string LengthText(double value, int decimals, bool imperial) {
    char text[FixedCapacity];
    const std::string_view number = WithoutTrailingZeros({text, WriteFixedFrom18Digits(value, decimals, '.', text)});
    const std::string_view unit = imperial ? "mil" : "mm";
    std::string out;
    out.reserve(number.size() + unit.size());
    out.append(number).append(unit);
    return out;
}

}  // namespace

TCoord ClampToCoord(double value) {
    if (std::isnan(value)) return 0;
    if (value <= std::numeric_limits<TCoord>::min()) return std::numeric_limits<TCoord>::min();
    if (value >= std::numeric_limits<TCoord>::max()) return std::numeric_limits<TCoord>::max();
    return static_cast<TCoord>(value);
}

TCoord ClampToCoord(int64_t value) {
    return static_cast<TCoord>(
        std::clamp<int64_t>(value, std::numeric_limits<TCoord>::min(), std::numeric_limits<TCoord>::max()));
}

// |b| may be up to 2^32 (a difference of two host lengths): the sum fits
// in 64 bits.
TCoord SaturatedSum(TCoord a, int64_t b) { return ClampToCoord(int64_t{a} + b); }

TCoord MilsToCoord(double mils) { return ClampToCoord(std::nearbyint(mils * 10000.0)); }

double DegToRad(double degrees) { return degrees * 0.017453292519943295769; }

double CoordToMils(TCoord length) { return RoundFraction(length / 10000.0, 1000.0L); }

double CoordToMillimetres(TCoord length) { return RoundFraction(length * 0.0254 / 10000.0, 100000.0L); }

std::string StripTrailingZeros(std::string_view text) { return std::string(WithoutTrailingZeros(text)); }

std::string FormatLength(TCoord length, bool imperial) {
    const float single = static_cast<float>(imperial ? CoordToMils(length) : CoordToMillimetres(length));
    return LengthText(single, imperial ? 3 : 5, imperial);
}

std::string FormatHeaderLength(TCoord length, bool imperial) {
    return LengthText(imperial ? CoordToMils(length) : CoordToMillimetres(length), imperial ? 3 : 4, imperial);
}

std::string FormatAngle(double degrees) { return FixedFrom18Digits(degrees, 1, common::DecimalSeparator()); }

std::string FormatDatabaseUnits(TCoord length) {
    return std::to_string(static_cast<long long>(std::nearbyint(length / 10000.0 * 2540.0)));
}

TCoord LibraryCorrected(TCoord value, bool isLibrary, int currentPatternIndex) {
    if (!isLibrary || currentPatternIndex < 0) return value;
    return ClampToCoord(static_cast<double>(int64_t{value} - LibraryWorkspaceOffset));
}

TCoord ReadX1(pcbapi::THandle object, bool isLibrary, int currentPatternIndex) {
    return object ? LibraryCorrected(XOf(object), isLibrary, currentPatternIndex) : 0;
}

TCoord ReadY1(pcbapi::THandle object, bool isLibrary, int currentPatternIndex) {
    return object ? LibraryCorrected(YOf(object), isLibrary, currentPatternIndex) : 0;
}

TCoord ReadX2(pcbapi::THandle object, bool isLibrary, int currentPatternIndex) {
    return object ? LibraryCorrected(X2Of(object), isLibrary, currentPatternIndex) : 0;
}

TCoord ReadY2(pcbapi::THandle object, bool isLibrary, int currentPatternIndex) {
    return object ? LibraryCorrected(Y2Of(object), isLibrary, currentPatternIndex) : 0;
}

}  // namespace pcb
