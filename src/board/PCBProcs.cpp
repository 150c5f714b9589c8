#include "board/PCBProcs.h"

#include <algorithm>
#include <array>
#include <bit>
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
// value lies just above a half rounds up as its exact value says. rint gives
// nearbyint's value (it may only raise the inexact flag, which nothing reads)
// and compiles to one instruction rather than a library call.
double RoundFraction(double value, long double factor) {
    const double integerPart = std::trunc(value);
    const long double scaled = static_cast<long double>(value - integerPart) * factor;
    return static_cast<double>(std::rint(scaled)) / static_cast<double>(factor) + integerPart;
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

// A value's first 18 significant decimal digits (fewer where the rest are
// zeros) and the power of ten of the first: "d.ddd...e<exponent>".
struct Expansion {
    char digits[18];
    int count = 0;
    int exponent = 0;
};

Expansion ExpandDouble(double magnitude) {
    char text[40];
    const auto result =
        std::to_chars(text, text + sizeof text, magnitude, std::chars_format::scientific, 17);
    // text: d.ddddddddddddddddde<sign><exponent>
    const char* const e = std::find(text, result.ptr, 'e');
    Expansion expansion;
    expansion.digits[0] = text[0];
    expansion.count = static_cast<int>(
        std::copy(static_cast<const char*>(text) + 2, e, expansion.digits + 1) - expansion.digits);
    std::from_chars(e + 2, result.ptr, expansion.exponent);
    if (e[1] == '-') expansion.exponent = -expansion.exponent;
    return expansion;
}

// Fixed-point text with exactly `decimals` digits after the separator, written
// to `out` (FixedCapacity bytes); returns its length. `expansion` holds the
// value's 18 significant digits; the digit after the last kept one decides, a
// 5 or more rounding away from zero. A negative value gets a leading "-". The
// text is cut to a short string's length.
size_t WriteFixed(const Expansion& expansion, bool negative, int decimals, char separator, char* out) {
    const char* const significant = expansion.digits;
    const int count = expansion.count;
    const int exponent = expansion.exponent;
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
    if (negative) *text++ = '-';
    text = std::copy(integer, fraction, text);
    if (decimals > 0) {
        *text++ = separator;
        text = std::copy(fraction, static_cast<const char*>(end), text);
    }
    return std::min(static_cast<size_t>(text - out), common::MaxShortString);
}

// WriteFixed of a double; negative zero gets no "-".
size_t WriteFixedFrom18Digits(double value, int decimals, char separator, char* out) {
    if (!std::isfinite(value)) value = 0;
    return WriteFixed(ExpandDouble(std::fabs(value)), value < 0, decimals, separator, out);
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

// The fixed-point text of a float that WriteFixed gives, computed as the
// float's value times 10^decimals rounded half up, in whole numbers. The two
// agree: a float is m * 2^e with m below 2^24, so its distance to a half unit
// of the last decimal, where not nil, is at least 2^e / 10^decimals, about
// 10^-12 of its value for 5 decimals, and the 18 significant digits that
// WriteFixed rounds from lie within 10^-17 of it; a carry out of the 18th
// digit reaches the kept digits only where the exact rounding carries too.
// Returns false, writing nothing, outside the range where the whole numbers
// fit in 64 bits (subnormal floats, values of 2^44 and more, more than 6
// decimals).
bool WriteFixedOfFloatExactly(float value, int decimals, char* out, size_t& length) {
    static constexpr uint64_t PowersOfTen[] = {1, 10, 100, 1000, 10000, 100000, 1000000};
    if (decimals < 0 || decimals > 6) return false;
    const auto bits = std::bit_cast<uint32_t>(value);
    const uint32_t biased = (bits >> 23) & 0xFF;
    uint64_t scaled = 0;  // |value| * 10^decimals, rounded half up
    if (biased != 0 || (bits & 0x7FFFFF) != 0) {
        if (biased == 0 || biased == 0xFF) return false;
        const uint64_t significand = (bits & 0x7FFFFF) | 0x800000;
        const int power = static_cast<int>(biased) - 150;
        if (power > 20) return false;
        const uint64_t product = significand * PowersOfTen[decimals];  // below 2^44
        if (power >= 0)
            scaled = product << power;
        else if (power >= -45)
            scaled = (product + (uint64_t{1} << (-power - 1))) >> -power;
    }
    char* text = out;
    if (value < 0) *text++ = '-';
    text = std::to_chars(text, text + 24, scaled / PowersOfTen[decimals]).ptr;
    if (decimals > 0) {
        *text++ = '.';
        uint64_t fraction = scaled % PowersOfTen[decimals];
        for (int i = decimals - 1; i >= 0; --i, fraction /= 10) text[i] = static_cast<char>('0' + fraction % 10);
        text += decimals;
    }
    length = static_cast<size_t>(text - out);
    return true;
}

// WriteFixed of a float, exactly as of the double it widens to.
size_t WriteFixedFromFloat(float value, int decimals, char* out) {
    if (!std::isfinite(value)) value = 0;
    size_t length = 0;
    if (WriteFixedOfFloatExactly(value, decimals, out, length)) return length;
    return WriteFixedFrom18Digits(value, decimals, '.', out);
}

// A length's fixed-point text, without trailing zeros of its fraction, and
// its unit appended to `out`.
void AppendLengthText(std::string& out, std::string_view fixed, bool imperial) {
    out.append(WithoutTrailingZeros(fixed));
    out.append(imperial ? "mil" : "mm");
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
    std::string text;
    AppendLength(text, length, imperial);
    return text;
}

namespace {

// The texts of lengths written lately, by length. Lengths repeat on a
// board: a track starts where the one before it ends, and widths and sizes
// come in few values; nine in ten lengths of a real board are found here. A
// slot holds the last length whose hash led to it. The plug-in exports on
// the host's one thread, as the rest of its state assumes.
class TLengthTexts {
public:
    // The slot of a length; `found` tells whether it holds its text.
    struct Slot {
        TCoord Length = 0;
        uint8_t Unit = 0;  // 0 empty, 1 mm, 2 mil
        uint8_t Size = 0;
        char Text[18] = {};
    };

    Slot& Find(TCoord length, bool imperial, bool& found) {
        const uint8_t unit = imperial ? 2 : 1;
        const uint32_t hash = (static_cast<uint32_t>(length) ^ unit) * 2654435761u;
        Slot& slot = Slots[hash >> (32 - SlotBits)];
        found = slot.Unit == unit && slot.Length == length;
        return slot;
    }

private:
    static constexpr int SlotBits = 12;
    std::array<Slot, size_t{1} << SlotBits> Slots{};
};

TLengthTexts& LengthTexts() {
    static TLengthTexts texts;
    return texts;
}

}  // namespace

void AppendLength(std::string& out, TCoord length, bool imperial) {
    bool found = false;
    TLengthTexts::Slot& slot = LengthTexts().Find(length, imperial, found);
    if (found) {
        out.append(slot.Text, slot.Size);
        return;
    }
    const float single = static_cast<float>(imperial ? CoordToMils(length) : CoordToMillimetres(length));
    char fixed[FixedCapacity];
    const size_t start = out.size();
    AppendLengthText(out, {fixed, WriteFixedFromFloat(single, imperial ? 3 : 5, fixed)}, imperial);
    const size_t size = out.size() - start;
    if (size > sizeof slot.Text) return;
    slot.Length = length;
    slot.Unit = imperial ? 2 : 1;
    slot.Size = static_cast<uint8_t>(size);
    out.copy(slot.Text, size, start);
}

std::string FormatWideLength(int64_t length, bool imperial) {
    if (length >= std::numeric_limits<TCoord>::min() && length <= std::numeric_limits<TCoord>::max())
        return FormatLength(static_cast<TCoord>(length), imperial);
    const auto units = static_cast<double>(length);
    const double value =
        imperial ? RoundFraction(units / 10000.0, 1000.0L) : RoundFraction(units * 0.0254 / 10000.0, 100000.0L);
    char fixed[FixedCapacity];
    std::string out;
    AppendLengthText(out, {fixed, WriteFixedFromFloat(static_cast<float>(value), imperial ? 3 : 5, fixed)}, imperial);
    return out;
}

std::string FormatHeaderLength(TCoord length, bool imperial) {
    const double value = imperial ? CoordToMils(length) : CoordToMillimetres(length);
    char text[FixedCapacity];
    std::string out;
    AppendLengthText(out, {text, WriteFixedFrom18Digits(value, imperial ? 3 : 4, '.', text)}, imperial);
    return out;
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
