// The board's objects one by one, for the host program's audit of an export:
// what the editor holds, independent of what the plug-in made of it.
#include <algorithm>
#include <cstdint>
#include <span>
#include <unordered_map>

#include "Bounds.h"
#include "Loader.h"
#include "Module.h"

namespace hostpcb {
namespace {

// The rule kind whose rules are listed as objects; IsListed is its only user.
constexpr uint8_t RoomRuleKind = 22;

// Nets, classes, from-tos and violations are no drawn objects; of the rules
// only rooms are.
bool IsListed(const Object& o) {
    // CountListed and HostPcb_ListObjects both filter through this, so a null-callback count
    // matches the number of callbacks.
    switch (o.kind) {
    case KindArc: case KindPad: case KindVia: case KindTrack: case KindText: case KindFill: case KindComponent:
    case KindPolygon: case KindRegion: case KindComponentBody: case KindDimension: case KindCoordinate:
    case KindEmbeddedBoard: case KindSplitPlane: case KindBoardOutline:
        return true;
    case KindRule:
        return o.rule() && o.rule()->ruleKind == RoomRuleKind;
    default:
        return false;
    }
}

// Returns a reference, and a missing or non-text handle yields the function-local empty string, so
// the c_str pointer InfoOf keeps stays valid after the call.
const std::string& TextOf(const Database& db, THandle text) {
    static const std::string none;
    const Object* t = db.Find(text);
    return t && t->text() ? t->text()->text : none;
}

void SetPoints(HostPcbObjectInfo& info, double x1, double y1, double x2, double y2) {
    info.X1 = x1;
    info.Y1 = y1;
    info.X2 = x2;
    info.Y2 = y2;
}

// Only the first reference supplies points, as both ends. With no references, the point InfoOf set
// stays. HasMeasuredObject is false for a zero handle and for one the database no longer finds.
void DescribeDimension(const Database& db, const Object& o, HostPcbObjectInfo& info) {
    info.DimensionType = o.dim()->type;
    info.DimensionAngle = o.dim()->angle;
    if (!o.dim()->references.empty()) {
        const DimensionReference& first = o.dim()->references.front();
        SetPoints(info, first.point.x, first.point.y, first.point.x, first.point.y);
        info.HasMeasuredObject = first.object != 0 && db.Find(first.object) != nullptr;
    }
}

// What the listing says of one object; the texts point into the database.
HostPcbObjectInfo InfoOf(const Database& db, const Object& o, const std::string& layerName) {
    HostPcbObjectInfo info;
    info.Handle = o.handle;
    info.Kind = o.kind;
    info.Layer = o.layer;
    info.Component = o.component;
    info.Group = o.ownerGroup;
    // A component's extent is that of what it owns, all of which is listed too.
    if (o.kind != KindComponent) info.Bounds = BoundsOf(db, o).Rect();
    // Every object starts with its own location as both ends; the kinds below that have a second
    // point or a better first one overwrite it.
    SetPoints(info, o.p.x, o.p.y, o.p.x, o.p.y);
    // Roles are found by handle: the owning component's nameText and commentText are compared with
    // this object's handle.
    if (const Object* owner = db.Find(o.component); owner && owner->comp()) {
        if (owner->comp()->nameText == o.handle) info.Role = HostPcbDesignator;
        if (owner->comp()->commentText == o.handle) info.Role = HostPcbComment;
    }
    switch (o.kind) {
    case KindTrack: SetPoints(info, o.p.x, o.p.y, o.track()->p2.x, o.track()->p2.y); break;
    case KindFill: SetPoints(info, o.p.x, o.p.y, o.fill()->p2.x, o.fill()->p2.y); break;
    case KindPad: info.Name = o.pad()->name.c_str(); break;
    case KindVia:
        info.FromLayer = o.via()->startLayer;
        info.ToLayer = o.via()->endLayer;
        break;
    case KindText: info.StrokeWidth = o.text()->width; break;
    case KindComponent:
        info.Name = TextOf(db, o.comp()->nameText).c_str();
        info.BottomSide = o.layer == BottomLayer;
        break;
    // Shapes report their first outline vertex; an empty outline keeps the object's own location.
    case KindPolygon: case KindRegion: case KindComponentBody: case KindSplitPlane: case KindBoardOutline:
        if (!o.shape()->outline.empty()) {
            const Point& v = o.shape()->outline.front().v;
            SetPoints(info, v.x, v.y, v.x, v.y);
        }
        break;
    case KindDimension: case KindCoordinate: DescribeDimension(db, o, info); break;
    // A room takes layer, side and corners from its confinement record, and BottomSide is true for
    // any side but TopLayer. Bounds is ordered with min and max, so X1=50, X2=10 gives Left 10 and
    // Right 50.
    case KindRule: {
        const pcbapi::TConfinementRecord& room = o.rule()->room;
        info.Name = o.rule()->name.c_str();
        info.Layer = room.Side;
        info.BottomSide = room.Side != TopLayer;
        SetPoints(info, room.X1, room.Y1, room.X2, room.Y2);
        info.Bounds = {std::min(room.X1, room.X2), std::min(room.Y1, room.Y2), std::max(room.X1, room.X2),
                       std::max(room.Y1, room.Y2)};
        break;
    }
    default: break;
    }
    info.LayerName = layerName.c_str();
    return info;
}

int32_t CountListed(const Document& doc) {
    size_t count = 0;
    // A library counts every footprint's content and a board only its current one, the same set
    // the listing walks.
    const auto contents = doc.isLibrary ? std::span(doc.contents) : std::span(doc.contents).subspan(doc.current, 1);
    for (const auto& content : contents)
        for (const auto& [handle, o] : content->all) count += IsListed(*o);
    return static_cast<int32_t>(std::min<size_t>(count, INT32_MAX));
}

// A footprint's primitives lie about the library's origin in the workspace.
void FromFootprintOrigin(HostPcbObjectInfo& info) {
    info.X1 -= LibraryOrigin;
    info.Y1 -= LibraryOrigin;
    info.X2 -= LibraryOrigin;
    info.Y2 -= LibraryOrigin;
    const auto local = [](int32_t v) {
        // Bounds are int32_t, so the shift is done in 64 bits and held at INT32_MIN rather than
        // wrapping below it.
        return static_cast<int32_t>(std::max<int64_t>(int64_t{v} - LibraryOrigin, INT32_MIN));
    };
    info.Bounds = {local(info.Bounds.Left), local(info.Bounds.Bottom), local(info.Bounds.Right), local(info.Bounds.Top)};
}

}  // namespace
}  // namespace hostpcb

// Returns 0 for an unknown board, the listed-object count when object is null, and otherwise 1.
// Each info's texts point into the database and into names, so the callback must copy what it
// keeps.
extern "C" int32_t PCBAPI_CALL HostPcb_ListObjects(pcbapi::THandle board,
                                                   void(PCBAPI_CALL* object)(const HostPcbObjectInfo* info,
                                                                             void* context),
                                                   void* context) {
    using namespace hostpcb;
    Document* doc = State().db.FindBoard(board);
    if (!doc) return 0;
    if (!object) return CountListed(*doc);
    // Each layer's name is built once per call; unordered_map nodes keep their address through
    // rehashing, so every LayerName pointer stays valid until the call returns.
    std::unordered_map<pcbapi::THostLayer, std::string> names;
    const auto layerName = [&](const Object& o) -> const std::string& {
        // Rooms are named by their room's side, matching the Layer InfoOf gives them.
        const pcbapi::THostLayer layer = o.kind == KindRule ? o.rule()->room.Side : o.layer;
        const auto known = names.find(layer);
        return known != names.end() ? known->second : names.emplace(layer, LayerName(layer)).first->second;
    };
    if (!doc->isLibrary) {
        for (const auto& [handle, o] : doc->Current().all) {
            if (!IsListed(*o)) continue;
            const HostPcbObjectInfo info = InfoOf(State().db, *o, layerName(*o));
            object(&info, context);
        }
        return 1;
    }
    // A library lists every footprint's content, in footprint coordinates and tagged with the
    // footprint's name.
    for (const auto& content : doc->contents) {
        for (const auto& [handle, o] : content->all) {
            if (!IsListed(*o)) continue;
            HostPcbObjectInfo info = InfoOf(State().db, *o, layerName(*o));
            FromFootprintOrigin(info);
            info.Footprint = content->footprintName.c_str();
            object(&info, context);
        }
    }
    return 1;
}
