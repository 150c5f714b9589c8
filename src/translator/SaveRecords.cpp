// The records of single board primitives: lines, arcs, pads, vias, fills,
// texts, coordinate markers, the attributes of placed components and net
// references. The same writers serve the footprints of a library document
// (library section) and the free objects of a board (design section).
//
// Every host text written between quotes goes through EscapeText, also pad
// designators, so that a name holding a quote or a backslash cannot end the
// value early; names without those characters come out unchanged.
//
// Each writer reads its object's wrapper once and takes every property from
// it: the reads by handle would read the whole object again per property.
#include <cmath>
#include <cstdlib>
#include <limits>
#include <string>

#include "board/PCBProcs.h"
#include "board/PcbApiBinding.h"
#include "board/Pcbclass.h"
#include "common/Strings.h"
#include "report/LogReport.h"
#include "translator/Save.h"

namespace translator {

using pcbapi::TCoord;
using pcbapi::THandle;

namespace {

// A track shorter than this in both X and Y draws nothing (host units).
constexpr int64_t ShortestLine = 10;

// The object kinds that draw a coordinate marker: arcs, tracks and texts.
constexpr pcbapi::TKindSet CoordinateDrawingKinds = pcb::KindSet({pcb::eArcObject, pcb::eTrackObject, pcb::eTextObject});

// A difference of two host lengths, kept inside the range of one.
TCoord Difference(TCoord a, TCoord b) {
    const int64_t d = int64_t{a} - int64_t{b};
    if (d > std::numeric_limits<TCoord>::max()) return std::numeric_limits<TCoord>::max();
    if (d < std::numeric_limits<TCoord>::min()) return std::numeric_limits<TCoord>::min();
    return static_cast<TCoord>(d);
}

// The angle brought into 0 <= angle < 360.
double NormalizedAngle(double angle) {
    double r = std::fmod(angle, 360.0);
    if (r < 0) r += 360;
    return r >= 360 ? r - 360 : r;
}

std::string Quoted(std::string_view text) { return "\"" + common::EscapeText(text) + "\""; }

}  // namespace

TCoord TOrvexExporter::Corrected(TCoord value) const {
    return pcb::LibraryCorrected(value, Board->IsLibrary(), CurrentPatternIndex);
}

std::string TOrvexExporter::Length(TCoord value) const { return pcb::FormatLength(value, Board->DisplayUnitImperial()); }

void TOrvexExporter::WriteLength(TCoord value) { pcb::AppendLength(OpenLine, value, Board->DisplayUnitImperial()); }

void TOrvexExporter::Write(std::string_view text) { OpenLine += text; }

void TOrvexExporter::WriteLine(std::string_view text) {
    OpenLine += text;
    OutFile.WriteLine(OpenLine);
    OpenLine.clear();
}

std::string TOrvexExporter::NetRefText(const std::string& name) const {
    if (common::SameText(name, "(Multiple Nets)") || common::SameText(name, "(No Net)")) return {};
    // The name the netlist gave the net, so that every reference matches it.
    return "(netNameRef " + Quoted(NetOutputName(name)) + ")";
}

void TOrvexExporter::WriteNetRefText(std::string_view text, bool lineEnd, int indent) {
    if (text.empty()) return;
    OpenLine.append(static_cast<size_t>(indent), ' ');
    Write(text);
    if (lineEnd)
        WriteLine();
    else
        Write(" ");
}

void TOrvexExporter::WriteNetNameRef(const std::string& name, bool lineEnd, int indent) {
    WriteNetRefText(NetRefText(name), lineEnd, indent);
}

void TOrvexExporter::WriteNetRef(THandle net, bool lineEnd, int indent) {
    if (net != LastRefNet || !LastRefText) {
        auto [it, added] = NetRefTexts.try_emplace(net);
        if (added) it->second = NetRefText(pcb::NameOf(net));
        LastRefNet = net;
        LastRefText = &it->second;
    }
    WriteNetRefText(*LastRefText, lineEnd, indent);
}

void TOrvexExporter::WriteLineRecord(THandle track) {
    if (!NegativeCoordsFilter(track)) return;
    pcb::TPcbTrack t(track);
    t.ReadFromHost();
    const TCoord x1 = Corrected(t.X()), y1 = Corrected(t.Y()), x2 = Corrected(t.X2()), y2 = Corrected(t.Y2());
    if (std::llabs(int64_t{x1} - x2) < ShortestLine && std::llabs(int64_t{y1} - y2) < ShortestLine) return;
    if (!InDesignSection) Write("    ");
    Write("    (line (pt ");
    WriteLength(x1);
    Write(" ");
    WriteLength(y1);
    Write(") (pt ");
    WriteLength(x2);
    Write(" ");
    WriteLength(y2);
    Write(") (width ");
    WriteLength(t.Width());
    Write(") ");
    if (InDesignSection && t.Net() != 0) WriteNetRef(t.Net(), false, 0);
    WriteLine(")");
}

void TOrvexExporter::WriteArcRecord(THandle arc) {
    if (!NegativeCoordsFilter(arc)) return;
    pcb::TPcbArc a(arc);
    a.ReadFromHost();
    double sweep = a.EndAngle() - a.StartAngle();
    if (sweep < 0) sweep += 360;
    if (!InDesignSection) Write("    ");
    Write("    (arc (pt " + Length(Corrected(a.X())) + " " + Length(Corrected(a.Y())) + ") (radius " +
          Length(a.Radius()) + ") (startAngle " + pcb::FormatAngle(a.StartAngle()) + ") (sweepAngle " +
          pcb::FormatAngle(sweep) + ") (width " + Length(a.LineWidth()) + ") ");
    if (InDesignSection && a.Net() != 0) WriteNetRef(a.Net(), false, 0);
    WriteLine(")");
}

void TOrvexExporter::WritePadRecord(THandle pad, int32_t padNumber) {
    if (!NegativeCoordsFilter(pad)) return;
    pcb::TPcbPad p(pad);
    p.ReadFromHost();
    if (!InDesignSection) Write("    ");
    Write("    (pad (padNum " + std::to_string(padNumber) + ") (padStyleRef \"" + FindPadStyle(p) + "\") (pt ");
    WriteLength(Corrected(p.X()));
    Write(" ");
    WriteLength(Corrected(p.Y()));
    Write(") ");
    if (p.Rotation() != 0) Write("(rotation " + pcb::FormatAngle(p.Rotation()) + ")");
    if (InDesignSection && p.Net() != 0) WriteNetRef(p.Net(), false, 0);
    if (!InDesignSection) Write("(defaultPinDes " + Quoted(p.GetName()) + ")");
    WriteLine(")");
}

void TOrvexExporter::WriteViaRecord(THandle via) {
    if (!NegativeCoordsFilter(via)) return;
    pcb::TPcbVia v(via);
    v.ReadFromHost();
    if (!InDesignSection) Write("    ");
    Write("    (via (viaStyleRef \"" + FindViaStyle(v) + "\") (pt ");
    WriteLength(Corrected(v.X()));
    Write(" ");
    WriteLength(Corrected(v.Y()));
    Write(") ");
    if (v.Rotation() != 0) Write("(rotation " + pcb::FormatAngle(v.Rotation()) + ")");
    if (InDesignSection && v.Net() != 0) WriteNetRef(v.Net(), false, 0);
    WriteLine(")");
}

void TOrvexExporter::WriteFillPolygon(THandle fill) {
    if (!NegativeCoordsFilter(fill)) return;
    pcb::TPcbFill f(fill);
    f.ReadFromHost();
    // The rectangle around the fill: its rotation is not kept otherwise.
    const pcbapi::TRect r = f.GetBoundingRectangle();
    const TCoord left = Corrected(r.Left), bottom = Corrected(r.Bottom);
    const TCoord right = Corrected(r.Right), top = Corrected(r.Top);
    const std::string p = InDesignSection ? "" : "  ";
    WriteLine(p + "    (pcbPoly ");
    WriteLine();
    const auto corner = [&](TCoord x, TCoord y) { WriteLine(p + "      (pt " + Length(x) + " " + Length(y) + ")"); };
    corner(left, bottom);
    corner(right, bottom);
    corner(right, top);
    corner(left, top);
    if (InDesignSection && f.Net() != 0) WriteNetRef(f.Net(), true, 6);
    WriteLine(p + "    )");
}

void TOrvexExporter::WriteTextRecord(THandle text) {
    if (!NegativeCoordsFilter(text)) return;
    pcb::TPcbText t(text);
    t.ReadFromHost();
    const std::string s = t.GetText();
    const std::string at = "(pt " + Length(Corrected(t.X())) + " " + Length(Corrected(t.Y())) + ") ";
    if (common::SameText(s, ".Designator")) {
        RefDesWritten = true;
        WriteLine("      (attr \"RefDes\" \"\" " + at + "(isVisible True) (textStyleRef \"(Default)\") )");
        return;
    }
    if (common::SameText(s, ".Comment")) {
        WriteLine("      (attr \"Value\" \"\" " + at + "(isVisible True) (textStyleRef \"(Default)\") )");
        return;
    }
    if (common::HasControlCharacters(s)) report::LogControlCharacters("Text " + s);
    Write("      (text " + at + Quoted(s) + " (textStyleRef \"" + FindTextStyle(t) + "\") ");
    if (t.Rotation() != 0) Write("(rotation " + pcb::FormatAngle(t.Rotation()) + ") ");
    if (t.Mirrored()) Write("(isFlipped True) ");
    WriteLine(")");
}

void TOrvexExporter::WriteCoordinate(THandle coordinate) {
    if (!NegativeCoordsFilter(coordinate)) return;
    pcb::TPcbCoordinate c(coordinate);
    c.ReadFromHost();
    const pcb::TPcbSpatialIterator iterator(Board->Handle(), c.GetBoundingRectangle(), CoordinateDrawingKinds,
                                            pcb::TLayerSet::Range(pcb::TopLayer, pcb::ConnectLayer));
    uint8_t kind = 0;
    for (THandle h = iterator.First(kind); h != 0; h = iterator.Next(kind)) {
        if (pcb::OwnerGroupOf(h) != coordinate) continue;
        pcb::PcbApi_Percent_Update();
        switch (kind) {
            case pcb::eArcObject: WriteArcRecord(h); break;
            case pcb::eTrackObject: WriteLineRecord(h); break;
            case pcb::eTextObject: WriteTextRecord(h); break;
            default: break;
        }
    }
}

namespace {

// The attribute of a component's designator or comment text.
std::string ComponentAttr(const TOrvexExporter& exporter, const pcb::TPcbComponent& component, const char* name,
                          THandle textHandle, bool shown) {
    pcb::TPcbText text(textHandle);
    text.ReadFromHost();
    std::string line = std::string("        (attr \"") + name + "\" \"\" (pt " +
                       exporter.Length(Difference(exporter.Corrected(text.X()), component.X())) + " " +
                       exporter.Length(Difference(exporter.Corrected(text.Y()), component.Y())) + ") ";
    const double rotation = NormalizedAngle(text.Rotation());
    if (rotation != 0) line += "(rotation " + pcb::FormatAngle(rotation) + ") ";
    if (component.Layer() == pcb::BottomLayer) line += "(isFlipped True) ";
    line += shown ? "(isVisible True) " : "(isVisible False) ";
    return line + "(textStyleRef \"" + exporter.FindTextStyle(text) + "\") )";
}

}  // namespace

void TOrvexExporter::WriteRefDesAttr(const pcb::TPcbComponent& component) {
    WriteLine(ComponentAttr(*this, component, "RefDes", component.NameText(), component.NameOn()));
}

void TOrvexExporter::WriteValueAttr(const pcb::TPcbComponent& component) {
    WriteLine(ComponentAttr(*this, component, "Value", component.CommentText(), component.CommentOn()));
}

}  // namespace translator
