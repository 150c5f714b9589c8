// Dimensions: the primitives a host dimension draws with are read in host
// order and given their roles by position; they fill the target's three
// graphic groups, followed by the dimension's points and its arrowheads.
//
// A dimension is written only when its drawing holds every primitive its type
// gives a role to and it has the reference points its points record names;
// otherwise it is left out with a warning, so that no record is left open or
// filled with points the host never gave. The points of the texts are kept
// in a list that grows with the drawing: a dimension of any size is written
// whole.
#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <functional>
#include <initializer_list>
#include <limits>
#include <memory>
#include <vector>

#include "board/PCBProcs.h"
#include "board/Pcbclass.h"
#include "common/NumberFormat.h"
#include "common/Strings.h"
#include "report/LogReport.h"
#include "translator/Save.h"

namespace translator {

using pcbapi::TCoord;
using pcbapi::THandle;

namespace {

// 150 mil and 5 mil.
constexpr TCoord LeaderAndCenterSize = 1500000;
// Written as both the plus and the minus linear tolerance in every header, which also writes
// dimShowTolerance False.
constexpr TCoord LinearTolerance = 50000;
// The centre mark's second point lies 100 mil above its first.
constexpr TCoord CenterMarkHeight = 1000000;

// Closers are padded to match their openers: groups open at six spaces in WriteDimGraphicsGroup,
// their lists at eight, and each graphic inside a list at ten.
const char* const GroupEnd = "      )";
const char* const ListStart = "        (dimGraphics";
const char* const ListEnd = "        )";

// The children of a dimension on its layer, through the kinds in order (kind
// 0: all kinds together), with one running position. `take` receives each
// child's kind, handle and position and returns false to end the scan.
void ScanChildren(const pcb::TPcbDimension& dimension, std::initializer_list<uint8_t> kinds,
                  const std::function<bool(uint8_t, THandle, int)>& take) {
    // The position also runs across the kinds: with kinds {text, track}, a single text takes
    // position 0 and the first track position 1, and roles are assigned by this position.
    int position = 0;
    for (const uint8_t kind : kinds) {
        pcb::TPcbIterator iterator(dimension.Handle(), kind, pcb::AllObjectsMethod, dimension.Layer());
        // The position advances only in the loop step, so `take` sees the child's index among all
        // children scanned so far; a false return leaves both loops at once.
        for (THandle child = iterator.First(); child != 0; child = iterator.Next(), ++position)
            if (!take(kind != 0 ? kind : pcb::ObjectKindOf(child), child, position)) return;
    }
}

template <size_t N>
bool AllFound(const std::array<THandle, N>& parts) {
    // A zero handle marks a role that no child filled, so this is true only when every slot was
    // filled.
    return std::none_of(parts.begin(), parts.end(), [](THandle h) { return h == 0; });
}

// Used only to name the type in warnings; any type not listed, LinearDiameterDimension among them,
// reads as "Radial Diameter".
std::string DimensionTypeName(uint8_t type) {
    switch (type) {
        case pcb::LinearDimension: return "Linear";
        case pcb::AngularDimension: return "Angular";
        case pcb::RadialDimension: return "Radial";
        case pcb::LeaderDimension: return "Leader";
        case pcb::DatumDimension: return "Datum";
        case pcb::BaselineDimension: return "Baseline";
        case pcb::CenterDimension: return "Center";
        default: return "Radial Diameter";
    }
}

// The reference points each type's points record reads.
int32_t NeededReferences(uint8_t type) {
    // Linear needs references 0 and 1, and Angular needs 4 because WriteDimPoints reads reference
    // 3; every other type reads reference 0, while Datum and Baseline read further references only
    // up to the count they have.
    switch (type) {
        case pcb::LinearDimension: return 2;
        case pcb::AngularDimension: return 4;
        default: return 1;
    }
}

// True when the dimension can be written; otherwise says why it is left out.
bool Complete(const pcb::TPcbDimension& dimension, bool drawingComplete) {
    // Both conditions must hold: an Angular dimension with a full drawing but three references is
    // still left out, and once this passes, reference 0, the header's origin, always exists.
    if (drawingComplete && dimension.ReferenceCount() >= NeededReferences(dimension.DimensionType())) return true;
    report::LogWarning(DimensionTypeName(dimension.DimensionType()) + " Dimension On Layer " +
                       std::string(pcb::LayerName(dimension.Layer())) +
                       " has fewer drawing primitives or reference points than its type needs; it has not been "
                       "exported");
    return false;
}

// A rectangle the host cut back to the range of a coordinate, or one that
// reaches its edge: the points a dimension's drawing is made of (a text's
// centre, a point on the measured arc) would lie beyond it.
bool ReachesRangeEdge(const pcbapi::TRect& rect) {
    // Compared with the limits of TCoord itself, so a rectangle clipped to the range has at least
    // one side equal to one of them.
    constexpr TCoord lowest = std::numeric_limits<TCoord>::min(), highest = std::numeric_limits<TCoord>::max();
    return rect.Left == lowest || rect.Bottom == lowest || rect.Right == highest || rect.Top == highest;
}

// True when neither the dimension's drawing nor the object it measures
// reaches the edge of the range; otherwise says that it is left out.
bool WithinRange(const pcb::TPcbDimension& dimension) {
    // The dimension's own rectangle is checked first; the measured object's rectangle is checked
    // only when the first passed and reference 0 names an object.
    bool within = !ReachesRangeEdge(dimension.GetBoundingRectangle());
    if (within && dimension.ReferenceCount() > 0 && dimension.Reference(0).Object != 0)
        within = !ReachesRangeEdge(pcb::TPCBObject(dimension.Reference(0).Object).GetBoundingRectangle());
    if (within) return true;
    report::LogWarning(DimensionTypeName(dimension.DimensionType()) + " Dimension On Layer " +
                       std::string(pcb::LayerName(dimension.Layer())) +
                       " reaches the edge of the host's range of coordinates; it has not been exported");
    return false;
}

// Linear and any type not listed get dim_point_to_point; both diameter types share dim_diameter.
std::string StyleWord(uint8_t type) {
    switch (type) {
        case pcb::AngularDimension: return "dim_angular";
        case pcb::RadialDimension: return "dim_radius";
        case pcb::LeaderDimension: return "dim_leader";
        case pcb::DatumDimension: return "dim_datum";
        case pcb::BaselineDimension: return "dim_baseline";
        case pcb::CenterDimension: return "dim_center";
        case pcb::LinearDiameterDimension: case pcb::RadialDiameterDimension: return "dim_diameter";
        default: return "dim_point_to_point";
    }
}

// Only codes 0, 2 and 3 have their own words; every other code, 1 included, gives dim_units_inch.
std::string UnitsWord(uint8_t unitCode) {
    switch (unitCode) {
        case 0: return "dim_units_Mil";
        case 2: return "dim_units_mm";
        case 3: return "dim_units_cm";
        default: return "dim_units_inch";
    }
}

// A rounded angle of 90, 270, 450 ... degrees (or -90, -270 ...).
bool IsOddQuarterTurn(double rounded) {
    // The argument must already be rounded: 270 leaves 0 by 90 and 90 by 180, so true; 180 leaves
    // 0 by 180, so false; -90 leaves -90 by 180, so true; 89.6 gives false.
    return rounded != 0 && std::fmod(rounded, 90) == 0 && std::fmod(rounded, 180) != 0;
}

std::string OrientationWord(const pcb::TPcbDimension& dimension) {
    switch (dimension.DimensionType()) {
        case pcb::LinearDimension: case pcb::DatumDimension: case pcb::BaselineDimension: {
            // Rounded to whole degrees first, so 90.4 counts as 90.
            const double angle = std::nearbyint(dimension.DimensionAngle());
            // Only positive odd quarter turns give dim_vertical: 90 and 270 do, while -90 passes
            // IsOddQuarterTurn but fails the first test and gives dim_horizontal.
            if (angle >= 1 && IsOddQuarterTurn(angle)) return "dim_vertical";
            return "dim_horizontal";
        }
        default: return "dim_horizontal";
    }
}

// Datum and baseline dimensions are written only along the axes.
bool AlongAnAxis(const pcb::TPcbDimension& dimension) {
    const double angle = dimension.DimensionAngle();
    // An exact zero is accepted before rounding; otherwise the angle is rounded to whole degrees,
    // so 89.6 becomes 90 and passes while 45 fails, and -180 leaves a remainder of -0, which
    // equals 0.
    return angle == 0 || std::fmod(std::nearbyint(angle), 90) == 0;
}

// The shortest general decimal form of the value (90, 45.5).
std::string GeneralNumber(double value) {
    char text[64];
    // General format with 15 significant digits drops trailing zeros, so 90.0 gives "90".
    const auto result = std::to_chars(text, text + sizeof text, value, std::chars_format::general, 15);
    std::string number(text, result.ptr);
    // The point is then replaced by the separator that common::DecimalSeparator() returns, so the
    // number follows that setting.
    std::replace(number.begin(), number.end(), '.', common::DecimalSeparator());
    return number;
}

// Divides in double, so an odd length such as 7 gives 3.5 before RoundToCoord turns it back into a
// coordinate.
TCoord Half(int64_t length) { return RoundToCoord(static_cast<double>(length) / 2); }

// The operands are added as int64_t, so two coordinates near the range's limits are summed in full
// before RoundToCoord converts the result.
TCoord Sum(int64_t a, int64_t b) { return RoundToCoord(static_cast<double>(a + b)); }

// Exact equality: ends that differ by one unit do not count as shared.
bool SamePoint(TCoord x1, TCoord y1, TCoord x2, TCoord y2) { return x1 == x2 && y1 == y2; }

}  // namespace

TDimensionPoint TOrvexExporter::DimensionPoint(size_t k) const {
    // An index past the end gives a default TDimensionPoint instead of failing, as when a Baseline
    // dimension has more references than texts to pair with them.
    return k < DimensionPoints.size() ? DimensionPoints[k] : TDimensionPoint{};
}

void TOrvexExporter::WriteDimension(THandle handle) {
    // Nothing is read or written for a handle that NegativeCoordsFilter rejects.
    if (!NegativeCoordsFilter(handle)) return;
    pcbapi::TExtDimensionRecord extended;
    pcb::PcbApi_QueryExtDimension(1, handle, &extended);
    // The object is built for the type the extended record reports, and that same type picks the
    // writer below.
    const std::unique_ptr<pcb::TPcbDimension> dimension = pcb::CreateDimensionForType(extended.DimensionType, handle);
    dimension->ReadFromHost();
    // Runs after ReadFromHost; a dimension that fails it is left out before any line is written.
    if (!WithinRange(*dimension)) return;
    switch (extended.DimensionType) {
        case pcb::LinearDimension: WriteLinearDimension(*dimension); break;
        case pcb::AngularDimension: WriteAngularDimension(*dimension); break;
        case pcb::RadialDimension: WriteRadialDimension(*dimension); break;
        case pcb::LeaderDimension: WriteLeaderDimension(*dimension); break;
        case pcb::DatumDimension: WriteDatumDimension(*dimension); break;
        case pcb::BaselineDimension: WriteBaselineDimension(*dimension); break;
        case pcb::CenterDimension: WriteCenterDimension(*dimension); break;
        case pcb::RadialDiameterDimension: WriteRadialDiameterDimension(*dimension); break;
        // Any other type writes nothing and logs nothing.
        default: break;
    }
}

// Opens the dimension record and leaves it open; each writer then adds its three graphic groups,
// calls WriteDimPoints, and calls WriteDimensionEnd, which writes the closing parenthesis.
void TOrvexExporter::WriteDimensionHeader(const pcb::TPcbDimension& dimension) {
    const bool imperial = Board->DisplayUnitImperial();
    // Every writer calls Complete first, which demands at least one reference, so reference 0
    // exists here.
    const pcbapi::TDimensionReference& origin = dimension.Reference(0);
    // One word serves both dimOrient and dimTextOrient.
    const std::string orientation = OrientationWord(dimension);
    const std::string format = dimension.TextFormat();
    // Units are shown when UnitStyle is 1 or when the text format is exactly one of these two
    // strings.
    const bool displayUnits = dimension.UnitStyle() == 1 || format == "10mil" || format == "10 (mil)";
    const uint8_t type = dimension.DimensionType();
    WriteLine("    (dimension");
    WriteLine("      (dimStyle " + StyleWord(type) + ")");
    WriteLine("      (pt " + pcb::FormatLength(origin.PointX, imperial) + " " +
                      pcb::FormatLength(origin.PointY, imperial) + ") (rotation 0)");
    WriteLine("      (isFlipped False)");
    WriteLine("      (dimOrient " + orientation + ")");
    WriteLine("      (dimTextOrient " + orientation + ")");
    WriteLine("      (dimPrecision " + std::to_string(dimension.Precision()) + ")");
    WriteLine(displayUnits ? "      (dimDisplayUnits True)" : "      (dimDisplayUnits False)");
    WriteLine("      (dimUnits " + UnitsWord(dimension.UnitCode()) + ")");
    WriteLine("      (dimLineWidth " + pcb::FormatDatabaseUnits(dimension.LineWidth()) + ")");
    WriteLine("      (dimLeaderStyle dim_leader_style_text)");
    WriteLine("      (dimLeaderSize " + pcb::FormatDatabaseUnits(LeaderAndCenterSize) + ")");
    WriteLine("      (dimCenterSize " + pcb::FormatDatabaseUnits(LeaderAndCenterSize) + ")");
    WriteLine("      (dimPlusLinearTol " + pcb::FormatDatabaseUnits(LinearTolerance) + ")");
    WriteLine("      (dimMinusLinearTol " + pcb::FormatDatabaseUnits(LinearTolerance) + ")");
    WriteLine("      (dimPlusDegTol 0)");
    WriteLine("      (dimMinusDegTol 0)");
    WriteLine("      (dimShowTolerance False)");
    const bool diameter = type == pcb::LinearDiameterDimension || type == pcb::RadialDiameterDimension;
    // Only the two diameter types show the symbol; Radial does not.
    WriteLine(diameter ? "      (dimShowDiaSymbol True)" : "      (dimShowDiaSymbol False)");
}

void TOrvexExporter::WriteDimLine(TCoord x1, TCoord y1, TCoord x2, TCoord y2, TCoord width) {
    const bool imperial = Board->DisplayUnitImperial();
    // The line and its points close on this line, but dimGraphic stays open until the WriteLine
    // after it.
    WriteLine("          (dimGraphic (line (pt " + pcb::FormatLength(x1, imperial) + " " +
                      pcb::FormatLength(y1, imperial) + ") (pt " + pcb::FormatLength(x2, imperial) + " " +
                      pcb::FormatLength(y2, imperial) + ") (width " + pcb::FormatLength(width, imperial) + ") )");
    WriteLine("          )");
}

void TOrvexExporter::WriteDimLine(THandle handle) {
    // Reads the track so that its two ends and its width become the line.
    pcb::TPcbTrack track(handle);
    track.ReadFromHost();
    WriteDimLine(track.X1(), track.Y1(), track.X2(), track.Y2(), track.Width());
}

void TOrvexExporter::WriteDimArc(THandle handle) {
    pcb::TPcbArc arc(handle);
    arc.ReadFromHost();
    const bool imperial = Board->DisplayUnitImperial();
    // The sweep is the end angle minus the start angle: an arc from 30 to 120 degrees is written
    // with startAngle 30 and sweepAngle 90.
    WriteLine("          (dimGraphic (arc (pt " + pcb::FormatLength(arc.X(), imperial) + " " +
                      pcb::FormatLength(arc.Y(), imperial) + ") (radius " + pcb::FormatLength(arc.Radius(), imperial) +
                      ") (startAngle " + pcb::FormatAngle(arc.StartAngle()) + ") (sweepAngle " +
                      pcb::FormatAngle(arc.EndAngle() - arc.StartAngle()) + ") (width " +
                      pcb::FormatLength(arc.LineWidth(), imperial) + ") )");
    WriteLine("          )");
}

void TOrvexExporter::WriteDimArrow(THandle handleA, THandle handleB) {
    // Two tracks that form the sides of an arrowhead become one three-point poly.
    pcb::TPcbTrack a(handleA), b(handleB);
    a.ReadFromHost();
    b.ReadFromHost();
    // The tip, then the free ends of A and B.
    TCoord points[3][2] = {};
    // Fills the tip, then the free end of A, then the free end of B.
    auto take = [&](TCoord tipX, TCoord tipY, TCoord ax, TCoord ay, TCoord bx, TCoord by) {
        points[0][0] = tipX, points[0][1] = tipY;
        points[1][0] = ax, points[1][1] = ay;
        points[2][0] = bx, points[2][1] = by;
    };
    // The first matching pair of ends is the tip. For example, A from (10, 0) to (0, 0) and B from
    // (0, 0) to (10, 5) match on A's second end and B's first, which gives tip (0, 0) followed by
    // (10, 0) and (10, 5). When no end is shared, all three points stay zero from the initializer.
    if (SamePoint(a.X1(), a.Y1(), b.X1(), b.Y1()))
        take(a.X1(), a.Y1(), a.X2(), a.Y2(), b.X2(), b.Y2());
    else if (SamePoint(a.X1(), a.Y1(), b.X2(), b.Y2()))
        take(a.X1(), a.Y1(), a.X2(), a.Y2(), b.X1(), b.Y1());
    else if (SamePoint(a.X2(), a.Y2(), b.X1(), b.Y1()))
        take(a.X2(), a.Y2(), a.X1(), a.Y1(), b.X2(), b.Y2());
    else if (SamePoint(a.X2(), a.Y2(), b.X2(), b.Y2()))
        take(a.X2(), a.Y2(), a.X1(), a.Y1(), b.X1(), b.Y1());
    const bool imperial = Board->DisplayUnitImperial();
    // The poly and its dimGraphic are closed by the two lines after the points.
    WriteLine("          (dimGraphic (poly");
    for (const auto& p : points)
        WriteLine("            (pt " + pcb::FormatLength(p[0], imperial) + " " + pcb::FormatLength(p[1], imperial) +
                          ")");
    WriteLine("          )");
    WriteLine("          )");
}

void TOrvexExporter::WriteDimText(THandle handle) {
    pcb::TPcbText text(handle);
    text.ReadFromHost();
    const pcbapi::TRect rect = text.GetBoundingRectangle();
    // Width and height are taken as int64_t, so a rectangle spanning most of the range does not
    // overflow the subtraction.
    int64_t w = int64_t{rect.Right} - rect.Left;
    int64_t h = int64_t{rect.Top} - rect.Bottom;
    const double rotation = text.Rotation();
    // The point offsets the anchor by half the rectangle: with X 1000, a width of 400 and a height
    // of 100, x is 1200 (800 when the rotation rounds to an odd quarter turn) and y is Y plus 50.
    const TCoord x = IsOddQuarterTurn(std::nearbyint(rotation)) ? Sum(text.X(), -int64_t{Half(w)})
                                                                : Sum(text.X(), Half(w));
    const TCoord y = Sum(text.Y(), Half(h));
    // Each text written appends its point after whatever the writer already pushed; WriteDimPoints
    // reads these entries by index.
    DimensionPoints.push_back({x, y});
    const bool imperial = Board->DisplayUnitImperial();
    std::string line = "          (dimGraphic (text (pt " + pcb::FormatLength(x, imperial) + " " +
                       pcb::FormatLength(y, imperial) + ") \"" + common::EscapeText(text.GetText()) +
                       "\" (textStyleRef \"" + FindTextStyle(text) + "\") ";
    // A zero rotation writes no rotation field; any other rotation is written and swaps width and
    // height for the extent, whatever its angle.
    if (rotation != 0) {
        line += "(rotation " + GeneralNumber(rotation) + ") ";
        std::swap(w, h);
    }
    line += "(justify Center) (extent " + pcb::FormatLength(RoundToCoord(static_cast<double>(w)), imperial) + " " +
            pcb::FormatLength(RoundToCoord(static_cast<double>(h)), imperial) + ") )";
    WriteLine(line);
    WriteLine("          )");
}

// Must run after the text group, since most of its entries are points that WriteDimText appended.
void TOrvexExporter::WriteDimPoints(const pcb::TPcbDimension& dimension) {
    const bool imperial = Board->DisplayUnitImperial();
    std::string line = "       ";
    auto point = [&](TCoord x, TCoord y) {
        line += " (pt " + pcb::FormatLength(x, imperial) + " " + pcb::FormatLength(y, imperial) + ")";
    };
    auto reference = [&](int32_t k) { point(dimension.Reference(k).PointX, dimension.Reference(k).PointY); };
    auto entry = [&](size_t k) { point(DimensionPoint(k).X, DimensionPoint(k).Y); };
    const int32_t n = dimension.ReferenceCount();
    // Points are laid out per type. Linear gives references 0 and 1, then the text's point;
    // Angular does the same but skips reference 2. Radial gives reference 0, the point on the arc,
    // then the text's point; RadialDiameter gives reference 0, E's free end, then the text's
    // point; Leader gives reference 0 and the text's point.
    switch (dimension.DimensionType()) {
        case pcb::LinearDimension: reference(0), reference(1), entry(0); break;
        case pcb::AngularDimension: reference(0), reference(1), reference(3), entry(0); break;
        case pcb::RadialDimension: case pcb::RadialDiameterDimension: reference(0), entry(0), entry(1); break;
        case pcb::LeaderDimension: reference(0), entry(0); break;
        case pcb::DatumDimension:
            reference(0), entry(0);
            // After reference 0 and the first text's point, the remaining references follow with
            // no further entries.
            for (int32_t k = 1; k < n; ++k) reference(k);
            break;
        case pcb::BaselineDimension:
            reference(0);
            // Reference k is paired with text k-1: three references give reference 0, reference 1,
            // text 0, reference 2, text 1.
            for (int32_t k = 1; k < n; ++k) reference(k), entry(static_cast<size_t>(k - 1));
            break;
        case pcb::CenterDimension:
            reference(0);
            // Center reads no entries; its second point is reference 0 moved CenterMarkHeight up
            // through Sum.
            point(dimension.Reference(0).PointX, Sum(dimension.Reference(0).PointY, CenterMarkHeight));
            break;
        default: break;
    }
    // All points go on one line, then " )" closes dimPoints.
    WriteLine("      (dimPoints");
    WriteLine(line + " )");
}

void TOrvexExporter::WriteDimensionEnd(const pcb::TPcbDimension& dimension) {
    const bool imperial = Board->DisplayUnitImperial();
    // The width is a third of the arrow size, rounded: an arrow size of 300000 gives a width of
    // 100000 and a height of 300000.
    WriteLine("      (arrowheadWidth " +
                      pcb::FormatLength(RoundToCoord(dimension.ArrowSize() / 3.0), imperial) + ")");
    WriteLine("      (arrowheadHeight " + pcb::FormatLength(dimension.ArrowSize(), imperial) + ")");
    WriteLine("      (dimensionID -1)");
    // Closes the record that WriteDimensionHeader opened.
    WriteLine("    )");
}

void TOrvexExporter::WriteDimGraphicsGroup(std::string_view group, size_t lists,
                                           const std::function<void(size_t)>& writeList) {
    // Opens the group; each of the `lists` iterations wraps writeList(i) in its own dimGraphics
    // list, so zero lists give an empty group.
    WriteLine("      (" + std::string(group));
    for (size_t i = 0; i < lists; ++i) {
        WriteLine(ListStart);
        writeList(i);
        WriteLine(ListEnd);
    }
    WriteLine(GroupEnd);
}

void TOrvexExporter::WriteLinearDimension(const pcb::TPcbDimension& dimension) {
    // 0 the text; A1, B1, A2, B2; D1, D2; E1, E2.
    std::array<THandle, 9> part{};
    // Texts are scanned before tracks, so a single text takes position 0 and the tracks follow
    // from position 1.
    ScanChildren(dimension, {pcb::eTextObject, pcb::eTrackObject}, [&](uint8_t kind, THandle child, int p) {
        // A child is kept only when its kind fits its position: the text at 0 and tracks at 1 to
        // 8. Two texts put a text at position 1, so slot 1 stays empty and the dimension is left
        // out; with no text, slot 0 stays empty.
        if ((p == 0) == (kind == pcb::eTextObject)) part[static_cast<size_t>(p)] = child;
        // Stops after position 8, the last role.
        return p < 8;
    });
    if (!Complete(dimension, AllFound(part))) return;
    WriteDimensionHeader(dimension);
    // Cleared before the text group, so this dimension's text becomes entry 0 whatever earlier
    // dimensions appended.
    DimensionPoints.clear();
    // Each dimension line comes before its pair of arrow sides: D1, then A1 and B1, then D2, then
    // A2 and B2.
    WriteDimGraphicsGroup("dimDimLineGraphics", 1, [&](size_t) {
        WriteDimLine(part[5]);
        WriteDimArrow(part[1], part[2]);
        WriteDimLine(part[6]);
        WriteDimArrow(part[3], part[4]);
    });
    WriteDimGraphicsGroup("dimExtLineGraphics", 1, [&](size_t) {
        WriteDimLine(part[7]);
        WriteDimLine(part[8]);
    });
    WriteDimGraphicsGroup("dimTextGraphics", 1, [&](size_t) { WriteDimText(part[0]); });
    WriteDimPoints(dimension);
    WriteDimensionEnd(dimension);
}

void TOrvexExporter::WriteAngularDimension(const pcb::TPcbDimension& dimension) {
    // 0 the text; 1, 2 the arcs R1, R2; A1, B1, A2, B2; E1, E2.
    std::array<THandle, 9> part{};
    ScanChildren(dimension, {pcb::eTextObject, pcb::eArcObject, pcb::eTrackObject},
                 [&](uint8_t kind, THandle child, int p) {
                     // Roles go by position: the text at 0, arcs at 1 and 2, and tracks at 3 to 8.
                     // Since kinds are scanned text, arc, track, only exactly one text and exactly
                     // two arcs followed by at least six tracks fill them all.
                     const uint8_t role = p == 0 ? pcb::eTextObject : p <= 2 ? pcb::eArcObject : pcb::eTrackObject;
                     if (kind == role) part[static_cast<size_t>(p)] = child;
                     return p < 8;
                 });
    if (!Complete(dimension, AllFound(part))) return;
    WriteDimensionHeader(dimension);
    DimensionPoints.clear();
    WriteDimGraphicsGroup("dimDimLineGraphics", 1, [&](size_t) {
        // Each arc is followed by its pair of arrow sides: R1 with A1 and B1, then R2 with A2 and
        // B2.
        WriteDimArc(part[1]);
        WriteDimArrow(part[3], part[4]);
        WriteDimArc(part[2]);
        WriteDimArrow(part[5], part[6]);
    });
    WriteDimGraphicsGroup("dimExtLineGraphics", 1, [&](size_t) {
        WriteDimLine(part[7]);
        WriteDimLine(part[8]);
    });
    WriteDimGraphicsGroup("dimTextGraphics", 1, [&](size_t) { WriteDimText(part[0]); });
    WriteDimPoints(dimension);
    WriteDimensionEnd(dimension);
}

void TOrvexExporter::WriteRadialDimension(const pcb::TPcbDimension& dimension) {
    // Reference 0's object is read as the measured arc; without it the dimension is left out with
    // no warning.
    const THandle arcHandle = dimension.ReferenceCount() > 0 ? dimension.Reference(0).Object : 0;
    if (arcHandle == 0) return;
    // The text; the arrow's A and B, the radius line C and the dimension line D.
    pcb::TPcbText text;
    pcb::TPcbTrack tracks[4];
    // Every part that FindDimensionParts returns must also be of track kind, or Complete reports
    // the dimension as left out.
    const bool found = FindDimensionParts(dimension, text, tracks) &&
                       std::all_of(std::begin(tracks), std::end(tracks), [](const pcb::TPcbTrack& t) {
                           return pcb::ObjectKindOf(t.Handle()) == pcb::eTrackObject;
                       });
    if (!Complete(dimension, found)) return;
    pcb::TPcbArc arc(arcHandle);
    arc.ReadFromHost();
    const pcb::TPcbTrack& c = tracks[2];
    // C's direction, which DirectionAngle gives in degrees, is turned into radians for the
    // trigonometry below.
    const double theta = pcb::DegToRad(DirectionAngle(c.X1(), c.Y1(), c.X2(), c.Y2()));
    // P is the point on the circle in C's direction: a centre of (0, 0), a radius of 1000000 and a
    // direction of 90 degrees give (0, 1000000).
    const TCoord px = Sum(arc.X(), RoundToCoord(arc.Radius() * std::cos(theta)));
    const TCoord py = Sum(arc.Y(), RoundToCoord(arc.Radius() * std::sin(theta)));
    // Takes the end of C away from the centre: X2, unless X2 lies on the centre and X1 does not;
    // when neither end is on the centre, X2 is kept.
    TCoord endX = c.X2(), endY = c.Y2();
    if (!SamePoint(c.X1(), c.Y1(), arc.X(), arc.Y()) && SamePoint(c.X2(), c.Y2(), arc.X(), arc.Y()))
        endX = c.X1(), endY = c.Y1();

    WriteDimensionHeader(dimension);
    DimensionPoints.clear();
    // P is pushed before the text, so WriteDimPoints reads P as entry 0 and the text's point as
    // entry 1.
    DimensionPoints.push_back({px, py});
    WriteDimGraphicsGroup("dimDimLineGraphics", 1, [&](size_t) { WriteDimLine(tracks[3].Handle()); });
    WriteDimGraphicsGroup("dimExtLineGraphics", 1, [&](size_t) {
        // The extension is drawn as two lines, centre to P and P to C's far end, both at C's
        // width, in place of C itself.
        WriteDimLine(arc.X(), arc.Y(), px, py, c.Width());
        WriteDimLine(px, py, endX, endY, c.Width());
        WriteDimArrow(tracks[0].Handle(), tracks[1].Handle());
    });
    WriteDimGraphicsGroup("dimTextGraphics", 1, [&](size_t) { WriteDimText(text.Handle()); });
    WriteDimPoints(dimension);
    WriteDimensionEnd(dimension);
}

void TOrvexExporter::WriteRadialDiameterDimension(const pcb::TPcbDimension& dimension) {
    // Without an object for reference 0 the dimension is left out silently, before any scan.
    if (dimension.ReferenceCount() == 0 || dimension.Reference(0).Object == 0) return;
    // 0 the text; A, B; the extension line E; the dimension line D.
    std::array<THandle, 5> part{};
    ScanChildren(dimension, {pcb::eTextObject, pcb::eTrackObject}, [&](uint8_t kind, THandle child, int p) {
        // Same rule as Linear: the text only at position 0 and tracks at 1 to 4; the scan stops
        // after position 4.
        if ((p == 0) == (kind == pcb::eTextObject)) part[static_cast<size_t>(p)] = child;
        return p < 4;
    });
    if (!Complete(dimension, AllFound(part))) return;
    WriteDimensionHeader(dimension);
    DimensionPoints.clear();
    WriteDimGraphicsGroup("dimDimLineGraphics", 1, [&](size_t) { WriteDimLine(part[4]); });
    WriteDimGraphicsGroup("dimExtLineGraphics", 1, [&](size_t) {
        WriteDimLine(part[3]);
        WriteDimArrow(part[1], part[2]);
    });
    // The end of E away from the dimension line; (0, 0) when they share none.
    pcb::TPcbTrack e(part[3]), d(part[4]);
    e.ReadFromHost();
    d.ReadFromHost();
    // True when the point is one of D's two ends, compared exactly.
    auto onD = [&](TCoord x, TCoord y) { return SamePoint(x, y, d.X1(), d.Y1()) || SamePoint(x, y, d.X2(), d.Y2()); };
    TDimensionPoint free;
    if (onD(e.X1(), e.Y1()))
        free = {e.X2(), e.Y2()};
    else if (onD(e.X2(), e.Y2()))
        free = {e.X1(), e.Y1()};
    // Pushed before the text, so the free end is entry 0 and the text's point entry 1, the order
    // WriteDimPoints reads for this type.
    DimensionPoints.push_back(free);
    WriteDimGraphicsGroup("dimTextGraphics", 1, [&](size_t) { WriteDimText(part[0]); });
    WriteDimPoints(dimension);
    WriteDimensionEnd(dimension);
}

void TOrvexExporter::WriteLeaderDimension(const pcb::TPcbDimension& dimension) {
    // The text, the arrow's A and B, the extension line E and the leader line L.
    enum { Text, A, B, E, L };
    std::array<THandle, 5> part{};
    // Texts, arcs and tracks share one run of positions; arcs take positions but fill no role.
    ScanChildren(dimension, {pcb::eTextObject, pcb::eArcObject, pcb::eTrackObject},
                 [&](uint8_t kind, THandle child, int p) {
                     // The text counts only at position 0.
                     if (kind == pcb::eTextObject && p == 0) part[Text] = child;
                     if (kind != pcb::eTrackObject) return true;
                     // With one text and two arcs the tracks start at 3: A is 3, B is 4, positions
                     // 5 to 8 are passed over, E is 9 and L is 10.
                     if (p == 3) part[A] = child;
                     if (p == 4) part[B] = child;
                     if (p == 9) part[E] = child;
                     // The first track at 1, 2 or 10 and beyond becomes L and ends the scan. With
                     // no arcs, the track at position 1 becomes L at once, which leaves A, B and E
                     // empty, so the dimension is left out.
                     if (p == 1 || p == 2 || p >= 10) {
                         part[L] = child;
                         return false;
                     }
                     return true;
                 });
    if (!Complete(dimension, AllFound(part))) return;
    WriteDimensionHeader(dimension);
    DimensionPoints.clear();
    WriteDimGraphicsGroup("dimDimLineGraphics", 1, [&](size_t) { WriteDimLine(part[L]); });
    WriteDimGraphicsGroup("dimExtLineGraphics", 1, [&](size_t) {
        WriteDimLine(part[E]);
        WriteDimArrow(part[A], part[B]);
    });
    WriteDimGraphicsGroup("dimTextGraphics", 1, [&](size_t) { WriteDimText(part[Text]); });
    WriteDimPoints(dimension);
    WriteDimensionEnd(dimension);
}

void TOrvexExporter::WriteCenterDimension(const pcb::TPcbDimension& dimension) {
    std::array<THandle, 2> part{};
    // Tracks only: the first two become the lines, and the scan stops after position 1.
    ScanChildren(dimension, {pcb::eTrackObject}, [&](uint8_t, THandle child, int p) {
        part[static_cast<size_t>(p)] = child;
        return p < 1;
    });
    if (!Complete(dimension, AllFound(part))) return;
    WriteDimensionHeader(dimension);
    // Cleared even though no entry is read: WriteDimPoints builds both Center points from
    // reference 0.
    DimensionPoints.clear();
    WriteDimGraphicsGroup("dimDimLineGraphics", 1, [&](size_t) {
        WriteDimLine(part[0]);
        WriteDimLine(part[1]);
    });
    WriteDimGraphicsGroup("dimExtLineGraphics");
    WriteDimGraphicsGroup("dimTextGraphics");
    WriteDimPoints(dimension);
    WriteDimensionEnd(dimension);
}

void TOrvexExporter::WriteDatumDimension(const pcb::TPcbDimension& dimension) {
    // A dimension off the axes is left out without a warning.
    if (!AlongAnAxis(dimension)) return;
    std::vector<THandle> texts, tracks;
    // Texts and tracks are kept apart in scan order, so text i is paired with track i below.
    ScanChildren(dimension, {pcb::eTextObject, pcb::eTrackObject}, [&](uint8_t kind, THandle child, int) {
        (kind == pcb::eTextObject ? texts : tracks).push_back(child);
        return true;
    });
    // At least as many texts as tracks are needed; three texts and two tracks give two lists in
    // each group, and the third text is not written. Zero tracks pass as well.
    if (!Complete(dimension, texts.size() >= tracks.size())) return;
    WriteDimensionHeader(dimension);
    DimensionPoints.clear();
    WriteDimGraphicsGroup("dimDimLineGraphics");
    WriteDimGraphicsGroup("dimExtLineGraphics", tracks.size(), [&](size_t i) { WriteDimLine(tracks[i]); });
    WriteDimGraphicsGroup("dimTextGraphics", tracks.size(), [&](size_t i) { WriteDimText(texts[i]); });
    WriteDimPoints(dimension);
    WriteDimensionEnd(dimension);
}

void TOrvexExporter::WriteBaselineDimension(const pcb::TPcbDimension& dimension) {
    // Like Datum, a dimension off the axes is left out without a warning.
    if (!AlongAnAxis(dimension)) return;
    // Per text: A1, B1, A2, B2, D1, D2, E1, E2 by their position after it.
    struct TGroup {
        THandle Text = 0;
        std::array<THandle, 8> Tracks{};
    };
    std::vector<TGroup> groups;
    int afterText = 0;
    // Kind 0 scans all kinds together, so children arrive in the host's order and each text starts
    // a group.
    ScanChildren(dimension, {0}, [&](uint8_t kind, THandle child, int) {
        if (kind == pcb::eTextObject) {
            groups.push_back({child, {}});
            afterText = 0;
            return true;
        }
        // Every child after a text takes a position, whatever its kind; a non-track child uses its
        // slot but leaves it empty, so the dimension is left out.
        ++afterText;
        // Children before the first text, and those past the eighth after a text, are passed over:
        // a text with 8 tracks, then another text with 8 tracks, gives two full groups.
        if (kind == pcb::eTrackObject && !groups.empty() && afterText <= 8)
            groups.back().Tracks[static_cast<size_t>(afterText - 1)] = child;
        return true;
    });
    // Each group needs all eight tracks; with no text at all there are no groups, so the test
    // passes and every group is written with zero lists.
    const bool found = std::all_of(groups.begin(), groups.end(), [](const TGroup& g) { return AllFound(g.Tracks); });
    if (!Complete(dimension, found)) return;
    WriteDimensionHeader(dimension);
    DimensionPoints.clear();
    // Each group keeps the same order as Linear: D1, A1 with B1, D2, then A2 with B2.
    WriteDimGraphicsGroup("dimDimLineGraphics", groups.size(), [&](size_t i) {
        const TGroup& g = groups[i];
        WriteDimLine(g.Tracks[4]);
        WriteDimArrow(g.Tracks[0], g.Tracks[1]);
        WriteDimLine(g.Tracks[5]);
        WriteDimArrow(g.Tracks[2], g.Tracks[3]);
    });
    WriteDimGraphicsGroup("dimExtLineGraphics", groups.size(), [&](size_t i) {
        WriteDimLine(groups[i].Tracks[6]);
        WriteDimLine(groups[i].Tracks[7]);
    });
    // Texts are written in group order, so entry k is group k's text, which WriteDimPoints pairs
    // with reference k+1.
    WriteDimGraphicsGroup("dimTextGraphics", groups.size(), [&](size_t i) { WriteDimText(groups[i].Text); });
    WriteDimPoints(dimension);
    WriteDimensionEnd(dimension);
}

}  // namespace translator
