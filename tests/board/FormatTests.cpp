/*
 * Tests the length, angle and unit helpers of the board formatting code. Fixed worked values pin
 * FormatLength in mils and millimetres. A reference, LengthByDefinition, rebuilds the same text
 * digit by digit from the single-precision value, so the two can be compared across the whole
 * 32-bit range and for lengths asked again in either unit. Further cases cover double-precision
 * header lengths, one-decimal angles and their decimal separator, database units, trailing-zero
 * stripping, mil conversions, library origin correction and saturating arithmetic. The angle tests
 * set the process-wide decimal separator and put '.' back for the tests that follow.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "board/PCBProcs.h"
#include "common/NumberFormat.h"

namespace {

using namespace pcb;

struct LengthCase {
    pcbapi::TCoord Length;
    const char* Mil;
    const char* Millimetre;
};

class FormatLengthTest : public ::testing::TestWithParam<LengthCase> {};

TEST_P(FormatLengthTest, WritesBothUnits) {
    const LengthCase& c = GetParam();
    EXPECT_EQ(FormatLength(c.Length, true), c.Mil);
    EXPECT_EQ(FormatLength(c.Length, false), c.Millimetre);
}

// By these values one mil is 10000 units and one millimetre 393701. A length below half a printed
// step, such as -1, gives "0" with no minus sign. At 320000000 the float's precision shows as
// "812.79999mm".
INSTANTIATE_TEST_SUITE_P(WorkedValues, FormatLengthTest,
                         ::testing::Values(LengthCase{0, "0mil", "0mm"},                          //
                                           LengthCase{1, "0mil", "0mm"},                          //
                                           LengthCase{-1, "0mil", "0mm"},                         //
                                           LengthCase{5, "0.001mil", "0.00001mm"},                //
                                           LengthCase{625, "0.062mil", "0.00159mm"},              //
                                           LengthCase{10000, "1mil", "0.0254mm"},                 //
                                           LengthCase{12345, "1.234mil", "0.03136mm"},            //
                                           LengthCase{123456, "12.346mil", "0.31358mm"},          //
                                           LengthCase{-123456, "-12.346mil", "-0.31358mm"},       //
                                           LengthCase{393701, "39.37mil", "1mm"},                 //
                                           LengthCase{320000000, "32000mil", "812.79999mm"},      //
                                           LengthCase{500000000, "50000mil", "1270mm"},           //
                                           LengthCase{1234567890, "123456.789mil", "3135.80249mm"}));

// The length text straight from the definition: the single-precision value's
// 18 significant digits as printf gives them, cut after the last decimal, a
// following digit of 5 or more rounding up, trailing zeros dropped.
std::string LengthByDefinition(pcbapi::TCoord length, bool imperial) {
    // The length is converted to float, as the formatter does, then widened to double so printf
    // can expand its exact value.
    const double value = static_cast<float>(imperial ? CoordToMils(length) : CoordToMillimetres(length));
    const int decimals = imperial ? 3 : 5;
    char expansion[40];
    std::snprintf(expansion, sizeof expansion, "%.17e", std::fabs(value));
    // These are the 18 significant digits without the decimal point; the power of ten is read from
    // after the 'e'.
    const std::string significant = std::string(1, expansion[0]) + std::string(expansion + 2, 17);
    const int exponent = std::atoi(std::strchr(expansion, 'e') + 1);
    const int kept = exponent + 1 + decimals;
    auto digitAt = [&](int i) { return i >= 0 && i < 18 ? significant[static_cast<size_t>(i)] : '0'; };
    // The leading zero gives a carry room when rounding turns 999 into 1000. The padding ensures
    // at least decimals + 1 digits when kept is small: for 0.062 mil, kept is 2, so two zeros come
    // before the digits "61".
    std::string digits = "0" + std::string(static_cast<size_t>(std::max(decimals + 1 - std::max(kept, 0), 0)), '0');
    for (int i = 0; i < kept; ++i) digits += digitAt(i);
    // Example: 123456 units is 12.346 mils, whose float is 12.3459997177. The exponent 1 gives
    // kept 5 and digits "012345", and the next digit, 9, rounds them to "012346", which splits
    // into "12" and "346". A negative kept keeps no digit and rounds nothing.
    if (kept >= 0 && digitAt(kept) >= '5') {
        size_t i = digits.size();
        while (digits[--i] == '9') digits[i] = '0';
        ++digits[i];
    }
    const size_t integerDigits = digits.size() - static_cast<size_t>(decimals);
    std::string integer = digits.substr(0, integerDigits);
    // Leading zeros go, but the last integer digit always stays, so a value under 1 keeps its "0".
    integer.erase(0, std::min(integer.find_first_not_of('0'), integerDigits - 1));
    const std::string text = (value < 0 ? "-" : "") + integer + "." + digits.substr(integerDigits);
    return StripTrailingZeros(text) + (imperial ? "mil" : "mm");
}

// Lengths are expanded exactly from the float's bits, not through a double
// printer: they must agree with the definition over the whole range.
TEST(FormatLength, AgreesWithTheDefinitionAcrossTheRange) {
    using Limits = std::numeric_limits<pcbapi::TCoord>;
    // The loop variable is 64-bit, so stepping past the maximum ends the loop instead of wrapping.
    // The step of 65521 samples about 65,550 lengths from the minimum upward.
    for (int64_t length = Limits::min(); length <= Limits::max(); length += 65521) {
        const auto coord = static_cast<pcbapi::TCoord>(length);
        ASSERT_EQ(FormatLength(coord, true), LengthByDefinition(coord, true)) << length;
        ASSERT_EQ(FormatLength(coord, false), LengthByDefinition(coord, false)) << length;
    }
}

// Texts of lengths written before are kept and found again: a length asked
// again, after many others that share its place, in the other unit or in
// between, still gets its own text.
TEST(FormatLength, RepeatedLengthsKeepTheirTexts) {
    std::vector<pcbapi::TCoord> lengths;
    // Values step by 7919 from -50000000 to 108372081, followed by the two limits. Round 1 asks
    // metric first and the other rounds imperial first, so each length meets both units in both
    // orders.
    for (int32_t i = 0; i < 20000; ++i) lengths.push_back(i * 7919 - 50000000);
    lengths.push_back(std::numeric_limits<pcbapi::TCoord>::min());
    lengths.push_back(std::numeric_limits<pcbapi::TCoord>::max());
    for (int round = 0; round < 3; ++round) {
        for (const pcbapi::TCoord length : lengths) {
            ASSERT_EQ(FormatLength(length, round != 1), LengthByDefinition(length, round != 1)) << length;
            ASSERT_EQ(FormatLength(length, round == 1), LengthByDefinition(length, round == 1)) << length;
        }
    }
    std::string appended = "x";
    // AppendLength adds to the text already present; the second call asks for a length just
    // written.
    AppendLength(appended, 123456, true);
    AppendLength(appended, 123456, true);
    EXPECT_EQ(appended, "x12.346mil12.346mil");
}

struct HeaderCase {
    pcbapi::TCoord Length;
    bool Imperial;
    const char* Text;
};

class FormatHeaderLengthTest : public ::testing::TestWithParam<HeaderCase> {};

// The header formatter works from the double, so 320000000 units give "812.8mm" here against
// "812.79999mm" from FormatLength.
TEST_P(FormatHeaderLengthTest, KeepsDoublePrecision) {
    EXPECT_EQ(FormatHeaderLength(GetParam().Length, GetParam().Imperial), GetParam().Text);
}

INSTANTIATE_TEST_SUITE_P(Values, FormatHeaderLengthTest,
                         ::testing::Values(HeaderCase{320000000, false, "812.8mm"},     //
                                           HeaderCase{320000000, true, "32000mil"},     //
                                           HeaderCase{1234567890, false, "3135.8024mm"},  // 3135.80244 to 4 decimals
                                           HeaderCase{123456, true, "12.346mil"},       //
                                           HeaderCase{50000, true, "5mil"},             //
                                           HeaderCase{50000, false, "0.127mm"},         //
                                           HeaderCase{-1, true, "0mil"}));

struct AngleCase {
    double Degrees;
    const char* Text;
};

class FormatAngleTest : public ::testing::TestWithParam<AngleCase> {
protected:
    // Each case starts with '.' as the separator, whatever an earlier test left.
    void SetUp() override { common::SetDecimalSeparator('.'); }
};

TEST_P(FormatAngleTest, OneDecimal) { EXPECT_EQ(FormatAngle(GetParam().Degrees), GetParam().Text); }

// Halves round away from zero: 45.25 gives 45.3 and -45.25 gives -45.3. A small negative such as
// -0.04 keeps its sign as "-0.0", while negative zero prints "0.0".
INSTANTIATE_TEST_SUITE_P(Values, FormatAngleTest,
                         ::testing::Values(AngleCase{90, "90.0"}, AngleCase{45.25, "45.3"}, AngleCase{270.04, "270.0"},
                                           AngleCase{0, "0.0"}, AngleCase{-45.25, "-45.3"}, AngleCase{359.96, "360.0"},
                                           AngleCase{-0.04, "-0.0"}, AngleCase{-0.0, "0.0"}, AngleCase{0.05, "0.1"}));

TEST(FormatAngle, UsesTheProcessDecimalSeparator) {
    // Only the angle takes the separator; both length formatters still write '.'. The separator is
    // put back to '.' at the end for later tests.
    common::SetDecimalSeparator(',');
    EXPECT_EQ(FormatAngle(45.25), "45,3");
    EXPECT_EQ(FormatLength(123456, true), "12.346mil");
    EXPECT_EQ(FormatHeaderLength(123456, true), "12.346mil");
    common::SetDecimalSeparator('.');
    EXPECT_EQ(FormatAngle(45.25), "45.3");
}

struct IntegerCase {
    pcbapi::TCoord Length;
    const char* Text;
};

class FormatDatabaseUnitsTest : public ::testing::TestWithParam<IntegerCase> {};

TEST_P(FormatDatabaseUnitsTest, HundredthsOfAMicrometre) {
    EXPECT_EQ(FormatDatabaseUnits(GetParam().Length), GetParam().Text);
}

// One mil, 10000 units, is 2540 database units, so the factor is 0.254 and the sign carries
// through.
INSTANTIATE_TEST_SUITE_P(Values, FormatDatabaseUnitsTest,
                         ::testing::Values(IntegerCase{1500000, "381000"}, IntegerCase{50000, "12700"},
                                           IntegerCase{10000, "2540"}, IntegerCase{-10000, "-2540"},
                                           IntegerCase{0, "0"}));

struct StripCase {
    const char* Text;
    const char* Stripped;
};

class StripTrailingZerosTest : public ::testing::TestWithParam<StripCase> {};

TEST_P(StripTrailingZerosTest, NeverTouchesTheIntegerPart) {
    EXPECT_EQ(StripTrailingZeros(GetParam().Text), GetParam().Stripped);
}

// Only zeros after a decimal point go, and the point goes with them when none remain. "100" and
// the empty text come back unchanged.
INSTANTIATE_TEST_SUITE_P(Values, StripTrailingZerosTest,
                         ::testing::Values(StripCase{"100.000", "100"}, StripCase{"0.000", "0"},
                                           StripCase{"100", "100"}, StripCase{"12.340", "12.34"},
                                           StripCase{"-0.50", "-0.5"}, StripCase{"", ""}));

TEST(Units, MilsToCoordRoundsToTheNearestUnitWithinRange) {
    // 1.5 mils is 15000 units, -12345.6 rounds to -12346, and values beyond the 32-bit range
    // saturate at its limits.
    EXPECT_EQ(MilsToCoord(1.5), 15000);
    EXPECT_EQ(MilsToCoord(-1.23456), -12346);
    EXPECT_EQ(MilsToCoord(1e12), 2147483647);
    EXPECT_EQ(MilsToCoord(-1e12), -2147483647 - 1);
}

TEST(Units, DegToRad) { EXPECT_DOUBLE_EQ(DegToRad(180), 3.14159265358979323846); }

TEST(Units, CoordToMilsAndMillimetresRoundSymmetrically) {
    // Mils round to three decimals and millimetres to five, with the same digits for either sign;
    // 625 units, 0.0625 mil, gives 0.062.
    EXPECT_DOUBLE_EQ(CoordToMils(123456), 12.346);
    EXPECT_DOUBLE_EQ(CoordToMils(-123456), -12.346);
    EXPECT_DOUBLE_EQ(CoordToMils(625), 0.062);
    EXPECT_DOUBLE_EQ(CoordToMillimetres(123456), 0.31358);
    EXPECT_DOUBLE_EQ(CoordToMillimetres(-123456), -0.31358);
}

struct CorrectionCase {
    bool IsLibrary;
    int PatternIndex;
    pcbapi::TCoord X, Y;
    pcbapi::TCoord ExpectedX, ExpectedY;
};

class LibraryCorrectionTest : public ::testing::TestWithParam<CorrectionCase> {};

TEST_P(LibraryCorrectionTest, EveryPatternOfALibraryWhileItIsWritten) {
    const CorrectionCase& c = GetParam();
    EXPECT_EQ(LibraryCorrected(c.X, c.IsLibrary, c.PatternIndex), c.ExpectedX);
    EXPECT_EQ(LibraryCorrected(c.Y, c.IsLibrary, c.PatternIndex), c.ExpectedY);
}

// With IsLibrary and a pattern index of 0, 1 or 7, 500000000 is taken off both coordinates. Index
// -1, or a non-library, leaves them as they are. In the last case -2000000000 less 500000000 falls
// below the 32-bit minimum and saturates there.
INSTANTIATE_TEST_SUITE_P(
    Cases, LibraryCorrectionTest,
    ::testing::Values(CorrectionCase{true, 0, 500120000, 499950000, 120000, -50000},
                      CorrectionCase{true, 1, 500120000, 499950000, 120000, -50000},
                      CorrectionCase{true, 7, 500120000, 499950000, 120000, -50000},
                      CorrectionCase{true, -1, 500120000, 499950000, 500120000, 499950000},
                      CorrectionCase{false, 0, 500120000, 499950000, 500120000, 499950000},
                      CorrectionCase{true, 0, -2000000000, 0, -2147483647 - 1, -500000000}));

TEST(CoordinateReads, HandleZeroGivesZeroWithoutCorrection) {
    // A zero handle reads as 0 even with library correction on, not as a corrected -500000000.
    EXPECT_EQ(ReadX1(0, true, 0), 0);
    EXPECT_EQ(ReadY2(0, true, 0), 0);
}

TEST(HostLengths, WiderResultsComeBackWithinTheHostRange) {
    // SaturatedSum adds a 64-bit value to a host length and clamps the sum. ClampToCoord also
    // takes doubles, mapping NaN to 0 and anything below the minimum, such as -2863311530.0, to
    // the minimum.
    constexpr pcbapi::TCoord Max = 2147483647, Min = -Max - 1;
    EXPECT_EQ(SaturatedSum(Max, 5), Max);
    EXPECT_EQ(SaturatedSum(Min, -int64_t{Max}), Min);
    EXPECT_EQ(SaturatedSum(Max, -int64_t{Min}), Max);
    EXPECT_EQ(SaturatedSum(-5, 5), 0);
    EXPECT_EQ(ClampToCoord(int64_t{Max} * 2), Max);
    EXPECT_EQ(ClampToCoord(-1e300), Min);
    EXPECT_EQ(ClampToCoord(std::nan("")), 0);
    EXPECT_EQ(ClampToCoord(-2863311530.0), Min);
}

}  // namespace
