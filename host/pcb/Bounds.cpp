/*
 * Computes axis-aligned bounding boxes of host objects. BoundsOf dispatches on an object's kind:
 * tracks, vias, arcs and fills are measured from their own values, and pads, texts and outlines
 * through the helpers here. Components, dimensions and nets are measured by recursing into their
 * children. BoardBounds unites the boxes of everything in a document's current content. Turned
 * shapes are boxed by their turned corners, so the box fits the turned rectangle rather than the
 * unturned one.
 */
#include "Bounds.h"

#include <algorithm>

namespace hostpcb {
namespace {

// Adds the four corners of a rectangle centred on `centre` with the given half-sizes, each corner
// turned about the centre by `rotation`.
void AddRotatedRect(Box& box, Point centre, double halfX, double halfY, double rotation) {
    const Turn turn(rotation);
    for (int sx : {-1, 1})
        for (int sy : {-1, 1}) {
            Point corner = turn.Apply({centre.x + sx * halfX, centre.y + sy * halfY}, centre);
            box.Add(corner.x, corner.y);
        }
}

// A pad is boxed as one rectangle as wide and as tall as its largest shape, and at least as large
// as its hole. For example, a top of 600000 by 600000 with a hole of 800000 gives half-sizes of
// 400000. Only a MultiLayer pad looks beyond its top shape.
Box PadBox(const Object& o) {
    const PadData& d = *o.pad();
    double x = d.top.x, y = d.top.y;
    if (o.layer == MultiLayer) {
        x = std::max({x, static_cast<double>(d.mid.x), static_cast<double>(d.bottom.x)});
        y = std::max({y, static_cast<double>(d.mid.y), static_cast<double>(d.bottom.y)});
        // Only stack mode 2 with a full stack adds the per-layer shapes, those of layers 1 to
        // BottomLayer.
        if (d.stackMode == 2 && d.stack)
            for (THostLayer l = 1; l <= BottomLayer; ++l) {
                x = std::max(x, static_cast<double>((*d.stack)[l].x));
                y = std::max(y, static_cast<double>((*d.stack)[l].y));
            }
    }
    x = std::max(x, static_cast<double>(d.hole));
    y = std::max(y, static_cast<double>(d.hole));
    Box box;
    AddRotatedRect(box, o.p, x / 2, y / 2, d.rotation);
    return box;
}

Box TextBox(const Object& o) {
    const TextData& d = *o.text();
    // The run of the text is estimated from its character count at two thirds of its size each, so
    // 6 characters at size 600000 give a length of 2400000.
    double length = static_cast<double>(d.text.size()) * d.size * 2 / 3;
    const Turn turn(d.rotation);
    // A mirrored text is the unmirrored one seen from the other side of the
    // board: its image mirrored left to right about its point.
    Point base = turn.Apply({o.p.x + length, o.p.y}, o.p);
    Point up = turn.Apply({o.p.x, o.p.y + d.size}, o.p);
    Box box;
    // These are the four corners of the turned parallelogram: the point, the end of the baseline,
    // the top above the point, and the corner opposite the point.
    for (Point corner : {o.p, base, up, Point{base.x + up.x - o.p.x, base.y + up.y - o.p.y}})
        box.Add(d.mirrored ? 2 * o.p.x - corner.x : corner.x, corner.y);
    // Half the stroke width pads every side.
    box.Grow(d.width / 2.0);
    return box;
}

Box OutlineBox(const std::vector<Segment>& outline) {
    Box box;
    for (const Segment& s : outline) {
        box.Add(s.v.x, s.v.y);
        // An arc segment also adds the box of its arc about its centre.
        if (s.kind == 1) box.Add(ArcBox(s.c, s.radius, s.angle1, s.angle2, 0));
    }
    return box;
}

Box ChildrenBox(const Database& db, const Object& o) {
    Box box;
    for (const auto& [h, child] : o.children) box.Add(BoundsOf(db, *child));
    return box;
}

}  // namespace

Box BoundsOf(const Database& db, const Object& o) {
    Box box;
    switch (o.kind) {
    case KindTrack:
        box.Add(o.p.x, o.p.y);
        box.Add(o.track()->p2.x, o.track()->p2.y);
        box.Grow(o.track()->width / 2.0);
        return box;
    // An embedded board is boxed by its two corners, which are kept in the track values; no width
    // is added.
    case KindEmbeddedBoard:
        box.Add(o.p.x, o.p.y);
        box.Add(o.track()->p2.x, o.track()->p2.y);
        return box;
    case KindArc:
        return ArcBox(o.p, o.arc()->radius, o.arc()->start, o.arc()->end, o.arc()->width);
    case KindPad:
        return PadBox(o);
    case KindVia:
        box.Add(o.p.x, o.p.y);
        box.Grow(o.via()->size / 2.0);
        return box;
    case KindText:
        return TextBox(o);
    case KindFill: {
        Point centre{(o.p.x + o.fill()->p2.x) / 2, (o.p.y + o.fill()->p2.y) / 2};
        AddRotatedRect(box, centre, std::abs(o.fill()->p2.x - o.p.x) / 2, std::abs(o.fill()->p2.y - o.p.y) / 2,
                       o.fill()->rotation);
        return box;
    }
    case KindPolygon:
    case KindBoardOutline:
    case KindSplitPlane:
    case KindRegion:
    case KindComponentBody:
        box = OutlineBox(o.shape()->outline);
        // An outline without segments falls back to the object's point, so the box is not empty.
        if (box.Empty()) box.Add(o.p.x, o.p.y);
        return box;
    case KindComponent:
        box = ChildrenBox(db, o);
        if (box.Empty()) box.Add(o.p.x, o.p.y);
        return box;
    case KindDimension:
    case KindCoordinate:
        box = ChildrenBox(db, o);
        box.Add(o.p.x, o.p.y);
        for (const DimensionReference& r : o.dim()->references) box.Add(r.point.x, r.point.y);
        return box;
    case KindNet:
        return ChildrenBox(db, o);
    // Classes and rules have no place on the board and give an empty box.
    case KindClass:
    case KindRule:
        return box;
    default:
        box.Add(o.p.x, o.p.y);
        return box;
    }
}

// Only the document's current content is measured, so for a library this is the box of the
// footprint in view.
Box BoardBounds(const Database& db, const Document& doc) {
    Box box;
    for (const auto& [h, o] : doc.contents[doc.current]->all) {
        if (o->kind == KindNet || o->kind == KindComponent) continue;  // covered by what they hold
        box.Add(BoundsOf(db, *o));
    }
    return box;
}

}  // namespace hostpcb
