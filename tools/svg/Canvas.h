// The drawing surface of a picture: plane geometry in the file's own frame
// (mil, y pointing up) and the SVG elements drawn on each output layer.
//
// Every element is written in absolute coordinates: a primitive of a placed
// pattern is moved, turned and mirrored here, not by an SVG transform, so the
// picture's numbers are the board's numbers (y negated, SVG's y points down)
// and a viewer needs no transform support beyond the basic shapes. Texts are
// the one exception: an SVG <text> holding the string, so that it can be read
// and searched for, is turned and mirrored by a matrix when it is not upright.
#pragma once

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace orvexsvg {

struct TPoint {
    double X = 0, Y = 0;
};

// An affine map p -> (A x + B y + E, C x + D y + F). The maps built here are
// rigid: turns, mirrors and moves, so lengths and radii stay as they are.
struct TTransform {
    double A = 1, B = 0, C = 0, D = 1, E = 0, F = 0;

    static TTransform Move(TPoint to);
    // Counter-clockwise in the file's frame; quarter turns are exact.
    static TTransform Turn(double degrees);

    TPoint operator()(TPoint p) const { return {A * p.X + B * p.Y + E, C * p.X + D * p.Y + F}; }
    // This map after `inner`.
    TTransform operator*(const TTransform& inner) const;
    bool Mirrors() const { return A * D - B * C < 0; }
    // The direction of the image of the x axis, in degrees.
    double Angle() const;
};

struct TBounds {
    double Left = 0, Bottom = 0, Right = 0, Top = 0;
    bool Empty = true;
    void Add(TPoint p, double margin = 0);
    void Merge(const TBounds& other);
};

// A path in a local frame, written through a transform.
class TPath {
public:
    TPath(const TTransform& transform, TBounds& bounds) : Map(transform), Bounds(bounds) {}
    void MoveTo(TPoint p);
    void LineTo(TPoint p);
    // A circular arc of the given radius from the current point to p,
    // counter-clockwise (in the local frame) when ccw is set.
    void ArcTo(TPoint p, double radius, bool large, bool ccw);
    // An elliptic arc; the ellipse's x radius lies along the local x axis.
    void EllipseTo(TPoint p, double rx, double ry, bool large, bool ccw);
    void Close() { Data += 'Z'; }
    const std::string& Text() const { return Data; }

private:
    void Point(TPoint local);
    const TTransform& Map;
    TBounds& Bounds;
    std::string Data;
};

// One number as SVG writes it: up to nine significant digits.
void AppendNumber(std::string& out, double value);
// Text of the file (8-bit, in the exporter's code page, or UTF-8) as XML
// character data: UTF-8 kept, other bytes read as Latin-1, markup escaped,
// control characters and non-characters (U+FFFE, U+FFFF, ...) replaced by '?'.
void AppendXmlText(std::string& out, std::string_view text);

struct TCounts {
    size_t PlacedPatterns = 0, Pads = 0, Vias = 0, Lines = 0, Arcs = 0, Texts = 0, Polygons = 0, Pours = 0,
           Planes = 0, Dimensions = 0, Rooms = 0, Unresolved = 0;
};

// What the painter draws: per output layer the SVG elements in file order,
// the drill holes, markers of what could not be drawn, and the extent.
class TCanvas {
public:
    // Fill: a solid shape; Stroke: a drawn outline; Area: an outline over a
    // faint fill (pours, planes); Hatch: an outline over the layer's hatching (rooms).
    enum class TPaint { Fill, Stroke, Area, Hatch };

    void Line(int64_t layer, TPoint a, TPoint b, double width, std::string_view kind);
    void Arc(int64_t layer, const TTransform& map, TPoint centre, double radius, double startDegrees,
             double sweepDegrees, double width, std::string_view kind);
    void Polygon(int64_t layer, const std::vector<TPoint>& points, TPaint paint, double width, std::string_view kind,
                 std::string_view title = {});
    void Circle(int64_t layer, TPoint centre, double radius, std::string_view kind);
    void Shape(int64_t layer, const TPath& path, TPaint paint, double width, std::string_view kind,
               std::string_view title = {});
    // A text of glyphs `height` high along the x axis of `map` from its
    // origin, or centred on it; its extent, 2/3 of the height per character,
    // counts for the picture's bounds.
    void Text(int64_t layer, const TTransform& map, std::string_view text, double height, bool centred,
              std::string_view kind);
    void Hole(TPoint centre, double radius);
    // A reference that names nothing, at the place of the record that made it.
    void Marker(TPoint at, std::string_view what);

    struct TMarker {
        TPoint At;
        std::string What;
    };

    std::map<int64_t, std::string> Layers;
    std::string Holes;
    std::vector<TMarker> Markers;
    std::set<int64_t> HatchedLayers;
    TBounds Bounds;
    TCounts Counts;

private:
    std::string& Begin(int64_t layer, const char* element, std::string_view kind);
    void Paint(std::string& out, int64_t layer, TPaint paint, double width);
    static void End(std::string& out, const char* element, std::string_view title);
};

}  // namespace orvexsvg
