// Copper pours and split planes: their outlines as points, arcs walked every
// 10 degrees. A pour is written unpoured; the target pours it again.
//
// The host's polygon and split plane records carry at most 5001 outline
// segments but report the whole count. A longer outline is written as far as
// the record carries it, and the report says how many segments it had and
// that only the first 5001 were exported: nothing is cut without a word.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <memory>

#include "board/PCBProcs.h"
#include "board/Pcbclass.h"
#include "report/LogReport.h"
#include "report/NegativeCoords.h"
#include "translator/Save.h"

namespace translator {

using pcbapi::TCoord;
using pcbapi::THandle;

namespace {

// Half of the 10 mil within which a vertex counts as the arc's start.
constexpr TCoord ArcStartTolerance = 100000;
constexpr double ArcStepDegrees = 10;
// A walk never goes further round than one full turn: more would only draw
// the same points again.
constexpr int MaxArcSteps = 36;
// The width a split plane is written with: 8 mil.
constexpr TCoord PlaneOutlineWidth = 80000;

TCoord Shifted(TCoord value, TCoord shift) { return RoundToCoord(static_cast<double>(int64_t{value} - shift)); }

TCoord OffsetBy(TCoord value, double product) {
    return RoundToCoord(static_cast<double>(value) + static_cast<double>(RoundToCoord(product)));
}

// The host reports the whole length of an outline in the record's count,
// but its record carries only the first MaxOutlineSegments segments.
template <typename TOutline>
void WarnWhenOutlineCut(const TOutline& outline, const char* what) {
    if (outline.HostSegmentCount() <= pcbapi::MaxOutlineSegments) return;
    char message[256];
    std::snprintf(message, sizeof message,
                  "%s On Layer %s has %d outline segments; only the first %d could be read and exported", what,
                  std::string(pcb::LayerName(outline.Layer())).c_str(), outline.HostSegmentCount(),
                  pcbapi::MaxOutlineSegments);
    report::LogWarning(message);
}

}  // namespace

TCoord RoundToCoord(double value) {
    if (std::isnan(value)) return 0;
    const double rounded = std::nearbyint(value);
    if (rounded <= std::numeric_limits<TCoord>::min()) return std::numeric_limits<TCoord>::min();
    if (rounded >= std::numeric_limits<TCoord>::max()) return std::numeric_limits<TCoord>::max();
    return static_cast<TCoord>(rounded);
}

bool IsVertexAtArcStart(TCoord centreX, TCoord centreY, TCoord vertexX, TCoord vertexY, TCoord radius,
                        double startAngle) {
    const double a = pcb::DegToRad(startAngle);
    const int64_t x = OffsetBy(centreX, radius * std::cos(a));
    const int64_t y = OffsetBy(centreY, radius * std::sin(a));
    return std::llabs(x - vertexX) < ArcStartTolerance && std::llabs(y - vertexY) < ArcStartTolerance;
}

std::string TOrvexExporter::PourTypeName(const pcb::TPcbPolygon& polygon) {
    if (polygon.TrackWidth() > polygon.Grid()) return "SolidPour";
    switch (polygon.HatchStyle()) {
        case 0: return "Hatch90Pour";
        case 1: return "Hatch45Pour";
        case 2: return "VertPour";
        case 3: case 4: return "HorizPour";
        default: return "SolidPour";
    }
}

bool TOrvexExporter::OutlineShift() const {
    return NegativeCoordsMode == report::ncShift && (ShiftX != 0 || ShiftY != 0);
}

bool TOrvexExporter::WriteOutlinePoints(std::span<const pcbapi::TOutlineSegment> segments, bool shift) {
    const bool imperial = Board->DisplayUnitImperial();
    auto writePoint = [&](TCoord x, TCoord y) {
        WriteLine("        (pt " + pcb::FormatLength(x, imperial) + " " + pcb::FormatLength(y, imperial) + ")");
    };
    bool arcMet = false;
    for (const pcbapi::TOutlineSegment& s : segments) {
        const TCoord vx = shift ? Shifted(s.VX, ShiftX) : s.VX;
        const TCoord vy = shift ? Shifted(s.VY, ShiftY) : s.VY;
        if (s.Kind == 0) {
            writePoint(vx, vy);
            continue;
        }
        arcMet = true;
        const TCoord cx = shift ? Shifted(s.CX, ShiftX) : s.CX;
        const TCoord cy = shift ? Shifted(s.CY, ShiftY) : s.CY;
        const double radius = s.Radius;
        auto writeArcPoint = [&](double a) {
            const double r = pcb::DegToRad(a);
            writePoint(OffsetBy(cx, radius * std::cos(r)), OffsetBy(cy, radius * std::sin(r)));
        };
        if (IsVertexAtArcStart(cx, cy, vx, vy, s.Radius, s.Angle1)) {
            double end = s.Angle2 < s.Angle1 ? s.Angle2 + 360 : s.Angle2;
            end = std::fmin(end, s.Angle1 + 360);
            double a = s.Angle1;
            for (int step = 0; step <= MaxArcSteps && a <= end; ++step, a += ArcStepDegrees) writeArcPoint(a);
        } else {
            double end = s.Angle1 > s.Angle2 ? s.Angle1 - 360 : s.Angle1;
            end = std::fmax(end, s.Angle2 - 360);
            double a = s.Angle2;
            for (int step = 0; step <= MaxArcSteps && a >= end; ++step, a -= ArcStepDegrees) writeArcPoint(a);
        }
    }
    return arcMet;
}

void TOrvexExporter::WriteCopperPour(THandle handle) {
    if (!NegativeCoordsFilter(handle)) return;
    // The record holds a whole outline: too large for the stack.
    const auto polygon = std::make_unique<pcb::TPcbPolygon>(handle);
    polygon->ReadFromHost();
    const bool imperial = Board->DisplayUnitImperial();
    WriteLine("    (copperPour95");
    WriteLine("      (pourType " + PourTypeName(*polygon) + ")");
    if (polygon->Net() != 0) WriteNetRef(polygon->Net(), true, 6);
    WriteLine("      (width " + pcb::FormatLength(polygon->TrackWidth(), imperial) + ")");
    WriteLine("      (pourSpacing " + pcb::FormatLength(polygon->Grid(), imperial) + ")");
    WriteLine("      (pourBackoff 10.0)");
    WriteLine("      (pourSmoothness 1)");
    WriteLine(polygon->RemoveDead() ? "      (islandRemoval Unconnected)" : "      (islandRemoval None)");
    WriteLine("      (pcbPoly");
    const bool arcMet =
        WriteOutlinePoints({polygon->Segments(), static_cast<size_t>(polygon->SegmentCount())}, OutlineShift());
    if (polygon->Net() != 0) WriteNetRef(polygon->Net(), true, 8);
    WriteLine("      )");
    WriteLine("    )");
    WarnWhenOutlineCut(*polygon, "Polygon");
    if (arcMet) report::LogWarning("Arcs In Polygon have been converted to Line Segments");
    report::LogWarning("Polygon has been imported as unpoured.  It will need to be repoured in VORN");
}

void TOrvexExporter::WritePlaneObject(THandle handle) {
    if (!NegativeCoordsFilter(handle)) return;
    const auto plane = std::make_unique<pcb::TPcbSplitPlane>(handle);
    plane->ReadFromHost();
    WriteLine("    (planeObj");
    WriteLine("      (width " + pcb::FormatLength(PlaneOutlineWidth, Board->DisplayUnitImperial()) + ")");
    WriteLine("      (pcbPoly");
    const bool arcMet =
        WriteOutlinePoints({plane->Segments(), static_cast<size_t>(plane->SegmentCount())}, OutlineShift());
    if (plane->Net() != 0) WriteNetRef(plane->Net(), true, 8);
    WriteLine("      )");
    if (plane->Net() != 0) WriteNetRef(plane->Net(), true, 6);
    WriteLine("    )");
    WarnWhenOutlineCut(*plane, "Split Plane");
    if (arcMet) report::LogWarning("Arcs In Split Plane Polygon have been converted to Line Segments");
}

}  // namespace translator
