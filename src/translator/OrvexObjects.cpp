#include "translator/OrvexObjects.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

#include "board/PCBProcs.h"
#include "board/Pcbclass.h"
#include "common/Strings.h"
#include "report/LogReport.h"
#include "shell/ExportRun.h"
#include "translator/LayerList.h"
#include "translator/Save.h"

namespace translator {
namespace {

using namespace pcb;

// Signatures wrap around in 32 bits: they are computed in unsigned arithmetic
// and read as signed values.
uint32_t U(int64_t value) { return static_cast<uint32_t>(static_cast<uint64_t>(value)); }

// R(x): the value rounded to the nearest integer (halves to even), taken
// modulo 2^32; a value that is not finite counts 0.
uint32_t R(double value) {
    if (!std::isfinite(value)) return 0;
    const double wrapped = std::fmod(std::nearbyint(value), 4294967296.0);
    return U(static_cast<int64_t>(wrapped));
}

int32_t AsSigned(uint32_t value) { return static_cast<int32_t>(value); }

uint32_t N(std::string_view text) { return TOrvexObject::NameSignature(text); }

// Character classes of the collation, in their order.
constexpr int CollationClass(unsigned char c) {
    if (c >= 128) return 3;
    if (c >= '0' && c <= '9') return 1;
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z')) return 2;
    return 0;
}

constexpr unsigned char FoldCase(unsigned char c) {
    return (c >= 'a' && c <= 'z') ? static_cast<unsigned char>(c - 32) : c;
}

// Per character its place in the collation: its class, then its code once
// the case is folded. Characters of the same place compare equal.
constexpr std::array<uint16_t, 256> MakeCollationRanks() {
    std::array<uint16_t, 256> ranks{};
    for (int c = 0; c < 256; ++c) {
        const unsigned char folded = FoldCase(static_cast<unsigned char>(c));
        ranks[static_cast<size_t>(c)] = static_cast<uint16_t>(CollationClass(folded) << 8 | folded);
    }
    return ranks;
}
constexpr std::array<uint16_t, 256> CollationRanks = MakeCollationRanks();

std::string NetNameOf(const TPCBObject& object) {
    const THandle net = object.Net();
    return net ? NameOf(net) : std::string();
}

// The net clause of a primitive's record; the net is named as the netlist
// defines it.
std::string NetClause(const std::string& net, const char* indent, const char* end) {
    if (net.empty()) return {};
    return std::string(indent) + "(netNameRef \"" + common::EscapeText(common::ShortName(net, 20)) + "\")" + end;
}

template <class T>
const T* As(const TOrvexObject& object) {
    return dynamic_cast<const T*>(&object);
}

}  // namespace

int CompareKeys(std::string_view a, std::string_view b) {
    const size_t n = std::min(a.size(), b.size());
    for (size_t i = 0; i < n; ++i) {
        const uint16_t rankA = CollationRanks[static_cast<unsigned char>(a[i])];
        const uint16_t rankB = CollationRanks[static_cast<unsigned char>(b[i])];
        if (rankA != rankB) return rankA < rankB ? -1 : 1;
    }
    if (a.size() == b.size()) return 0;
    return a.size() < b.size() ? -1 : 1;
}

// --- the base ------------------------------------------------------------------

uint16_t TOrvexObject::NameSignature(std::string_view text) {
    auto value = static_cast<uint16_t>(text.size());
    for (const char c : text) {
        value = static_cast<uint16_t>((value << 1) | (value >> 15));
        value = static_cast<uint16_t>(value ^ static_cast<unsigned char>(c));
    }
    return value;
}

bool TOrvexObject::SameContents(const TOrvexObject& other) const {
    return TypeName == other.TypeName && NetName == other.NetName;
}

bool TOrvexObject::IsImperial() const {
    // The exporter read the same board's display unit when it began, and an
    // export never changes it: a linked object need not ask the host again.
    if (Links_) return Links_->Board->DisplayUnitImperial();
    TPcbBoard board(shell::ExportBoardHandle());
    board.ReadWrite(1);
    return board.DisplayUnitImperial();
}

std::string TOrvexObject::FindPadStyle(const TPcbPad& pad) const {
    return Links_ ? Links_->AnalysedPadStyle(pad) : "(Default)";
}

std::string TOrvexObject::FindViaStyle(const TPcbVia& via) const {
    return Links_ ? Links_->FindViaStyle(via) : "(Default)";
}

std::string TOrvexObject::FindTextStyle(const TPcbText& text) const {
    return Links_ ? Links_->FindTextStyle(text) : "(Default)";
}

// --- pads and vias ---------------------------------------------------------------

// A pattern's pad has no net: the net is the placed component's.
void TOrvexPad::ReadFrom(const TPCBObject& source) {
    const auto& pad = static_cast<const TPcbPad&>(source);
    Name = pad.GetName();
    X = pad.X();
    Y = pad.Y();
    Rotation = pad.Rotation();
    StyleName = FindPadStyle(pad);
}

void TOrvexPad::ComputeSignature() {
    Signature = AsSigned(N(Name) + N(StyleName) + 47u * U(X) + 119u * U(Y) + R(Rotation * 97) + N(NetName));
}

void TOrvexPad::Write(common::TTextFile& file) const {
    const bool imperial = IsImperial();
    std::string line = "        (pad (padNum " + std::to_string(PadNumber) + ") (padStyleRef \"" + StyleName +
                       "\") (pt " + FormatLength(X, imperial) + " " + FormatLength(Y, imperial) + ") ";
    if (Rotation != 0) line += "(rotation " + FormatAngle(Rotation) + ")";
    file.WriteLine(line + NetClause(NetName, "", " ") + ")");
}

bool TOrvexPad::SameContents(const TOrvexObject& other) const {
    const auto* pad = As<TOrvexPad>(other);
    return pad && TOrvexObject::SameContents(other) && Name == pad->Name && PadNumber == pad->PadNumber &&
           StyleName == pad->StyleName && X == pad->X && Y == pad->Y && Rotation == pad->Rotation;
}

void TOrvexVia::ReadFrom(const TPCBObject& source) {
    const auto& via = static_cast<const TPcbVia&>(source);
    X = via.X();
    Y = via.Y();
    NetName = NetNameOf(via);
    StyleName = FindViaStyle(via);
}

void TOrvexVia::ComputeSignature() { Signature = AsSigned(N(StyleName) + 137u * U(X) + 71u * U(Y) + N(NetName)); }

void TOrvexVia::Write(common::TTextFile& file) const {
    const bool imperial = IsImperial();
    file.WriteLine("        (via (viaStyleRef \"" + StyleName + "\") (pt " + FormatLength(X, imperial) + " " +
                   FormatLength(Y, imperial) + ") " + NetClause(NetName, "", " ") + ")");
}

bool TOrvexVia::SameContents(const TOrvexObject& other) const {
    const auto* via = As<TOrvexVia>(other);
    return via && TOrvexObject::SameContents(other) && StyleName == via->StyleName && X == via->X && Y == via->Y;
}

// --- lines, arcs, texts, fills ------------------------------------------------------

void TOrvexLine::ReadFrom(const TPCBObject& source) {
    const auto& track = static_cast<const TPcbTrack&>(source);
    X1 = track.X1();
    Y1 = track.Y1();
    X2 = track.X2();
    Y2 = track.Y2();
    Width = track.Width();
    NetName = NetNameOf(track);
}

void TOrvexLine::ComputeSignature() {
    Signature = AsSigned(13u * U(X1) + 17u * U(Y1) + 117u * U(X2) + 117u * U(Y2) + 431u * U(Width) + N(NetName));
}

void TOrvexLine::Write(common::TTextFile& file) const {
    const bool imperial = IsImperial();
    const auto v = [&](TCoord x) { return FormatLength(x, imperial); };
    file.WriteLine("        (line (pt " + v(X1) + " " + v(Y1) + ") (pt " + v(X2) + " " + v(Y2) + ") (width " +
                   v(Width) + ") " + NetClause(NetName, "", " ") + ")");
}

bool TOrvexLine::SameContents(const TOrvexObject& other) const {
    const auto* line = As<TOrvexLine>(other);
    return line && TOrvexObject::SameContents(other) && X1 == line->X1 && Y1 == line->Y1 && X2 == line->X2 &&
           Y2 == line->Y2 && Width == line->Width;
}

TOrvexArc::TOrvexArc(THandle handle)
    : TOrvexObject(handle), Radius(MilsToCoord(20)), LineWidth(MilsToCoord(10)) {
    TypeName = "Arc";
}

void TOrvexArc::ReadFrom(const TPCBObject& source) {
    const auto& arc = static_cast<const TPcbArc&>(source);
    X = arc.X();
    Y = arc.Y();
    Radius = arc.Radius();
    StartAngle = arc.StartAngle();
    SweepAngle = arc.EndAngle() - arc.StartAngle();
    if (SweepAngle < 0) SweepAngle += 360;
    LineWidth = arc.LineWidth();
    NetName = NetNameOf(arc);
}

void TOrvexArc::ComputeSignature() {
    Signature = AsSigned(45u * U(X) + 21u * U(Y) + 17u * U(Radius) + R((StartAngle + 0.1) * 54000) +
                         R((SweepAngle + 0.032) * 51000) + 771u * U(LineWidth));
}

void TOrvexArc::Write(common::TTextFile& file) const {
    const bool imperial = IsImperial();
    const auto v = [&](TCoord x) { return FormatLength(x, imperial); };
    file.WriteLine("        (arc (pt " + v(X) + " " + v(Y) + ") (radius " + v(Radius) + ") (startAngle " +
                   FormatAngle(StartAngle) + ") (sweepAngle " + FormatAngle(SweepAngle) + ") (width " + v(LineWidth) +
                   ") " + NetClause(NetName, "", " ") + ")");
}

bool TOrvexArc::SameContents(const TOrvexObject& other) const {
    const auto* arc = As<TOrvexArc>(other);
    return arc && TOrvexObject::SameContents(other) && X == arc->X && Y == arc->Y && Radius == arc->Radius &&
           StartAngle == arc->StartAngle && SweepAngle == arc->SweepAngle && LineWidth == arc->LineWidth;
}

void TOrvexText::ReadFrom(const TPCBObject& source) {
    const auto& text = static_cast<const TPcbText&>(source);
    X = text.X();
    Y = text.Y();
    Text = text.GetText();
    Rotation = text.Rotation();
    Mirrored = text.Mirrored();
    StyleName = FindTextStyle(text);
}

void TOrvexText::ComputeSignature() {
    uint32_t signature = 37u * U(X) + 43u * U(Y) + N(Text) + N(StyleName) + R(Rotation * 2.13);
    if (Mirrored) signature = ~signature;
    Signature = AsSigned(signature);
}

void TOrvexText::Write(common::TTextFile& file) const {
    const bool imperial = IsImperial();
    std::string line = "        (text (pt " + FormatLength(X, imperial) + " " + FormatLength(Y, imperial) + ") \"" +
                       common::EscapeText(Text) + "\" (textStyleRef \"" + StyleName + "\") ";
    if (Rotation != 0) line += "(rotation " + FormatAngle(Rotation) + ") ";
    if (Mirrored) line += "(isFlipped True) ";
    file.WriteLine(line + ")");
}

bool TOrvexText::SameContents(const TOrvexObject& other) const {
    const auto* text = As<TOrvexText>(other);
    return text && TOrvexObject::SameContents(other) && X == text->X && Y == text->Y && Text == text->Text &&
           StyleName == text->StyleName && Rotation == text->Rotation && Mirrored == text->Mirrored;
}

void TOrvexPcbPoly::ReadFrom(const TPCBObject& source) {
    const auto& fill = static_cast<const TPcbFill&>(source);
    Points = {{fill.X1(), fill.Y1()}, {fill.X2(), fill.Y1()}, {fill.X2(), fill.Y2()}, {fill.X1(), fill.Y2()}};
    NetName = NetNameOf(fill);
}

void TOrvexPcbPoly::ComputeSignature() {
    uint32_t signature = N(NetName);
    uint32_t k = 1;
    for (const auto& [x, y] : Points) {
        signature += 27u * k * U(x) + 23u * k * U(y);
        ++k;
    }
    Signature = AsSigned(signature);
}

void TOrvexPcbPoly::Write(common::TTextFile& file) const {
    if (Points.empty()) return;
    const bool imperial = IsImperial();
    file.WriteLine("      (pcbPoly ");
    for (const auto& [x, y] : Points)
        file.WriteLine("        (pt " + FormatLength(x, imperial) + " " + FormatLength(y, imperial) + ")");
    if (!NetName.empty()) file.WriteLine(NetClause(NetName, "        ", " "));
    file.WriteLine("      )");
}

bool TOrvexPcbPoly::SameContents(const TOrvexObject& other) const {
    const auto* poly = As<TOrvexPcbPoly>(other);
    return poly && TOrvexObject::SameContents(other) && Points == poly->Points;
}

// --- the containers ------------------------------------------------------------------

namespace {

// The key under which a container files an object: its type name and
// signature.
std::string ObjectKey(const TOrvexObject& object) { return object.TypeName + std::to_string(object.Signature); }

bool SameLists(const TSortedList<TOrvexObject>& a, const TSortedList<TOrvexObject>& b) {
    if (a.Size() != b.Size()) return false;
    return std::equal(a.begin(), a.end(), b.begin(), [](const auto& x, const auto& y) {
        return CompareKeys(x.first, y.first) == 0 && x.second->SameContents(*y.second);
    });
}

// The component's designator and comment: the iterator over a component
// returns them, but they belong to the placed component, not its footprint.
bool IsOwnAttributeText(const TPcbComponent& component, THandle object) {
    return object != 0 && (object == component.NameText() || object == component.CommentText());
}

// A point relative to the reference point turned by `degrees`.
std::pair<int64_t, int64_t> RotatedPoint(int64_t x, int64_t y, double degrees) {
    if (degrees == 0) return {x, y};
    if (degrees == 90) return {-y, x};
    if (degrees == 180) return {-x, -y};
    if (degrees == 270) return {y, -x};
    const auto radians = static_cast<float>(DegToRad(degrees));
    const float c = std::cos(radians), s = std::sin(radians);
    const auto round = [](float v) {
        const double limit = 4.0e18;
        return static_cast<int64_t>(std::nearbyint(std::clamp(static_cast<double>(v), -limit, limit)));
    };
    const auto fx = static_cast<float>(x), fy = static_cast<float>(y);
    return {round(fx * c - fy * s), round(fy * c + fx * s)};
}

}  // namespace

TOrvexLayerContents::TOrvexLayerContents(THandle component, uint8_t hostLayer, int32_t layerNumber)
    : TOrvexObject(component), LayerNumber(layerNumber), HostLayer(hostLayer) {
    TypeName = "Layer Contents";
}

void TOrvexLayerContents::Load(const TPcbComponent& component, const std::vector<TComponentChild>& children) {
    for (const TComponentChild& child : children) {
        const THandle handle = child.Handle;
        const uint8_t kind = child.Kind;
        // The layer's objects are those the host files on it: a layer beyond
        // the id table that reads as this one is not.
        if (kind == ePadObject || !child.Object || child.Object->HostLayer() != HostLayer ||
            IsOwnAttributeText(component, handle))
            continue;
        std::unique_ptr<TOrvexObject> object;
        switch (kind) {
            case eArcObject: object = std::make_unique<TOrvexArc>(handle); break;
            case eTrackObject: object = std::make_unique<TOrvexLine>(handle); break;
            case eTextObject: object = std::make_unique<TOrvexText>(handle); break;
            case eFillObject: object = std::make_unique<TOrvexPcbPoly>(handle); break;
            case eViaObject: case eComponentBodyObject: continue;
            default:
                report::LogWarning("Unknown Kind " + std::to_string(kind));
                continue;
        }
        object->Link(*Links_);
        object->ReadFrom(*child.Object);
        object->ComputeSignature();
        AddDistinct(std::move(object));
    }
}

// Equal signatures only suggest equal contents: two lines of a footprint's
// outline, one from a corner along x and one along y, have the same. An
// object of other contents than the one filed under its key is filed under
// the next free key of that signature; one of the same contents adds
// nothing, as it would write the same record again.
void TOrvexLayerContents::AddDistinct(std::unique_ptr<TOrvexObject> object) {
    const std::string key = ObjectKey(*object);
    for (int n = 1;; ++n) {
        const std::string filed = n == 1 ? key : key + "/" + std::to_string(n);
        const auto held = Objects.Find(filed);
        if (!held) {
            Objects.Add(filed, std::move(object));
            return;
        }
        if (held->SameContents(*object)) return;
    }
}

void TOrvexLayerContents::ComputeSignature() {
    uint32_t signature = 739u * U(LayerNumber);
    uint32_t i = 1;
    for (const auto& [key, object] : Objects) {
        object->ComputeSignature();
        signature += U(object->Signature) * i * 42u;
        ++i;
    }
    Signature = AsSigned(signature);
}

void TOrvexLayerContents::Write(common::TTextFile& file) const {
    file.WriteLine("      (layerContents (layerNumRef " + std::to_string(LayerNumber) + ")");
    for (const auto& [key, object] : Objects) object->Write(file);
    if (LayerNumber == 6) WritePatternAttrs(file);
    file.WriteLine("      )");
}

// The layer as written decides: a footprint of a bottom-side part holds on
// Mechanical2 what the same footprint on the top side holds on Mechanical1.
bool TOrvexLayerContents::SameContents(const TOrvexObject& other) const {
    const auto* contents = As<TOrvexLayerContents>(other);
    return contents && LayerNumber == contents->LayerNumber && SameLists(Objects, contents->Objects);
}

void TOrvexLayerContents::WritePatternAttrs(common::TTextFile& file) const {
    TPcbComponent component(Handle);
    component.ReadFromHost();
    const int64_t x0 = Placement.X, y0 = Placement.Y;
    int64_t left = x0, bottom = y0, right = x0, top = y0;
    ForEachObject(Handle, 0, AllObjectsMethod, NoLayer, [&](THandle handle) {
        if (IsOwnAttributeText(component, handle)) return;
        TPCBObject object(handle);
        const pcbapi::TRect rect = object.GetBoundingRectangle();
        left = std::min<int64_t>(left, rect.Left);
        bottom = std::min<int64_t>(bottom, rect.Bottom);
        right = std::max<int64_t>(right, rect.Right);
        top = std::max<int64_t>(top, rect.Top);
    });

    double angle = std::fmod(-Placement.Rotation, 360.0);
    if (!std::isfinite(angle)) angle = 0;
    if (angle < 0) angle += 360;
    if (angle == 0) angle = 0;  // no negative zero
    int64_t newLeft = 0, newBottom = 0, newRight = 0, newTop = 0;
    bool first = true;
    for (const auto& [cx, cy] : {std::pair{left, bottom}, {right, bottom}, {right, top}, {left, top}}) {
        const auto [x, y] = RotatedPoint(cx - x0, cy - y0, angle);
        newLeft = first ? x : std::min(newLeft, x);
        newRight = first ? x : std::max(newRight, x);
        newBottom = first ? y : std::min(newBottom, y);
        newTop = first ? y : std::max(newTop, y);
        first = false;
    }

    const bool imperial = IsImperial();
    const auto v = [&](int64_t x) { return FormatWideLength(x, imperial); };
    const std::string style = " (textStyleRef \"(Default)\") )";
    file.WriteLine("        (attr \"RefDes\" \"\" (pt " + v(newLeft) + " " + v(newTop + MilsToCoord(10)) +
                   ") (isVisible True)" + style);
    file.WriteLine("        (attr \"Type\" \"\" (pt " + v(newLeft) + " " + v(newBottom - MilsToCoord(110)) +
                   ") (isVisible False)" + style);
    file.WriteLine("        (attr \"Value\" \"\" (pt " + v(newLeft) + " " + v(newTop) + ") (isVisible True)" + style);
}

namespace {

// A reader turns a flipped pattern's assembly layers (Mechanical1 and
// Mechanical2) over with its copper, overlay, paste and mask layers, while
// the host leaves mechanical layers where they are when it turns a part
// over. A bottom-side part's pattern thus holds each of the two on the
// other's number, so that placing it brings them back where they lie.
uint8_t LayerAsWritten(uint8_t layer, bool flipped) {
    if (!flipped) return layer;
    if (layer == Mechanical1) return static_cast<uint8_t>(Mechanical1 + 1);
    if (layer == Mechanical1 + 1) return Mechanical1;
    return layer;
}

// The key of a pad: its name, or when that is empty or filed already, the
// name with "_A", "_B", ... and on through the character codes; past them,
// "_1", "_2", ...
std::string PadKey(const std::string& name, const TSortedList<TOrvexObject>& list) {
    if (!name.empty() && !list.Contains(name)) return name;
    for (int c = 'A'; c <= 255; ++c) {
        std::string key = name + "_" + static_cast<char>(c);
        if (!list.Contains(key)) return key;
    }
    for (size_t n = 1;; ++n) {
        std::string key = name + "_" + std::to_string(n);
        if (!list.Contains(key)) return key;
    }
}

// Keeps the pad names of one component distinct, in the host and in the pads'
// wrappers: a pad whose name an earlier pad of the component has (without
// regard to case) is renamed to that name + "_" + how often it was met
// before, and written back. A new name is not counted itself, so three pads
// named 1 become 1, 1_1 and 1_2. The component's designator, which every
// pad of it shares, plays no part in the comparison.
void MakePadNamesUnique(const std::vector<const TComponentChild*>& pads) {
    std::map<std::string, int, TKeyLess> counters;
    for (const TComponentChild* child : pads) {
        auto& pad = static_cast<TPcbPad&>(*child->Object);
        const auto [counter, added] = counters.emplace(pad.GetName(), 0);
        if (added) continue;
        ++counter->second;
        pad.SetName(pad.GetName() + "_" + std::to_string(counter->second));
        pad.WriteToHost();
    }
}

}  // namespace

void TOrvexPatternDef::Load() {
    TPcbComponent component(Handle);
    component.ReadFromHost();
    BaseName = component.Pattern();
    if (BaseName.empty()) BaseName = TextOf(component.NameText());
    if (BaseName.empty()) BaseName = Links_ ? Links_->FallbackFootprintName() : std::string();
    BaseName = BaseName.substr(0, 250);
    UniqueName = BaseName + "_1";

    // The children are read once, in host order; the pads, the vias and
    // every layer's contents are taken from them.
    std::vector<TComponentChild> children;
    std::vector<const TComponentChild*> pads, vias;
    std::vector<bool> layerUsed(LayerIdCount, false);
    ForEachObject(Handle, 0, AllObjectsMethod, NoLayer, [&](THandle handle) {
        const uint8_t kind = ObjectKindOf(handle);
        children.push_back({handle, kind, CreateForHandle(handle, kind)});
    });
    for (const TComponentChild& child : children) {
        const TLayerId layer = child.Object ? child.Object->Layer() : NoLayer;
        if (child.Kind == ePadObject) {
            if (Links_->IsPadOnUndefinedLayer(static_cast<const TPcbPad&>(*child.Object)))
                Links_->LeaveOutPad(child.Handle, TextOf(component.NameText()));
            else
                pads.push_back(&child);
            continue;
        }
        if (child.Kind == eViaObject && layer == MultiLayer) {
            if (Links_->ViaEndOnUndefinedLayer(static_cast<const TPcbVia&>(*child.Object)) != NoLayer)
                Links_->ReportOnUndefinedLayer(child.Handle, TextOf(component.NameText()));
            else
                vias.push_back(&child);
        }
        if (!IsOwnAttributeText(component, child.Handle) && layer < LayerIdCount) layerUsed[layer] = true;
    }
    MakePadNamesUnique(pads);

    for (const TComponentChild* child : pads) {
        auto pad = std::make_unique<TOrvexPad>(child->Handle);
        pad->Link(*Links_);
        pad->ReadFrom(*child->Object);
        pad->ComputeSignature();
        const std::string key = PadKey(pad->Name, MultiLayerObjects);
        MultiLayerObjects.Add(key, std::move(pad));
    }
    PadCount = static_cast<int32_t>(MultiLayerObjects.Size());
    int32_t number = 0;
    char letter = 'A';
    for (const auto& [key, object] : MultiLayerObjects) {
        auto* pad = dynamic_cast<TOrvexPad*>(object.get());
        pad->PadNumber = ++number;
        if (pad->Name.empty()) {
            pad->Name = std::string(1, letter) + std::to_string(number);
            if (letter < 'Z') ++letter;
        }
        // The name entered the signature before it was given.
    }
    for (const TComponentChild* child : vias) {
        auto via = std::make_unique<TOrvexVia>(child->Handle);
        via->Link(*Links_);
        via->ReadFrom(*child->Object);
        via->ComputeSignature();
        const std::string key = "Via" + std::to_string(via->Signature);
        MultiLayerObjects.Add(key, std::move(via));
    }

    for (int layer = 1; layer < LayerIdCount; ++layer) {
        if (layer != TopOverlay && !layerUsed[layer]) continue;
        const auto id = static_cast<uint8_t>(layer);
        if (!Links_->IsLayerDefined(id)) {
            for (const TComponentChild& child : children)
                if ((child.Kind == eArcObject || child.Kind == eTrackObject || child.Kind == eTextObject ||
                     child.Kind == eFillObject) && child.Object &&
                    child.Object->HostLayer() == id && !IsOwnAttributeText(component, child.Handle))
                    Links_->ReportOnUndefinedLayer(child.Handle, TextOf(component.NameText()));
            continue;
        }
        const std::string number = LayerNumber(Links_->LayerList, LayerAsWritten(id, Placement.Flipped));
        auto contents = std::make_unique<TOrvexLayerContents>(Handle, id, std::stoi(number));
        contents->Link(*Links_);
        contents->Placement = Placement;
        contents->Load(component, children);
        LayerContents.Add(number, std::move(contents));
    }
}

void TOrvexPatternDef::ComputeSignature() {
    uint32_t signature = N(UniqueName) + N(BaseName);
    uint32_t i = 1;
    for (const auto& [key, object] : MultiLayerObjects) {
        object->ComputeSignature();
        signature += U(object->Signature) * i * 7u;
        ++i;
    }
    uint32_t j = 1;
    for (const auto& [key, contents] : LayerContents) {
        contents->ComputeSignature();
        signature += U(contents->Signature) * j * 13u;
        ++j;
    }
    Signature = AsSigned(signature);
}

void TOrvexPatternDef::Write(common::TTextFile& file) const {
    file.WriteLine("  (patternDefExtended \"" + common::EscapeText(RefName) + "\"");
    file.WriteLine("  (originalName \"" + common::EscapeText(common::ShortPatternName(BaseName, 30)) + "\")");
    file.WriteLine("    (patternGraphicsNameRef \"Primary\")");
    file.WriteLine("");
    file.WriteLine("    (patternGraphicsDef");
    file.WriteLine("      (patternGraphicsNameDef \"Primary\")");
    file.WriteLine("      (multiLayer");
    for (const auto& [key, object] : MultiLayerObjects) object->Write(file);
    file.WriteLine("      )");
    for (const auto& [key, contents] : LayerContents) contents->Write(file);
    file.WriteLine("    )");
    file.WriteLine("  )");
}

bool TOrvexPatternDef::SameContents(const TOrvexObject& other) const {
    const auto* pattern = As<TOrvexPatternDef>(other);
    if (!pattern || BaseName != pattern->BaseName || PadCount != pattern->PadCount ||
        !SameLists(MultiLayerObjects, pattern->MultiLayerObjects) ||
        LayerContents.Size() != pattern->LayerContents.Size())
        return false;
    return std::equal(LayerContents.begin(), LayerContents.end(), pattern->LayerContents.begin(),
                      [](const auto& x, const auto& y) { return x.second->SameContents(*y.second); });
}

std::vector<const TOrvexPad*> TOrvexPatternDef::Pads() const {
    std::vector<const TOrvexPad*> pads;
    for (const auto& [key, object] : MultiLayerObjects)
        if (const auto* pad = As<TOrvexPad>(*object)) pads.push_back(pad);
    return pads;
}

}  // namespace translator
