/*
 * Wraps host PCB objects and copies each object's record to and from the host through the PcbApi
 * queries, steered by a mode byte: 0 and 2 write, any other value reads. Each ReadWrite first
 * calls TransferStateBits, then the object's record query, then its extra queries. A read defers
 * costly parts (the second and third state-bit fields, a pad's per-layer tables) until an accessor
 * needs them, while a write fetches them first so host values are written back rather than
 * defaults. MoveBy shifts every stored point through SaturatedSum, so coordinates stop at the edge
 * of the host's range.
 */
#include "board/Pcbclass.h"

#include <algorithm>
#include <cmath>

#include "board/PCBProcs.h"

namespace pcb {
namespace {

// Mode 0 writes back; mode 2 writes a component with its primitives. Every
// other mode reads.
bool IsWriteMode(uint8_t mode) { return mode == 0 || mode == 2; }

bool ValidLayer(TLayerId layer) { return layer <= MaxLayerId; }

}  // namespace

// --- TPCBObject ------------------------------------------------------------------

TPCBObject::TPCBObject(THandle handle) : Handle_(handle) {}

TPCBObject::TPCBObject(uint8_t kind, THandle handle) : Handle_(handle), ObjectKind_(kind) {}

void TPCBObject::TransferStateBits(uint8_t mode) {
    // A mode-1 read only marks the extra state bits pending; FetchStateBits queries them when they
    // are first needed.
    if (mode == 1) {
        StateBitsPending_ = true;
        return;
    }
    // Fetching first matters in both directions. Before a write, pending bits are read in so the
    // write sends host values. Before another read, the pending flag is cleared so a deferred
    // mode-1 read cannot later overwrite the bits read here.
    FetchStateBits();
    PcbApi_GetObjectBitField2(mode, Handle_, &StateFlags2_);
    PcbApi_GetObjectBitField3(mode, Handle_, &StateFlags3_);
}

void TPCBObject::FetchStateBits() const {
    if (!StateBitsPending_) return;
    // The flag is cleared before the queries, so the fields are fetched once per pending read;
    // this const method changes them, so they must be mutable.
    StateBitsPending_ = false;
    PcbApi_GetObjectBitField2(1, Handle_, &StateFlags2_);
    PcbApi_GetObjectBitField3(1, Handle_, &StateFlags3_);
}

int32_t TPCBObject::ReadWrite(uint8_t mode) {
    TransferStateBits(mode);
    return PcbApi_QueryPrimitive(mode, Handle_, Common_);
}

pcbapi::TRect TPCBObject::GetBoundingRectangle() const {
    pcbapi::TRect rect;
    PcbApi_QueryObjectBoundingRectangle(Handle_, &rect);
    return rect;
}

// A move never wraps a coordinate around: one that would leave the host's
// range stops at its edge.
void TPCBObject::MoveBy(TCoord dx, TCoord dy) {
    // For example, X at the largest TCoord minus 500, moved by 1000, stops at the largest TCoord
    // instead of wrapping negative.
    Common_->X = SaturatedSum(Common_->X, dx);
    Common_->Y = SaturatedSum(Common_->Y, dy);
}

bool TPCBObject::ImportFromUser() const { return PcbApi_QueryObjectImport_FromUser(Handle_) == 0; }

void TPCBObject::Invalidate() const { PcbApi_QueryObjectGraphicallyInvalidate(Handle_); }

bool TPCBObject::StateFlagBit(int bit) const { return (Common_->StateFlags >> bit & 1u) != 0; }

void TPCBObject::SetStateFlagBit(int bit, bool on) {
    const auto mask = static_cast<uint16_t>(1u << bit);
    Common_->StateFlags = static_cast<uint16_t>(on ? Common_->StateFlags | mask : Common_->StateFlags & ~mask);
}

void TPCBObject::SetStateFlagBitNow(int bit, bool on) {
    SetStateFlagBit(bit, on);
    // Sends the whole record to the host at once, whereas SetStateFlagBit leaves the write to the
    // caller.
    WriteToHost();
}

bool TPCBObject::StateFlags2Bit(int bit) const { return (StateFlags2() >> bit & 1u) != 0; }

bool TPCBObject::StateFlags3Bit(int bit) const { return (StateFlags3() >> bit & 1u) != 0; }

void TPCBObject::SetStateFlags3Bit(int bit, bool on) {
    // Fetching first keeps a deferred read from overwriting the changed bit later, and keeps the
    // other bits at their host values.
    FetchStateBits();
    const auto mask = static_cast<uint16_t>(1u << bit);
    StateFlags3_ = static_cast<uint16_t>(on ? StateFlags3_ | mask : StateFlags3_ & ~mask);
}

// By default a primitive has its size only on its own layer and 0 elsewhere; XSizeOnLayer and
// YSizeOnLayer both return Size.
TCoord TPCBObject::SizeOnLayer(TLayerId layer) const { return layer == Layer() ? Size() : 0; }
TCoord TPCBObject::XSizeOnLayer(TLayerId layer) const { return layer == Layer() ? Size() : 0; }
TCoord TPCBObject::YSizeOnLayer(TLayerId layer) const { return layer == Layer() ? Size() : 0; }
uint8_t TPCBObject::ShapeOnLayer(TLayerId) const { return 0; }
TCoord TPCBObject::WidthOnLayer(TLayerId layer) const { return layer == Layer() ? Width() : 0; }
TCoord TPCBObject::XOnLayer(TLayerId layer) const { return layer == Layer() ? X() : 0; }
TCoord TPCBObject::YOnLayer(TLayerId layer) const { return layer == Layer() ? Y() : 0; }
TCoord TPCBObject::X2OnLayer(TLayerId layer) const { return layer == Layer() ? X2() : 0; }
TCoord TPCBObject::Y2OnLayer(TLayerId layer) const { return layer == Layer() ? Y2() : 0; }

// --- primitives ------------------------------------------------------------------

void TPcbTrack::MoveBy(TCoord dx, TCoord dy) {
    TPCBObject::MoveBy(dx, dy);
    Rec.X2 = SaturatedSum(Rec.X2, dx);
    Rec.Y2 = SaturatedSum(Rec.Y2, dy);
}

void TPcbFill::MoveBy(TCoord dx, TCoord dy) {
    TPCBObject::MoveBy(dx, dy);
    Rec.X2 = SaturatedSum(Rec.X2, dx);
    Rec.Y2 = SaturatedSum(Rec.Y2, dy);
}

int32_t TPcbVia::ReadWrite(uint8_t mode) {
    TransferStateBits(mode);
    // The via query sees the layer in TLayerId numbering, while Rec keeps the host layer between
    // calls. The value is converted before the call and converted back after it, for reads and
    // writes alike.
    Rec.Common.Layer = LayerIdFromHost(Rec.Common.Layer);
    const int32_t status = PcbApi_QueryVia(mode, Handle(), &Rec);
    Rec.Common.Layer = HostLayerFromId(static_cast<TLayerId>(Rec.Common.Layer));
    return status;
}

TCoord TPcbVia::SizeOnLayer(TLayerId layer) const {
    TCoord x = 0, y = 0;
    // A nonzero status means the host could not answer, which gives 0; only the X size is
    // returned.
    if (PcbApi_QueryPadOrViaSizeOnLayer(Handle(), HostLayerFromId(layer), &x, &y) != 0) return 0;
    return x;
}

uint8_t TPcbVia::ShapeOnLayer(TLayerId layer) const {
    uint8_t shape = 0;
    if (PcbApi_QueryPadOrViaShapeOnLayer(Handle(), HostLayerFromId(layer), &shape) != 0) return 0;
    return shape;
}

// --- pads ----------------------------------------------------------------------

int32_t TPcbPad::ReadWrite(uint8_t mode) {
    // On a write, Tables() first loads any pending host tables, so WriteLayerTables sends real
    // values rather than defaults.
    if (IsWriteMode(mode)) Tables();
    TransferStateBits(mode);
    const int32_t status = PcbApi_QueryPad(mode, Handle(), &Rec);
    // When the pad query fails, the stack mode and tables are left as they were and TablesPending_
    // is not set.
    if (status != 0) return status;
    PcbApi_QueryPadStackMode(mode, Handle(), &StackMode_);
    if (IsWriteMode(mode))
        WriteLayerTables();
    else
        TablesPending_ = true;
    return 0;
}

const TPcbPad::TLayerTables& TPcbPad::Tables() const {
    if (TablesPending_) {
        // The flag is cleared first, so the tables are loaded once per read.
        TablesPending_ = false;
        ReadLayerTables();
    }
    return Tables_;
}

TPcbPad::TLayerTables& TPcbPad::MutableTables() {
    Tables();
    return Tables_;
}

void TPcbPad::ReadLayerTables() const {
    TLayerTables& t = Tables_;
    // Ids run from 0 through MaxLayerId inclusive, the same range ValidLayer accepts for indexing.
    for (int id = 0; id <= MaxLayerId; ++id) {
        const pcbapi::THostLayer layer = HostLayerFromId(static_cast<TLayerId>(id));
        PcbApi_QueryPadOrViaShapeOnLayer(Handle(), layer, &t.Shape[id]);
        PcbApi_QueryPadOrViaSizeOnLayer(Handle(), layer, &t.XSize[id], &t.YSize[id]);
        PcbApi_QueryPadCornerRadiusOnLayer(Handle(), layer, &t.CornerRadius[id]);
        PcbApi_QueryPadCRPercentageOnLayer(Handle(), layer, &t.CRPercentage[id]);
        // Each of the top, mid and bottom percentages takes the last value of its class in id
        // order; among mid layers, the highest id wins.
        if (id == TopLayer)
            t.TopCRPercentage = t.CRPercentage[id];
        else if (IsMidLayer(static_cast<TLayerId>(id)))
            t.MidCRPercentage = t.CRPercentage[id];
        else if (id == BottomLayer)
            t.BotCRPercentage = t.CRPercentage[id];
    }
}

void TPcbPad::WriteLayerTables() {
    const TLayerTables& t = Tables_;
    // Stack mode 2 writes shape, size and percentage on every layer; corner radius is not written.
    if (StackMode_ == 2) {
        for (int id = 0; id <= MaxLayerId; ++id) {
            const pcbapi::THostLayer layer = HostLayerFromId(static_cast<TLayerId>(id));
            PcbApi_SetPadShapeOnLayer(Handle(), layer, t.Shape[id]);
            PcbApi_SetPadSizeOnLayer(Handle(), layer, t.XSize[id], t.YSize[id]);
            PcbApi_SetCRPctOnLayer(Handle(), layer, t.CRPercentage[id]);
        }
        return;
    }
    // The host derives the per-layer values of the simpler stack modes from
    // the pad record, except the corner percentages of rounded rectangles.
    // Writing them once has the same effect as once per such layer.
    const bool anyRoundedRectangle =
        std::find(std::begin(t.Shape), std::end(t.Shape), RoundedRectangleShape) != std::end(t.Shape);
    if (!anyRoundedRectangle) return;
    // The three class percentages go to the top layer, the bottom layer and MidLayer1 only.
    PcbApi_SetCRPctOnLayer(Handle(), HostLayerFromId(TopLayer), t.TopCRPercentage);
    PcbApi_SetCRPctOnLayer(Handle(), HostLayerFromId(BottomLayer), t.BotCRPercentage);
    PcbApi_SetCRPctOnLayer(Handle(), HostLayerFromId(MidLayer1), t.MidCRPercentage);
}

TCoord TPcbPad::XSizeOnLayer(TLayerId layer) const { return ValidLayer(layer) ? Tables().XSize[layer] : 0; }
TCoord TPcbPad::YSizeOnLayer(TLayerId layer) const { return ValidLayer(layer) ? Tables().YSize[layer] : 0; }
uint8_t TPcbPad::ShapeOnLayer(TLayerId layer) const { return ValidLayer(layer) ? Tables().Shape[layer] : 0; }
uint8_t TPcbPad::CRPercentageOnLayer(TLayerId layer) const {
    return ValidLayer(layer) ? Tables().CRPercentage[layer] : 0;
}
TCoord TPcbPad::CornerRadiusOnLayer(TLayerId layer) const {
    return ValidLayer(layer) ? Tables().CornerRadius[layer] : 0;
}

// The width is the shorter side, e.g. a 60 by 40 mil pad gives 40 mil.
TCoord TPcbPad::WidthOnLayer(TLayerId layer) const { return std::min(XSizeOnLayer(layer), YSizeOnLayer(layer)); }

void TPcbPad::EndCentre(TLayerId layer, int side, TCoord& x, TCoord& y) const {
    const TCoord xSize = XSizeOnLayer(layer), ySize = YSizeOnLayer(layer);
    // Half the distance between the centres of the two rounded ends.
    const double half = std::abs(int64_t{xSize} - int64_t{ySize}) / 2.0;
    double angle = Rotation() * 0.017453292519943295769;
    if (ySize > xSize) angle += 1.5707963267948966;
    // Side -1 gives the first end centre and +1 the second; equal sizes put both at the pad's
    // centre.
    x = ClampToCoord(std::nearbyint(X() + side * half * std::cos(angle)));
    y = ClampToCoord(std::nearbyint(Y() + side * half * std::sin(angle)));
}

TCoord TPcbPad::XOnLayer(TLayerId layer) const {
    TCoord x, y;
    EndCentre(layer, -1, x, y);
    return x;
}

TCoord TPcbPad::YOnLayer(TLayerId layer) const {
    TCoord x, y;
    EndCentre(layer, -1, x, y);
    return y;
}

TCoord TPcbPad::X2OnLayer(TLayerId layer) const {
    TCoord x, y;
    EndCentre(layer, 1, x, y);
    return x;
}

TCoord TPcbPad::Y2OnLayer(TLayerId layer) const {
    TCoord x, y;
    EndCentre(layer, 1, x, y);
    return y;
}

void TPcbPad::SetShapeOnLayer(TLayerId layer, uint8_t shape) {
    // MutableTables loads pending host tables before one entry changes, so a later deferred read
    // cannot overwrite the change.
    if (ValidLayer(layer)) MutableTables().Shape[layer] = shape;
}
void TPcbPad::SetXSizeOnLayer(TLayerId layer, TCoord size) {
    if (ValidLayer(layer)) MutableTables().XSize[layer] = size;
}
void TPcbPad::SetYSizeOnLayer(TLayerId layer, TCoord size) {
    if (ValidLayer(layer)) MutableTables().YSize[layer] = size;
}
void TPcbPad::SetCRPercentageOnLayer(TLayerId layer, uint8_t percentage) {
    if (ValidLayer(layer)) MutableTables().CRPercentage[layer] = percentage;
}

TCoord TPcbPad::RuleExpansion(uint8_t ruleKind) const {
    const THandle rule = PcbApi_FindDominantRuleForObject(Handle(), ruleKind);
    // A handle of 0 means no rule applies, which gives an expansion of 0.
    if (rule == 0) return 0;
    TCoord expansion = 0;
    switch (ruleKind) {
        case PowerPlaneExpansionRuleKind: PcbApi_QueryRulePowerPlaneExpansionRule(1, rule, &expansion); break;
        case SolderMaskExpansionRuleKind: PcbApi_QueryRuleSolderMaskExpansionRule(1, rule, &expansion); break;
        // This branch serves the paste mask kind and any other kind; each rule is read with mode
        // 1.
        default: PcbApi_QueryRulePasteMaskExpansionRule(1, rule, &expansion); break;
    }
    return expansion;
}

TCoord TPcbPad::PowerPlaneExpansion() const { return RuleExpansion(PowerPlaneExpansionRuleKind); }
TCoord TPcbPad::SolderMaskExpansion() const { return RuleExpansion(SolderMaskExpansionRuleKind); }
TCoord TPcbPad::PasteMaskExpansion() const { return RuleExpansion(PasteMaskExpansionRuleKind); }

// --- texts ---------------------------------------------------------------------

TPcbText::TPcbText(THandle handle) : TPcbRecordObject(eTextObject, handle) {
    TrueType_.FontName.Assign("Arial");
    TrueType_.Length = 200000;  // 20 mil
}

int32_t TPcbText::ReadWrite(uint8_t mode) {
    TransferStateBits(mode);
    const int32_t status = PcbApi_QueryText(mode, Handle(), &Rec);
    // Only the status of the text record query is returned; the TrueType and bar code queries'
    // results are ignored.
    PcbApi_QueryTrueTypeTextInfo(mode, Handle(), &TrueType_);
    if (!IsWriteMode(mode)) {
        PcbApi_GetDesignatorDisplayString(Handle(), &DisplayString_);
        // The display string is held to at most 254 characters.
        if (DisplayString_.Length > 254) DisplayString_.Length = 254;
    }
    PcbApi_QueryBarCodeTextInfo(mode, Handle(), &BarCode_);
    return status;
}

// --- components, classes, rules ----------------------------------------------------

int32_t TPcbComponent::ReadWrite(uint8_t mode) {
    TransferStateBits(mode);
    // The channel offset and kind are transferred before the component record, and the extended
    // data, source links and model after it.
    PcbApi_QueryComponentChannelOffset(mode, Handle(), &ChannelOffset_);
    PcbApi_QueryComponentKind(mode, Handle(), &ComponentKind_);
    Rec.Common.Layer = LayerIdFromHost(Rec.Common.Layer);
    const int32_t status = PcbApi_QueryComponent(mode, Handle(), &Rec);
    Rec.Common.Layer = HostLayerFromId(static_cast<TLayerId>(Rec.Common.Layer));
    PcbApi_QueryComponentEx(mode, Handle(), &Extended_);
    PcbApi_QueryComponentSourceLinks(mode, Handle(), &SourceLinks_);
    PcbApi_QueryDefaultPCB3DModel(mode, Handle(), &Model_);
    return status;
}

std::string TPcbComponent::GetName() const { return TextOf(Rec.NameText); }

int32_t TPCBObjectClass::ReadWrite(uint8_t mode) {
    TransferStateBits(mode);
    int32_t status = PcbApi_QueryClass(mode, Handle(), &Rec);
    if (IsWriteMode(mode)) {
        // A write replaces the host's member list: it removes all members, then adds each of
        // Members_ in order; the status returned is the last call's.
        status = PcbApi_RemoveAllMembersFromClass(Handle());
        for (const std::string& member : Members_) {
            pcbapi::TName255 name;
            name.Assign(member);
            status = PcbApi_AddMemberToClass(Handle(), &name);
        }
        return status;
    }
    // The host ends the list with 1; any other failure ends it as well, so
    // that a failing host cannot make the read run forever.
    for (int32_t index = 0;; ++index) {
        pcbapi::TName255 name;
        status = PcbApi_GetMemberFromClassAt(Handle(), index, &name);
        if (status != 0) return status;
        Members_.push_back(name.Str());
    }
}

TPcbRuleEx::TPcbRuleEx(THandle handle) : TPcbRecordObject(eRuleObject, handle) {
    // A new rule lies on the multi layer and both scopes are "All" until a read replaces them.
    Rec.Common.Layer = HostLayerFromId(MultiLayer);
    Rec.Scope1Expression.Assign("All");
    Rec.Scope2Expression.Assign("All");
}

int32_t TPcbRuleEx::ReadWrite(uint8_t mode) {
    TransferStateBits(mode);
    // Status 1 from the main rule query skips the name query; any other status lets it run, and
    // its status is returned.
    if (PcbApi_QueryRuleEx(mode, Handle(), &Rec) == 1) return 1;
    return PcbApi_QueryRuleExtEx(mode, Handle(), &Name_);
}

// --- dimensions -----------------------------------------------------------------

TPcbDimension::TPcbDimension(uint8_t dimensionType, THandle handle) : TPcbRecordObject(eDimensionObject, handle) {
    Rec.DimensionType = dimensionType;
}

int32_t TPcbDimension::ReadWrite(uint8_t mode) {
    TransferStateBits(mode);
    const int32_t status = PcbApi_QueryDimension(mode, Handle(), &Rec);
    if (!IsWriteMode(mode)) {
        // A read sizes References_ to the host's count, with a negative count giving 0; a write
        // sends as many references as the vector holds.
        int32_t count = 0;
        PcbApi_References_Count(Handle(), &count);
        References_.resize(static_cast<size_t>(std::max(count, 0)));
    }
    for (size_t i = 0; i < References_.size(); ++i)
        PcbApi_References_At(mode, Handle(), static_cast<int32_t>(i), &References_[i]);
    PcbApi_QueryExtDimension(mode, Handle(), &Extended_);
    // Each dimension type transfers its own values here; the base version is not defined in this
    // file.
    TransferTypeValues(mode);
    return status;
}

void TPcbDimension::MoveBy(TCoord dx, TCoord dy) {
    TPCBObject::MoveBy(dx, dy);
    for (pcbapi::TDimensionReference& reference : References_) {
        // Reference points move with the object, so the dimension stays attached to what it
        // measures.
        reference.PointX = SaturatedSum(reference.PointX, dx);
        reference.PointY = SaturatedSum(reference.PointY, dy);
    }
}

void TPCBBaselineDimension::TransferTypeValues(uint8_t mode) {
    PcbApi_QueryBaselineDimension(mode, Handle(), &TypeValues_);
    if (!IsWriteMode(mode)) {
        int32_t count = 0;
        PcbApi_TextLocations_Count(Handle(), &count);
        // Text locations follow the same rule as references: a read resizes the vector, a write
        // sends what it holds.
        TextLocations_.resize(static_cast<size_t>(std::max(count, 0)));
    }
    for (size_t i = 0; i < TextLocations_.size(); ++i)
        PcbApi_TextLocations_At(mode, Handle(), static_cast<int32_t>(i), &TextLocations_[i]);
}

std::unique_ptr<TPcbDimension> CreateDimensionForType(uint8_t dimensionType, THandle handle) {
    switch (dimensionType) {
        case LinearDimension: return std::make_unique<TPCBLinearDimension>(handle);
        case AngularDimension: return std::make_unique<TPCBAngularDimension>(handle);
        case RadialDimension: return std::make_unique<TPCBRadialDimension>(handle);
        case LeaderDimension: return std::make_unique<TPCBLeaderDimension>(handle);
        case DatumDimension: return std::make_unique<TPCBDatumDimension>(handle);
        case BaselineDimension: return std::make_unique<TPCBBaselineDimension>(handle);
        case CenterDimension: return std::make_unique<TPCBCenterDimension>(handle);
        case OriginalDimension: return std::make_unique<TPCBOriginalDimension>(handle);
        case LinearDiameterDimension: return std::make_unique<TPCBLinearDiameterDimension>(handle);
        case RadialDiameterDimension: return std::make_unique<TPCBRadialDiameterDimension>(handle);
        // A dimension type not listed here gets the base class, which still transfers the common
        // dimension record.
        default: return std::make_unique<TPcbDimension>(handle);
    }
}

}  // namespace pcb
