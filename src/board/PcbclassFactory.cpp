/*
 * Wraps host object handles in typed objects and reads single properties through them.
 * ObjectKindOf asks the host for the object's id and keeps only its kind bits. CreateForHandle
 * turns that kind into a wrapper through CreateForKind and fills the wrapper with ReadFromHost.
 * Each XOf-style accessor builds a fresh wrapper per call, reads one value and drops it, so no
 * state is kept between calls. A null handle or an unknown kind yields the result type's default
 * value.
 */
#include "board/Pcbclass.h"

namespace pcb {
namespace {

// Only maps a kind to an empty wrapper bound to the handle; the wrapper holds no host data until
// ReadFromHost runs. Any kind not listed gives nullptr.
std::unique_ptr<TPCBObject> CreateForKind(uint8_t kind, THandle object) {
    switch (kind) {
        case eArcObject: return std::make_unique<TPcbArc>(object);
        case ePadObject: return std::make_unique<TPcbPad>(object);
        case eViaObject: return std::make_unique<TPcbVia>(object);
        case eTrackObject: return std::make_unique<TPcbTrack>(object);
        case eTextObject: return std::make_unique<TPcbText>(object);
        case eFillObject: return std::make_unique<TPcbFill>(object);
        case eFromToObject: return std::make_unique<TPcbFromTo>(object);
        case eNetObject: return std::make_unique<TPcbNet>(object);
        case eComponentObject: return std::make_unique<TPcbComponent>(object);
        case ePolyObject: return std::make_unique<TPcbPolygon>(object);
        case eRegionObject: return std::make_unique<TPCBRegion>(object);
        case eComponentBodyObject: return std::make_unique<TPcbComponentBody>(object);
        case eDimensionObject: return std::make_unique<TPcbDimension>(object);
        case eCoordinateObject: return std::make_unique<TPcbCoordinate>(object);
        case eClassObject: return std::make_unique<TPCBObjectClass>(object);
        case eRuleObject: return std::make_unique<TPcbRule>(object);
        case eManualFromToObject: return std::make_unique<TPcbManualFromTo>(object);
        case eDifferentialPairObject: return std::make_unique<TPcbDifferentialPair>(object);
        case eViolationObject: return std::make_unique<TPcbViolation>(object);
        case eEmbeddedObject: return std::make_unique<TPcbEmbedded>(object);
        case eEmbeddedBoardObject: return std::make_unique<TPcbEmbeddedBoard>(object);
        case eSplitPlaneObject: return std::make_unique<TPcbSplitPlane>(object);
        case eBoardOutlineObject: return std::make_unique<TPcbBoardOutline>(object);
        default: return nullptr;
    }
}

// Each call creates and reads a whole wrapper, so reading X and Y of one object reads it from the
// host twice. When no wrapper exists, TResult() gives 0, false, a null handle or an empty string.
template <typename TResult, typename TGetter>
TResult PropertyOf(THandle object, TGetter getter) {
    const std::unique_ptr<TPCBObject> wrapper = CreateForHandle(object);
    return wrapper ? getter(*wrapper) : TResult();
}

}  // namespace

uint8_t ObjectKindOf(THandle object) {
    // A null handle gives kind 0 without calling the host. Only the low seven bits of the id are
    // kept, so an id of 0x85 gives kind 0x05.
    return object ? static_cast<uint8_t>(PcbApi_GetObjectIdFromObjectHandle(object) & 0x7F) : 0;
}

std::unique_ptr<TPCBObject> CreateForHandle(THandle object) {
    // A null handle returns nullptr before the host is asked for an id.
    return object ? CreateForHandle(object, ObjectKindOf(object)) : nullptr;
}

// Lets a caller that already knows the kind skip the host lookup; the kind is not checked against
// the handle.
std::unique_ptr<TPCBObject> CreateForHandle(THandle object, uint8_t kind) {
    if (!object) return nullptr;
    std::unique_ptr<TPCBObject> wrapper = CreateForKind(kind, object);
    // ReadFromHost is called only when the kind produced a wrapper.
    if (wrapper) wrapper->ReadFromHost();
    return wrapper;
}

// XOf(nullptr) and XOf on an object of an unlisted kind both return 0.
TCoord XOf(THandle object) {
    return PropertyOf<TCoord>(object, [](const TPCBObject& o) { return o.X(); });
}
TCoord YOf(THandle object) {
    return PropertyOf<TCoord>(object, [](const TPCBObject& o) { return o.Y(); });
}
TCoord X2Of(THandle object) {
    return PropertyOf<TCoord>(object, [](const TPCBObject& o) { return o.X2(); });
}
TCoord Y2Of(THandle object) {
    return PropertyOf<TCoord>(object, [](const TPCBObject& o) { return o.Y2(); });
}
TLayerId LayerOf(THandle object) {
    return PropertyOf<TLayerId>(object, [](const TPCBObject& o) { return o.Layer(); });
}
THandle NetOf(THandle object) {
    return PropertyOf<THandle>(object, [](const TPCBObject& o) { return o.Net(); });
}
THandle OwnerGroupOf(THandle object) {
    return PropertyOf<THandle>(object, [](const TPCBObject& o) { return o.OwnerGroup(); });
}
std::string NameOf(THandle object) {
    return PropertyOf<std::string>(object, [](const TPCBObject& o) { return o.GetName(); });
}
double RotationOf(THandle object) {
    return PropertyOf<double>(object, [](const TPCBObject& o) { return o.Rotation(); });
}
TCoord WidthOf(THandle object) {
    return PropertyOf<TCoord>(object, [](const TPCBObject& o) { return o.Width(); });
}
bool MirroredOf(THandle object) {
    return PropertyOf<bool>(object, [](const TPCBObject& o) { return o.Mirrored(); });
}
std::string TextOf(THandle object) {
    return PropertyOf<std::string>(object, [](const TPCBObject& o) { return o.GetText(); });
}

}  // namespace pcb
