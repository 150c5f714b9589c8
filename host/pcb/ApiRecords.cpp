// The module's exports for the records of board objects: read (mode 1) and
// write back (mode 0; mode 2 carries a component's primitives along).
#include <algorithm>
#include <cctype>
#include <cstdint>

#include "Module.h"
#include "Scope.h"

using namespace pcbapi;

namespace hostpcb {
namespace {

Database& Db() { return State().db; }

// Both directions share one body: ModeRead rounds the stored double into the record, and every
// other mode (0 and 2 alike) stores the record's value back.
void TransferCoord(uint8_t mode, double& stored, TCoord& record) {
    if (mode == ModeRead)
        record = RoundCoord(stored);
    else
        StoreCoord(stored, record);
}

// Moves both axes in the same direction, x first, so a point is read or written as a whole.
void TransferPoint(uint8_t mode, Point& stored, TCoord& x, TCoord& y) {
    TransferCoord(mode, stored.x, x);
    TransferCoord(mode, stored.y, y);
}

// A record's text as it stands, for writing into a stored one without a
// string made in between.
template <int N>
std::string_view View(const TPString<N>& text) {
    // The length is capped at N, so a record whose Length field claims more than its buffer yields
    // only its N characters; for a TPString<255> reading 300, the view holds 255.
    return {text.Chars, text.Length < N ? text.Length : static_cast<size_t>(N)};
}

template <int N>
void TransferText(uint8_t mode, std::string& stored, TPString<N>& record) {
    if (mode == ModeRead) {
        record.Assign(stored);
    } else {
        stored = View(record);
        NoteBoardChange();
    }
}

// Fills the part that every record of a board object shares, rounding the stored position to
// record coordinates.
void ReadCommon(const Object& o, TPrimitiveRecord& r) {
    r.X = RoundCoord(o.p.x);
    r.Y = RoundCoord(o.p.y);
    r.Layer = o.layer;
    // A net handle the database no longer finds is reported as 0, so a read never hands out a net
    // handle that fails to resolve at that moment.
    r.Net = Db().Find(o.net) ? o.net : 0;
    r.Component = o.component;
    r.StateFlags = o.stateFlags;
    r.ExtraWord = o.extraWord;
    r.ExtraByte = o.extraByte;
}

// The owner is not part of what a record writes: ownership changes through
// the container functions only.
void WriteCommon(Object& o, const TPrimitiveRecord& r) {
    // Layer and net are set through the database rather than assigned on the object; the component
    // and the owner group are left as they are by any write.
    StoreCoord(o.p.x, r.X);
    StoreCoord(o.p.y, r.Y);
    Db().SetLayer(o, r.Layer);
    Db().SetNet(o, r.Net);
    o.stateFlags = r.StateFlags;
    o.extraWord = r.ExtraWord;
    o.extraByte = r.ExtraByte;
}

// Runs the transfer of a kind's record: the common values, then the kind's own.
template <typename Rec, typename F>
int32_t Query(uint8_t mode, THandle handle, std::initializer_list<uint8_t> kinds, Rec* rec, F own) {
    Object* o = ObjectOf(handle);
    // Fails with nothing changed on an unknown handle, a null record or a mode above
    // ModeWriteWithPrimitives.
    if (!o || !rec || mode > ModeWriteWithPrimitives) return Failed;
    // An empty kinds list accepts any kind; otherwise the object's kind must be listed, as
    // QueryPolygon lists both polygons and board outlines.
    if (kinds.size() && std::find(kinds.begin(), kinds.end(), o->kind) == kinds.end()) return Failed;
    if (mode == ModeRead)
        ReadCommon(*o, rec->Common);
    else
        WriteCommon(*o, rec->Common);
    // The kind's lambda runs after the common values and receives the mode, so it picks each
    // field's direction itself; on write the layer and net have already changed when it runs.
    own(*o, mode, *rec);
    return Ok;
}

// ---- pad and via stacks ----

PadShape& PadShapeOn(PadData& d, THostLayer layer) {
    // Picks the shape that governs a layer by its layer table index: with a full stack (mode 2 and
    // the stack made) each index has its own entry; otherwise indices 2 to 31 share mid, 32 uses
    // bottom and any other index, 1 included, uses top. The setters below write into the reference
    // returned, so outside a full stack setting one inner layer changes all of 2 to 31.
    int id = LayerTableIndex(layer);
    // Mode 2 with no stack made yet falls through to the three-shape mapping below.
    if (d.stackMode == 2 && d.stack) return (*d.stack)[id];
    if (id >= 2 && id <= 31) return d.mid;
    if (id == 32) return d.bottom;
    return d.top;
}

// Seeds each per-layer entry with the same mapping PadShapeOn uses, so entering mode 2 leaves what
// every layer reports unchanged.
void MakeFullStack(PadData& d) {
    // A stack that already exists is kept as it is and not reseeded from the current top, mid and
    // bottom shapes.
    if (d.stack) return;
    d.stack = std::make_unique<std::array<PadShape, LayerTableSize>>();
    for (int l = 0; l < LayerTableSize; ++l) (*d.stack)[l] = l >= 2 && l <= 31 ? d.mid : l == 32 ? d.bottom : d.top;
}

// A via's diameter on a signal layer of its stack.
int32_t ViaSizeOn(const ViaData& v, int id) {
    // Stack mode 0, an index outside 1 to 32, or a per-layer size of 0 all fall back to the base
    // size; in mode 1 with sizes[5] at 0, index 5 reports v.size.
    if (v.stackMode == 0 || id < 1 || id > 32 || v.sizes[id] == 0) return v.size;
    return v.sizes[id];
}

// The handle of the component's designator text when designator is true, of its comment text
// otherwise.
THandle ComponentText(const Object& component, bool designator) {
    return designator ? component.comp()->nameText : component.comp()->commentText;
}

// A text owned by a component whose content is one of two special words shows the text of the
// matching text object of that component instead; any other text shows as stored.
std::string DisplayString(const Object& text) {
    const std::string& s = text.text()->text;
    Object* owner = ObjectOf(text.component, KindComponent);
    if (!owner) return s;
    // Compares the whole string ignoring case, so ".designator" matches but ".Designator2" does
    // not.
    auto special = [&](const char* word) {
        return s.size() == std::strlen(word) && std::equal(s.begin(), s.end(), word, [](char a, char b) {
                   return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
               });
    };
    // Tries ".Designator" first, then ".Comment"; the first match decides the result.
    for (bool designator : {true, false}) {
        if (!special(designator ? ".Designator" : ".Comment")) continue;
        Object* t = ObjectOf(ComponentText(*owner, designator), KindText);
        // Empty when the component's text object is missing or is this very text, so a designator
        // text reading ".Designator" never shows itself.
        return t && t != &text ? t->text()->text : "";
    }
    return s;
}

// The record carries the first MaxOutlineSegments segments of an outline and
// its whole length in the count. Written back with a count beyond what the
// record holds, the segments the record could not carry stay as they are.
void TransferOutline(uint8_t mode, std::vector<Segment>& outline, int32_t& count, TOutlineSegment* segments) {
    // A read reports the whole length in count, capped at INT32_MAX, and copies at most
    // MaxOutlineSegments segments, so the caller's array must hold min(count, MaxOutlineSegments)
    // entries.
    if (mode == ModeRead) {
        count = static_cast<int32_t>(std::min(outline.size(), static_cast<size_t>(INT32_MAX)));
        for (int32_t i = 0; i < std::min(count, MaxOutlineSegments); ++i) {
            const Segment& s = outline[static_cast<size_t>(i)];
            TOutlineSegment& r = segments[i];
            r.Kind = s.kind;
            r.VX = RoundCoord(s.v.x);
            r.VY = RoundCoord(s.v.y);
            r.CX = RoundCoord(s.c.x);
            r.CY = RoundCoord(s.c.y);
            r.Radius = s.radius;
            r.Angle1 = s.angle1;
            r.Angle2 = s.angle2;
        }
        return;
    }
    // On write a negative count is taken as 0, which empties the outline, and no more than
    // MaxOutlineSegments segments are taken from the record.
    size_t n = static_cast<size_t>(std::clamp(count, 0, MaxOutlineSegments));
    // A count that fits the record cuts or grows the outline to exactly that count; a larger count
    // only grows a shorter outline up to the record's limit. With a limit of M, a count of M+5 on
    // an outline of M+20 rewrites its first M segments and keeps all M+20, while the same count on
    // an outline of 3 grows it to M.
    if (count <= MaxOutlineSegments || outline.size() < n) outline.resize(n);
    for (size_t i = 0; i < n; ++i) {
        Segment& s = outline[i];
        const TOutlineSegment& r = segments[i];
        s.kind = r.Kind;
        StoreCoord(s.v.x, r.VX);
        StoreCoord(s.v.y, r.VY);
        StoreCoord(s.c.x, r.CX);
        StoreCoord(s.c.y, r.CY);
        s.radius = r.Radius;
        s.angle1 = r.Angle1;
        s.angle2 = r.Angle2;
    }
}

// Checks and moves only the common part, for kinds that have no fields of their own in a record.
int32_t PrimitiveOnly(uint8_t mode, THandle object, TPrimitiveRecord* rec, std::initializer_list<uint8_t> kinds) {
    Object* o = ObjectOf(object);
    if (!o || !rec || mode > ModeWriteWithPrimitives) return Failed;
    // Unlike Query, an empty kinds list matches nothing here, so each caller names its kind.
    if (std::find(kinds.begin(), kinds.end(), o->kind) == kinds.end()) return Failed;
    if (mode == ModeRead)
        ReadCommon(*o, *rec);
    else
        WriteCommon(*o, *rec);
    return Ok;
}

}  // namespace
}  // namespace hostpcb

using namespace hostpcb;

extern "C" {

// Accepts an object of any kind; only the handle, the pointer and the mode are checked.
int32_t PCBAPI_CALL PcbApi_GetObjectBitField2(uint8_t mode, THandle object, uint8_t* bits) {
    Object* o = ObjectOf(object);
    if (!o || !bits || mode > ModeWriteWithPrimitives) return Failed;
    Transfer(mode, o->bits2, *bits);
    return Ok;
}

int32_t PCBAPI_CALL PcbApi_GetObjectBitField3(uint8_t mode, THandle object, uint16_t* bits) {
    Object* o = ObjectOf(object);
    if (!o || !bits || mode > ModeWriteWithPrimitives) return Failed;
    Transfer(mode, o->bits3, *bits);
    return Ok;
}

// Moves only the common part, for an object of any kind.
int32_t PCBAPI_CALL PcbApi_QueryPrimitive(uint8_t mode, THandle object, TPrimitiveRecord* rec) {
    Object* o = ObjectOf(object);
    if (!o || !rec || mode > ModeWriteWithPrimitives) return Failed;
    if (mode == ModeRead)
        ReadCommon(*o, *rec);
    else
        WriteCommon(*o, *rec);
    return Ok;
}

int32_t PCBAPI_CALL PcbApi_QueryTrack(uint8_t mode, THandle object, TTrackRecord* rec) {
    // The track's start is the common X and Y; X2 and Y2 carry its end point.
    return Query(mode, object, {KindTrack}, rec, [](Object& o, uint8_t m, TTrackRecord& r) {
        TransferPoint(m, o.track()->p2, r.X2, r.Y2);
        Transfer(m, o.track()->width, r.Width);
        // OwnerGroup is only reported; a write leaves the track's group as it is.
        if (m == ModeRead) r.OwnerGroup = o.ownerGroup;
        Transfer(m, o.track()->further1, r.Further1);
        Transfer(m, o.track()->further2, r.Further2);
    });
}

int32_t PCBAPI_CALL PcbApi_QueryArc(uint8_t mode, THandle object, TArcRecord* rec) {
    return Query(mode, object, {KindArc}, rec, [](Object& o, uint8_t m, TArcRecord& r) {
        Transfer(m, o.arc()->radius, r.Radius);
        Transfer(m, o.arc()->start, r.StartAngle);
        Transfer(m, o.arc()->end, r.EndAngle);
        Transfer(m, o.arc()->width, r.LineWidth);
        Transfer(m, o.arc()->further, r.Further);
    });
}

int32_t PCBAPI_CALL PcbApi_QueryFill(uint8_t mode, THandle object, TFillRecord* rec) {
    return Query(mode, object, {KindFill}, rec, [](Object& o, uint8_t m, TFillRecord& r) {
        TransferPoint(m, o.fill()->p2, r.X2, r.Y2);
        Transfer(m, o.fill()->rotation, r.Rotation);
        Transfer(m, o.fill()->further, r.Further);
    });
}

int32_t PCBAPI_CALL PcbApi_QueryVia(uint8_t mode, THandle object, TViaRecord* rec) {
    // The layers are checked before Query so a refused write changes nothing, not even the common
    // part; a read, or a null record that Query then refuses, skips this check.
    if (rec && IsWrite(mode)) {
        // Only layer numbers 1 to 32 are accepted for either end of a via's span.
        auto valid = [](uint8_t l) { return l >= 1 && l <= 32; };
        if (!valid(rec->StartLayer) || !valid(rec->EndLayer)) return Failed;
    }
    return Query(mode, object, {KindVia}, rec, [](Object& o, uint8_t m, TViaRecord& r) {
        Transfer(m, o.via()->size, r.Size);
        Transfer(m, o.via()->hole, r.HoleSize);
        Transfer(m, o.via()->startLayer, r.StartLayer);
        Transfer(m, o.via()->endLayer, r.EndLayer);
        Transfer(m, o.via()->flag1, r.Flag1);
        Transfer(m, o.via()->flag2, r.Flag2);
    });
}

int32_t PCBAPI_CALL PcbApi_QueryPad(uint8_t mode, THandle object, TPadRecord* rec) {
    return Query(mode, object, {KindPad}, rec, [](Object& o, uint8_t m, TPadRecord& r) {
        // The record carries only the top, mid and bottom shapes; in mode 2 with a full stack
        // PadShapeOn reads the per-layer entries instead, so sizes and shapes written here are not
        // what the per-layer queries return while that mode lasts.
        PadData& d = *o.pad();
        Transfer(m, d.top.x, r.TopXSize);
        Transfer(m, d.top.y, r.TopYSize);
        Transfer(m, d.mid.x, r.MidXSize);
        Transfer(m, d.mid.y, r.MidYSize);
        Transfer(m, d.bottom.x, r.BotXSize);
        Transfer(m, d.bottom.y, r.BotYSize);
        Transfer(m, d.hole, r.HoleSize);
        Transfer(m, d.top.shape, r.TopShape);
        Transfer(m, d.mid.shape, r.MidShape);
        Transfer(m, d.bottom.shape, r.BotShape);
        TransferText(m, d.name, r.Name);
        Transfer(m, d.rotation, r.Rotation);
        Transfer(m, d.flag1, r.Flag1);
        Transfer(m, d.flag2, r.Flag2);
        Transfer(m, d.further, r.Further);
    });
}

int32_t PCBAPI_CALL PcbApi_QueryPadStackMode(uint8_t mode, THandle object, uint8_t* stackMode) {
    Object* o = ObjectOf(object, KindPad);
    if (!o || !stackMode || mode > ModeWriteWithPrimitives) return Failed;
    if (mode == ModeRead) {
        *stackMode = o->pad()->stackMode;
        return Ok;
    }
    // Only stack modes 0 to 2 are stored; any other value fails with the pad unchanged.
    if (*stackMode > 2) return Failed;
    // The full stack is built before the mode changes, seeded from the current three shapes;
    // switching away from mode 2 later does not remove it.
    if (*stackMode == 2) MakeFullStack(*o->pad());
    o->pad()->stackMode = *stackMode;
    return Ok;
}

int32_t PCBAPI_CALL PcbApi_QueryPadOrViaShapeOnLayer(THandle object, THostLayer layer, uint8_t* shape) {
    // The shape is set to 0 before any look-up, so a failed call still leaves a defined value.
    if (!shape) return Failed;
    *shape = 0;
    Object* o = ObjectOf(object);
    if (o && o->kind == KindPad) {
        *shape = PadShapeOn(*o->pad(), layer).shape;
        return Ok;
    }
    // A via has no stored shape here: on a layer it reaches it reports shape 1, and on any other
    // layer the call fails.
    if (o && o->kind == KindVia && ViaReaches(Db(), *o, layer)) {
        *shape = 1;
        return Ok;
    }
    return Failed;
}

int32_t PCBAPI_CALL PcbApi_QueryPadOrViaSizeOnLayer(THandle object, THostLayer layer, TCoord* x, TCoord* y) {
    // Both outputs are zeroed first, so every failure after this reports 0 by 0.
    if (!x || !y) return Failed;
    *x = *y = 0;
    Object* o = ObjectOf(object);
    if (o && o->kind == KindPad) {
        const PadShape& s = PadShapeOn(*o->pad(), layer);
        *x = s.x;
        *y = s.y;
        return Ok;
    }
    if (o && o->kind == KindVia && ViaReaches(Db(), *o, layer)) {
        // x and y get the same value: a signal layer uses the per-layer size from the via's stack,
        // any other layer the via reaches uses its base size.
        int id = LayerTableIndex(layer);
        *x = *y = IsSignalLayer(layer) ? ViaSizeOn(*o->via(), id) : o->via()->size;
        return Ok;
    }
    return Failed;
}

int32_t PCBAPI_CALL PcbApi_QueryPadCornerRadiusOnLayer(THandle object, THostLayer layer, TCoord* radius) {
    Object* o = ObjectOf(object, KindPad);
    if (!o || !radius) return Failed;
    // The radius is the smaller side halved, scaled by the percentage and rounded; for 60 by 40 at
    // 50 percent that is 40 / 2 * 50 / 100 = 10.
    const PadShape& s = PadShapeOn(*o->pad(), layer);
    *radius = RoundCoord(static_cast<double>(std::min(s.x, s.y)) / 2 * s.cornerPercent / 100);
    return Ok;
}

int32_t PCBAPI_CALL PcbApi_QueryPadCRPercentageOnLayer(THandle object, THostLayer layer, uint8_t* percentage) {
    Object* o = ObjectOf(object, KindPad);
    if (!o || !percentage) return Failed;
    *percentage = PadShapeOn(*o->pad(), layer).cornerPercent;
    return Ok;
}

int32_t PCBAPI_CALL PcbApi_SetPadShapeOnLayer(THandle object, THostLayer layer, uint8_t shape) {
    Object* o = ObjectOf(object, KindPad);
    // Shape codes above 9 are refused.
    if (!o || shape > 9) return Failed;
    // Writes into whichever shape PadShapeOn picks, so outside a full stack this changes every
    // layer that shares that shape.
    PadShapeOn(*o->pad(), layer).shape = shape;
    return Ok;
}

int32_t PCBAPI_CALL PcbApi_SetPadSizeOnLayer(THandle object, THostLayer layer, TCoord x, TCoord y) {
    Object* o = ObjectOf(object, KindPad);
    // Negative sizes are refused; a size of 0 is stored.
    if (!o || x < 0 || y < 0) return Failed;
    PadShape& s = PadShapeOn(*o->pad(), layer);
    s.x = x;
    s.y = y;
    return Ok;
}

int32_t PCBAPI_CALL PcbApi_SetCRPctOnLayer(THandle object, THostLayer layer, uint8_t percentage) {
    Object* o = ObjectOf(object, KindPad);
    // Percentages above 100 are refused.
    if (!o || percentage > 100) return Failed;
    PadShapeOn(*o->pad(), layer).cornerPercent = percentage;
    return Ok;
}

int32_t PCBAPI_CALL PcbApi_QueryViaStackMode(uint8_t mode, THandle object, uint8_t* stackMode) {
    Object* o = ObjectOf(object, KindVia);
    if (!o || !stackMode || mode > ModeWriteWithPrimitives) return Failed;
    // Only a write checks the value; stack modes above 2 are refused. No per-layer table is built
    // here: ViaSizeOn reads the per-layer sizes once the mode is nonzero.
    if (IsWrite(mode) && *stackMode > 2) return Failed;
    Transfer(mode, o->via()->stackMode, *stackMode);
    return Ok;
}

int32_t PCBAPI_CALL PcbApi_QueryViaStackSizeOnLayer(uint8_t mode, THandle object, THostLayer layer, TCoord* size) {
    Object* o = ObjectOf(object, KindVia);
    int id = LayerTableIndex(layer);
    // The layer must map to an index from 1 to 32 in both directions, the range ViaSizeOn takes
    // per-layer sizes from.
    if (!o || !size || mode > ModeWriteWithPrimitives || id < 1 || id > 32) return Failed;
    if (mode == ModeRead) {
        *size = ViaSizeOn(*o->via(), id);
        return Ok;
    }
    // Only positive sizes are stored; since ViaSizeOn treats 0 as unset, this call never turns a
    // layer back to following the base size.
    if (*size <= 0) return Failed;
    // The size is stored whatever the stack mode, and counts only while the mode is nonzero.
    o->via()->sizes[id] = *size;
    return Ok;
}

int32_t PCBAPI_CALL PcbApi_QueryText(uint8_t mode, THandle object, TTextRecord* rec) {
    return Query(mode, object, {KindText}, rec, [](Object& o, uint8_t m, TTextRecord& r) {
        TextData& d = *o.text();
        Transfer(m, d.size, r.Size);
        Transfer(m, d.width, r.Width);
        Transfer(m, d.font, r.FontId);
        Transfer(m, d.rotation, r.Rotation);
        // The stored flag is a bool and the record field a byte, so it passes through a byte copy:
        // on write any nonzero byte becomes true, and on read the copy is stored back unchanged.
        uint8_t mirrored = d.mirrored;
        Transfer(m, mirrored, r.Mirrored);
        d.mirrored = mirrored != 0;
        TransferText(m, d.text, r.Text);
        // OwnerGroup is only reported, as for tracks.
        if (m == ModeRead) r.OwnerGroup = o.ownerGroup;
        Transfer(m, d.further, r.Further);
    });
}

int32_t PCBAPI_CALL PcbApi_QueryTrueTypeTextInfo(uint8_t mode, THandle object, TTrueTypeRecord* rec) {
    Object* o = ObjectOf(object, KindText);
    if (!o || !rec || mode > ModeWriteWithPrimitives) return Failed;
    // Moves the font name, four flags and the length, with no common part.
    TransferText(mode, o->text()->fontName, rec->FontName);
    for (size_t i = 0; i < 4; ++i) Transfer(mode, o->text()->ttFlags[i], rec->Flags[i]);
    Transfer(mode, o->text()->ttLength, rec->Length);
    return Ok;
}

int32_t PCBAPI_CALL PcbApi_GetDesignatorDisplayString(THandle object, TName255* text) {
    Object* o = ObjectOf(object, KindText);
    // With a valid output the string is cleared before the object is checked, so an unknown handle
    // still leaves an empty string.
    if (!text) return Failed;
    text->Assign("");
    if (!o) return Failed;
    std::string s = DisplayString(*o);
    // At most 254 characters are kept; a longer display string is cut.
    text->Assign(std::string_view(s).substr(0, 254));
    return Ok;
}

int32_t PCBAPI_CALL PcbApi_QueryBarCodeTextInfo(uint8_t mode, THandle object, TBarCodeRecord* rec) {
    Object* o = ObjectOf(object, KindText);
    if (!o || !rec || mode > ModeWriteWithPrimitives) return Failed;
    // The whole barcode record moves in one transfer.
    Transfer(mode, o->text()->barcode, *rec);
    return Ok;
}

int32_t PCBAPI_CALL PcbApi_QueryComponentChannelOffset(uint8_t mode, THandle object, int32_t* offset) {
    Object* o = ObjectOf(object, KindComponent);
    if (!o || !offset || mode > ModeWriteWithPrimitives) return Failed;
    Transfer(mode, o->comp()->channelOffset, *offset);
    return Ok;
}

int32_t PCBAPI_CALL PcbApi_QueryComponentKind(uint8_t mode, THandle object, int32_t* kind) {
    Object* o = ObjectOf(object, KindComponent);
    if (!o || !kind || mode > ModeWriteWithPrimitives) return Failed;
    Transfer(mode, o->comp()->componentKind, *kind);
    return Ok;
}

int32_t PCBAPI_CALL PcbApi_QueryComponent(uint8_t mode, THandle object, TComponentRecord* rec) {
    Object* o = ObjectOf(object, KindComponent);
    if (!o || !rec || mode > ModeWriteWithPrimitives) return Failed;
    ComponentData& d = *o->comp();
    // A read copies out the common part, the placement and the handles of the name and comment
    // texts; those two handles are never written back here.
    if (mode == ModeRead) {
        ReadCommon(*o, rec->Common);
        rec->Rotation = d.rotation;
        rec->NameText = d.nameText;
        rec->CommentText = d.commentText;
        rec->Pattern.Assign(d.pattern);
        rec->NameOn = d.nameOn;
        rec->CommentOn = d.commentOn;
        return Ok;
    }
    // Only the top and bottom layers are accepted, and the check comes before any change, so a
    // refused write leaves the component as it was.
    if (rec->Common.Layer != TopLayer && rec->Common.Layer != BottomLayer) return Failed;
    // The placement is taken before the write so that, in mode 2, CarryPrimitives can move the
    // component's primitives from the old placement to the new; in mode 0 they stay where they
    // were.
    const Placement before = PlacementOf(*o);
    WriteCommon(*o, rec->Common);
    d.rotation = NormalizeAngle(rec->Rotation);
    d.pattern = View(rec->Pattern);
    d.nameOn = rec->NameOn != 0;
    d.commentOn = rec->CommentOn != 0;
    if (mode == ModeWriteWithPrimitives) CarryPrimitives(Db(), *o, before, PlacementOf(*o));
    return Ok;
}

int32_t PCBAPI_CALL PcbApi_QueryComponentEx(uint8_t mode, THandle object, TComponentExRecord* rec) {
    Object* o = ObjectOf(object, KindComponent);
    if (!o || !rec || mode > ModeWriteWithPrimitives) return Failed;
    Transfer(mode, o->comp()->ex, *rec);
    return Ok;
}

int32_t PCBAPI_CALL PcbApi_QueryComponentSourceLinks(uint8_t mode, THandle object, TSourceLinksRecord* rec) {
    Object* o = ObjectOf(object, KindComponent);
    if (!o || !rec || mode > ModeWriteWithPrimitives) return Failed;
    // Eight links; each one written goes through TransferText and so notes a board change.
    for (size_t i = 0; i < 8; ++i) TransferText(mode, o->comp()->sourceLinks[i], rec->Links[i]);
    return Ok;
}

int32_t PCBAPI_CALL PcbApi_QueryDefaultPCB3DModel(uint8_t mode, THandle object, TModelRecord* rec) {
    Object* o = ObjectOf(object, KindComponent);
    if (!o || !rec || mode > ModeWriteWithPrimitives) return Failed;
    TransferText(mode, o->comp()->model, rec->Reference);
    Transfer(mode, o->comp()->modelValue, rec->Value);
    return Ok;
}

int32_t PCBAPI_CALL PcbApi_QueryNet(uint8_t mode, THandle object, TNetRecord* rec) {
    return Query(mode, object, {KindNet}, rec, [](Object& o, uint8_t m, TNetRecord& r) {
        TransferText(m, o.netData()->name, r.Name);
        Transfer(m, o.netData()->flag1, r.Flag1);
        Transfer(m, o.netData()->flag2, r.Flag2);
    });
}

int32_t PCBAPI_CALL PcbApi_QueryPolygon(uint8_t mode, THandle object, TPolygonRecord* rec) {
    // Polygons and board outlines share the outline data, so one record serves both kinds.
    return Query(mode, object, {KindPolygon, KindBoardOutline}, rec, [](Object& o, uint8_t m, TPolygonRecord& r) {
        OutlineData& d = *o.shape();
        Transfer(m, d.removeDead, r.RemoveDead);
        Transfer(m, d.grid, r.Grid);
        Transfer(m, d.trackWidth, r.TrackWidth);
        Transfer(m, d.hatch, r.HatchStyle);
        // The segments follow TransferOutline's rule for counts beyond the record's segment array.
        TransferOutline(m, d.outline, r.SegmentCount, r.Segments);
        for (size_t i = 0; i < 4; ++i) Transfer(m, d.furtherBytes[i], r.FurtherBytes[i]);
        Transfer(m, d.furtherInt, r.FurtherInt);
    });
}

int32_t PCBAPI_CALL PcbApi_QuerySplitPlane(uint8_t mode, THandle object, TSplitPlaneRecord* rec) {
    return Query(mode, object, {KindSplitPlane}, rec, [](Object& o, uint8_t m, TSplitPlaneRecord& r) {
        // A split plane uses only the first of the outline's further bytes.
        TransferOutline(m, o.shape()->outline, r.SegmentCount, r.Segments);
        Transfer(m, o.shape()->furtherBytes[0], r.FurtherByte);
    });
}

int32_t PCBAPI_CALL PcbApi_QueryRegion(uint8_t mode, THandle object, TRegionRecord* rec) {
    return Query(mode, object, {KindRegion}, rec, [](Object& o, uint8_t m, TRegionRecord& r) {
        Transfer(m, o.shape()->regionKind, r.Kind);
        Transfer(m, o.shape()->furtherInt, r.FurtherInt);
    });
}

int32_t PCBAPI_CALL PcbApi_QueryCoordinate(uint8_t mode, THandle object, TCoordinateRecord* rec) {
    return Query(mode, object, {KindCoordinate}, rec, [](Object& o, uint8_t m, TCoordinateRecord& r) {
        // The coordinate kind keeps its six values in the dimension data.
        for (size_t i = 0; i < 6; ++i) Transfer(m, o.dim()->further[i], r.Further[i]);
    });
}

// Only the common part moves for this kind; the same holds for the other kinds that call
// PrimitiveOnly below.
int32_t PCBAPI_CALL PcbApi_QueryEmbeddedBoard(uint8_t mode, THandle object, TPrimitiveRecord* rec) {
    return PrimitiveOnly(mode, object, rec, {KindEmbeddedBoard});
}

int32_t PCBAPI_CALL PcbApi_QueryFromTo(uint8_t mode, THandle object, TPrimitiveRecord* rec) {
    return PrimitiveOnly(mode, object, rec, {KindFromTo});
}

int32_t PCBAPI_CALL PcbApi_QueryManualFromTo(uint8_t mode, THandle object, TManualFromToRecord* rec) {
    return Query(mode, object, {KindManualFromTo}, rec, [](Object&, uint8_t m, TManualFromToRecord& r) {
        // The pad fields are always read as 0 and ignored on write; only the common part moves.
        if (m == ModeRead) r.FromPad = r.ToPad = 0;
    });
}

int32_t PCBAPI_CALL PcbApi_QueryComponentBody(uint8_t mode, THandle object, TPrimitiveRecord* rec) {
    return PrimitiveOnly(mode, object, rec, {KindComponentBody});
}

int32_t PCBAPI_CALL PcbApi_QueryDifferentialPair(uint8_t mode, THandle object, TPrimitiveRecord* rec) {
    return PrimitiveOnly(mode, object, rec, {KindDifferentialPair});
}

int32_t PCBAPI_CALL PcbApi_QueryEmbedded(uint8_t mode, THandle object, TPrimitiveRecord* rec) {
    return PrimitiveOnly(mode, object, rec, {KindEmbedded});
}

int32_t PCBAPI_CALL PcbApi_QueryViolation(uint8_t mode, THandle object, TPrimitiveRecord* rec) {
    return PrimitiveOnly(mode, object, rec, {KindViolation});
}

}  // extern "C"
