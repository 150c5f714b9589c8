/*
 * Checks every value of a parsed document. Records whose keyword is in the Rules table have their
 * values counted and judged by kind: as a word from a fixed list, or as a number with a given
 * range and unit. Every other atom that looks numeric is checked only for being finite.
 * TValueChecker reads the file unit from asciiHeader first, because whether a bare length is in mm
 * affects finiteness. ReadValues joins a number and a following mil or mm atom into one TValue,
 * Parse gives it a magnitude and a unit, and CheckNumber or CheckWord reports through the
 * diagnostics.
 */
#include "Values.h"

#include <charconv>
#include <cmath>
#include <span>
#include <string>
#include <unordered_map>
#include <vector>

namespace orvexcheck {

using orvexreader::NoItem;
using orvexreader::TDiagnostics;
using orvexreader::TDocument;
using orvexreader::TItem;
using orvexreader::TItemKind;

namespace {

// Coordinate: a length of either sign; Length: one that cannot be negative
// (a width, radius, size or diameter); SignedLength: an expansion; Whole: a
// whole number without unit; Count: one that cannot be negative; Word: one of
// the record's words.
enum class TKind : uint8_t { Coordinate, Length, SignedLength, Angle, Whole, Count, Word };

// Values is the exact number of values the record must hold; What and Words are used only when
// Kind is Word.
struct TRule {
    TKind Kind;
    uint8_t Values = 1;
    const char* What = nullptr;                // of a Word: "file unit"
    std::span<const std::string_view> Words;  // of a Word, compared without regard to case
};

// The word lists of the Word rules; when a word matches none, CheckWord reports the whole list in
// this order.
constexpr std::string_view FileUnits[] = {"Mil", "MM"};
constexpr std::string_view Flags[] = {"True", "False"};
constexpr std::string_view PadShapeTypes[] = {"MtHole", "Oval",      "Rect",   "Polygon", "Ellipse", "Direct",
                                              "RndRect", "NoConnect", "Thrm2", "Thrm4_45"};
constexpr std::string_view ViaShapeTypes[] = {"Ellipse", "NoConnect", "Direct", "Thrm2", "Thrm4_45"};
constexpr std::string_view LayerTypes[] = {"Signal", "Plane", "NonSignal"};
constexpr std::string_view FontTypes[] = {"Stroke", "TrueType"};
constexpr std::string_view FontFamilies[] = {"Modern", "Sanserif", "Serif"};
constexpr std::string_view PourTypes[] = {"SolidPour", "Hatch90Pour", "Hatch45Pour", "VertPour", "HorizPour"};
constexpr std::string_view IslandRemovals[] = {"None", "Unconnected"};
constexpr std::string_view RoomSides[] = {"roomTop", "roomBottom"};
constexpr std::string_view RoomFills[] = {"roomHatched"};
constexpr std::string_view DimStyles[] = {"dim_point_to_point", "dim_angular", "dim_radius", "dim_leader",
                                          "dim_datum",          "dim_baseline", "dim_center", "dim_diameter"};
constexpr std::string_view DimUnits[] = {"dim_units_Mil", "dim_units_inch", "dim_units_mm", "dim_units_cm"};
constexpr std::string_view DimOrients[] = {"dim_horizontal", "dim_vertical"};
constexpr std::string_view DimLeaderStyles[] = {"dim_leader_style_text"};
constexpr std::string_view Justifications[] = {"Left",      "Center",      "Right",      "UpperLeft", "UpperCenter",
                                               "UpperRight", "LowerLeft", "LowerCenter", "LowerRight"};
constexpr std::string_view ConstraintUnits[] = {"mil", "millimeter", "viastyle"};

// Keywords are short: FNV-1a is quicker here than the library's hash.
struct TKeywordHash {
    size_t operator()(std::string_view keyword) const {
        uint64_t hash = 14695981039346656037ull;
        for (const char c : keyword) hash = (hash ^ static_cast<unsigned char>(c)) * 1099511628211ull;
        return static_cast<size_t>(hash);
    }
};
using TRules = std::unordered_map<std::string_view, TRule, TKeywordHash>;

// Number rules carry no words; a Word rule always expects exactly one value.
TRule Number(TKind kind, uint8_t values = 1) { return {kind, values, nullptr, {}}; }
TRule Word(const char* what, std::span<const std::string_view> words) { return {TKind::Word, 1, what, words}; }

// Built once on the first call. Keys are compared exactly, so a record keyword must match the case
// written here, unlike the words of a Word rule.
const TRules& Rules() {
    static const TRules rules = {
        {"pt", Number(TKind::Coordinate, 2)},
        {"workspaceSize", Number(TKind::Length, 2)},
        {"extent", Number(TKind::Length, 2)},
        {"width", Number(TKind::Length)},
        {"radius", Number(TKind::Length)},
        {"holeDiam", Number(TKind::Length)},
        {"shapeWidth", Number(TKind::Length)},
        {"shapeHeight", Number(TKind::Length)},
        {"outsideDiam", Number(TKind::Length)},
        {"insideDiam", Number(TKind::Length)},
        {"spokeWidth", Number(TKind::Length)},
        {"fontHeight", Number(TKind::Length)},
        {"strokeWidth", Number(TKind::Length)},
        {"pourSpacing", Number(TKind::Length)},
        {"pourBackoff", Number(TKind::Length)},
        {"arrowheadHeight", Number(TKind::Length)},
        {"arrowheadWidth", Number(TKind::Length)},
        {"pasteSwell", Number(TKind::SignedLength)},
        {"solderSwell", Number(TKind::SignedLength)},
        {"planeSwell", Number(TKind::SignedLength)},
        {"rotation", Number(TKind::Angle)},
        {"startAngle", Number(TKind::Angle)},
        {"sweepAngle", Number(TKind::Angle)},
        {"dimPlusDegTol", Number(TKind::Angle)},
        {"dimMinusDegTol", Number(TKind::Angle)},
        // Lengths in hundredths of a micrometre, whole numbers.
        {"dimLineWidth", Number(TKind::Count)},
        {"dimLeaderSize", Number(TKind::Count)},
        {"dimCenterSize", Number(TKind::Count)},
        {"dimPlusLinearTol", Number(TKind::Whole)},
        {"dimMinusLinearTol", Number(TKind::Whole)},
        {"dimensionID", Number(TKind::Whole)},
        {"dimPrecision", Number(TKind::Count)},
        {"startRange", Number(TKind::Whole)},
        {"endRange", Number(TKind::Whole)},
        {"padNum", Number(TKind::Count)},
        {"patternNum", Number(TKind::Count)},
        {"partNum", Number(TKind::Count)},
        {"numParts", Number(TKind::Count)},
        {"symPinNum", Number(TKind::Count)},
        {"gateEq", Number(TKind::Count)},
        {"pinEq", Number(TKind::Count)},
        {"sides", Number(TKind::Count)},
        {"pourSmoothness", Number(TKind::Count)},
        {"fontWeight", Number(TKind::Count)},
        {"fontCharSet", Number(TKind::Count)},
        {"fontOutPrecision", Number(TKind::Count)},
        {"fontClipPrecision", Number(TKind::Count)},
        {"fontQuality", Number(TKind::Count)},
        {"fontPitchAndFamily", Number(TKind::Count)},
        {"timeStamp", Number(TKind::Count, 6)},
        {"asciiVersion", Number(TKind::Count, 2)},
        {"fileUnits", Word("file unit", FileUnits)},
        {"padShapeType", Word("pad shape type", PadShapeTypes)},
        {"viaShapeType", Word("via shape type", ViaShapeTypes)},
        {"layerType", Word("layer type", LayerTypes)},
        {"fontType", Word("font type", FontTypes)},
        {"fontFamily", Word("font family", FontFamilies)},
        {"isFlipped", Word("flag", Flags)},
        {"isVisible", Word("flag", Flags)},
        {"textStyleAllowTType", Word("flag", Flags)},
        {"deMorganAlt", Word("flag", Flags)},
        {"ieeeAlt", Word("flag", Flags)},
        {"textStyleDisplayTType", Word("flag", Flags)},
        {"dimDisplayUnits", Word("flag", Flags)},
        {"dimShowDiaSymbol", Word("flag", Flags)},
        {"dimShowTolerance", Word("flag", Flags)},
        {"pourType", Word("pour type", PourTypes)},
        {"islandRemoval", Word("island removal", IslandRemovals)},
        {"roomPlacementSide", Word("room side", RoomSides)},
        {"roomFillPattern", Word("room fill pattern", RoomFills)},
        {"dimStyle", Word("dimension style", DimStyles)},
        {"dimUnits", Word("dimension unit", DimUnits)},
        {"dimOrient", Word("orientation", DimOrients)},
        {"dimTextOrient", Word("orientation", DimOrients)},
        {"dimLeaderStyle", Word("leader style", DimLeaderStyles)},
        {"justify", Word("justification", Justifications)},
        {"constraintUnits", Word("constraint unit", ConstraintUnits)},
    };
    return rules;
}

// About 39.37 mil per mm; Scaled uses it only to see whether a length in mm still fits a double
// once it is expressed in mil.
constexpr double MilPerMm = 1000 / 25.4;

// Only these lower-case spellings count as a unit, whether attached to the number or written as a
// separate atom.
bool IsUnit(std::string_view word) { return word == "mil" || word == "mm"; }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// True for any text that starts with a digit, a sign or a point, so "-x" and "+nan" are left for
// Parse to judge; an empty text is not numeric.
bool LooksNumeric(std::string_view text) {
    const char c = text.empty() ? 'x' : text[0];
    return IsDigit(c) || c == '-' || c == '+' || c == '.';
}

// One value as written: a number with its unit (attached, or the next atom
// "mil" or "mm"), or something that is no number.
struct TValue {
    // Points into the document's items; Run turns this pointer into an item index.
    const TItem* First = nullptr;
    std::string_view SeparateUnit;  // the next atom, when it is the unit
    bool Number = false;
    // The number as written, without its unit; of a plain decimal only its
    // sign (-1, 0 or 1).
    double Magnitude = 0;
    std::string_view Unit;
};

// Holds references to the document and the diagnostics, which must outlive it; CheckValues builds
// a fresh checker for each document.
class TValueChecker {
public:
    TValueChecker(const TDocument& document, TDiagnostics& diagnostics) : Doc(document), Diagnostics(diagnostics) {}

    void Run() {
        ReadFileUnit();
        const TRules& rules = Rules();
        const std::vector<TItem>& items = Doc.AllItems();
        // Indexed like AllItems; marks the atoms already judged as values of a known record so
        // that the second pass skips them.
        std::vector<bool> judged(items.size());
        for (const TItem& item : items) {
            if (item.Kind != TItemKind::Record) continue;
            const auto rule = rules.find(Doc.Text(item));
            if (rule == rules.end()) continue;
            Check(item, rule->second);
            // value.First points into items, so its offset from items.data() is its index.
            for (const TValue& value : Values) judged[static_cast<size_t>(value.First - items.data())] = true;
        }
        // The numbers of the records the table does not know, in one pass
        // rather than record by record: the large records hold records only.
        for (size_t i = 0; i < items.size(); ++i) {
            if (judged[i] || items[i].Kind != TItemKind::Atom) continue;
            const std::string_view text = Doc.Text(items[i]);
            if (!LooksNumeric(text)) continue;
            TValue value;
            value.First = &items[i];
            Parse(text, value);
            // Only finiteness is checked here, with no file unit applied: a bare "1e307" passes,
            // while "1e307mm" becomes infinite once it is scaled to mil.
            if (!std::isfinite(Scaled(value, false))) Error(items[i], std::string(text) + " is not a finite number");
        }
    }

private:
    // Only the first top-level asciiHeader counts, even when it has no fileUnits; without one,
    // bare lengths stay in mil.
    void ReadFileUnit() {
        for (const TItem& section : Doc.TopLevel()) {
            if (section.Kind != TItemKind::Record || Doc.Text(section) != "asciiHeader") continue;
            const TItem* units = Doc.Child(section, "fileUnits");
            if (units && units->First != NoItem)
                BareMm = orvexreader::SameName(Doc.Text(Doc.At(units->First)), "MM");
            return;
        }
    }

    void Error(const TItem& at, const std::string& message) {
        Diagnostics.Error(at.Line, Doc.Column(at), message);
    }

    // The record as quoted in messages: keyword width gives "(width", and with a value it gives
    // "(width -5 mil".
    std::string Record(const TItem& record) const { return "\"(" + std::string(Doc.Text(record)) + "\""; }
    std::string Record(const TItem& record, const TValue& value) const {
        return "\"(" + std::string(Doc.Text(record)) + " " + Written(value) + "\"";
    }
    std::string Written(const TValue& value) const {
        const std::string text(Doc.Text(*value.First));
        if (value.First->Kind == TItemKind::String) return "\"" + text + "\"";
        return value.SeparateUnit.empty() ? text : text + " " + std::string(value.SeparateUnit);
    }

    // The record's values into Values, which is reused from record to record.
    void ReadValues(const TItem& record) {
        Values.clear();
        // Follows the Next links from the record's first item; nested records are skipped, so they
        // count as no value.
        for (uint32_t at = record.First; at != NoItem; at = Doc.At(at).Next) {
            const TItem& item = Doc.At(at);
            if (item.Kind == TItemKind::Record) continue;
            const std::string_view text = Doc.Text(item);
            // A mil or mm atom right after a number with no unit becomes that number's unit, not a
            // value. "(width 10 mil)" holds one value. In "(width 10mil mil)" the second "mil" is
            // a second value that is no number, which gives two errors.
            if (item.Kind == TItemKind::Atom && IsUnit(text) && !Values.empty() && Values.back().Number &&
                Values.back().Unit.empty()) {
                Values.back().Unit = Values.back().SeparateUnit = text;
                continue;
            }
            TValue value;
            value.First = &item;
            if (item.Kind == TItemKind::Atom && LooksNumeric(text)) Parse(text, value);
            Values.push_back(value);
        }
    }

    // Expects a non-empty text, as LooksNumeric ensures. Every text that reaches here counts as a
    // number, and its unit is whatever follows the leading run of digits, minus signs and points.
    static void Parse(std::string_view text, TValue& value) {
        // std::from_chars accepts no leading plus.
        if (text[0] == '+') text.remove_prefix(1);
        value.Number = true;
        size_t end = 0;
        bool zero = true;
        for (; end < text.size() && (IsDigit(text[end]) || text[end] == '-' || text[end] == '.'); ++end)
            zero = zero && (text[end] < '1' || text[end] > '9');
        value.Unit = text.substr(end);
        // The usual plain decimal: no unit can make it infinite, and only its
        // sign matters further.
        if (text.size() < 300 && (value.Unit.empty() || IsUnit(value.Unit))) {
            value.Magnitude = zero ? 0 : text[0] == '-' ? -1 : 1;
            return;
        }
        // Parses the full syntax, exponents and inf or nan included. "2e3mil" reads 2000 and
        // leaves the unit "mil", and "-inf" reads minus infinity. When nothing parses, last stays
        // at the start, Magnitude stays 0 and the whole text becomes the unit.
        const auto [last, error] = std::from_chars(text.data(), text.data() + text.size(), value.Magnitude);
        // Out of range: as far as a reader goes, no finite number.
        if (error == std::errc::result_out_of_range) value.Magnitude = HUGE_VAL;
        value.Unit = text.substr(static_cast<size_t>(last - text.data()));
    }

    // A length in mil (a bare number in the file unit); another number as
    // written, unless it names the unit mm.
    double Scaled(const TValue& value, bool length) const {
        // A bare number counts as mm only for a length in a file whose unit is MM; an explicit
        // "mil" is never scaled.
        const bool mm = value.Unit == "mm" || (length && value.Unit.empty() && BareMm);
        return mm ? value.Magnitude * MilPerMm : value.Magnitude;
    }

    void Check(const TItem& record, const TRule& rule) {
        ReadValues(record);
        // A wrong count is reported, but each value present is still checked.
        if (Values.size() != rule.Values) {
            const std::string needs = Doc.Text(record) == "pt" ? "both coordinates, x and y"
                                      : rule.Values == 1      ? "one value"
                                                              : std::to_string(rule.Values) + " values";
            Error(record, Record(record) + " needs " + needs + "; it has " + std::to_string(Values.size()));
        }
        for (const TValue& value : Values) {
            if (rule.Kind == TKind::Word)
                CheckWord(record, rule, value);
            else
                CheckNumber(record, rule.Kind, value);
        }
    }

    void CheckWord(const TItem& record, const TRule& rule, const TValue& value) {
        // Only a bare atom that is not a number can match: a quoted "MM" or a numeric atom is
        // reported as unknown even when its text is in the list.
        if (value.First->Kind == TItemKind::Atom && !value.Number)
            for (const std::string_view word : rule.Words)
                if (orvexreader::SameName(word, Doc.Text(*value.First))) return;
        std::string known;
        // The message lists every word of the rule, for example "the format knows Mil, MM".
        for (const std::string_view word : rule.Words) known += (known.empty() ? "" : ", ") + std::string(word);
        Error(*value.First, Record(record, value) + ": unknown " + rule.What + "; the format knows " + known);
    }

    void CheckNumber(const TItem& record, TKind kind, const TValue& value) {
        const bool length = kind == TKind::Coordinate || kind == TKind::Length || kind == TKind::SignedLength;
        if (!value.Number) {
            Error(*value.First, Record(record, value) + ": " + Written(value) + " is not a number" +
                                    (length ? " (a length, with an optional unit mil or mm)" : ""));
            return;
        }
        // Angles and whole numbers take no unit at all, not even mil or mm.
        if (!length && !value.Unit.empty()) {
            Error(*value.First, Record(record, value) + ": " +
                                    (kind == TKind::Angle ? "an angle in degrees" : "a whole number") +
                                    " takes no unit");
            return;
        }
        // For a plain decimal Magnitude is only a sign, so this fails only on from_chars results
        // such as "1e400", or "1e307mm" in a length.
        if (!std::isfinite(Scaled(value, length))) {
            Error(*value.First, Record(record, value) + ": not a finite number" + (length ? " of mil" : ""));
            return;
        }
        // The whole text is parsed as an integer, so "1.0" and "1e3" fail here even though they
        // are finite.
        if ((kind == TKind::Whole || kind == TKind::Count) && !IsWhole(*value.First)) {
            Error(*value.First, Record(record, value) + ": not a whole number");
            return;
        }
        // Coordinates, signed lengths, angles and Whole values may be negative. With Magnitude as
        // a sign, "-0.5" is -1 and fails, while "-0" is 0 and passes.
        if ((kind == TKind::Length || kind == TKind::Count) && value.Magnitude < 0)
            Error(*value.First, Record(record, value) + ": " + Article(Doc.Text(record)) + " cannot be negative");
    }

    // Digits with an optional sign, within 64 bits.
    bool IsWhole(const TItem& atom) const {
        std::string_view text = Doc.Text(atom);
        if (!text.empty() && text[0] == '+') text.remove_prefix(1);
        long long whole = 0;
        // A value outside the range of long long fails as out of range, and so does any trailing
        // text.
        const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), whole);
        return error == std::errc() && end == text.data() + text.size();
    }

    // A keyword starting with a lower-case vowel takes "an", as in "an outsideDiam" and "a width".
    static std::string Article(std::string_view noun) {
        const char c = noun.empty() ? 'x' : noun[0];
        const bool vowel = c == 'a' || c == 'e' || c == 'i' || c == 'o' || c == 'u';
        return (vowel ? "an " : "a ") + std::string(noun);
    }

    const TDocument& Doc;
    TDiagnostics& Diagnostics;
    // Set by ReadFileUnit before any value is scaled.
    bool BareMm = false;  // the file unit: a bare number is a length in mm
    // Reused by ReadValues for each record so that its storage is kept; its pointers stay valid as
    // long as the document's items do.
    std::vector<TValue> Values;
};

}  // namespace

// A fresh checker for each call, so no file unit or values carry over from one document to the
// next.
void CheckValues(const TDocument& document, TDiagnostics& diagnostics) { TValueChecker(document, diagnostics).Run(); }

}  // namespace orvexcheck
