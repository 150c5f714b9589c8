/*
 * Turns board geometry into SVG markup. TTransform maps a primitive's local points to absolute
 * board coordinates, and TPath writes path data through such a map while widening a TBounds.
 * TCanvas appends each element's text to the string of its output layer and grows Bounds by the
 * element's extent, stroke half-width included. Drill holes and markers are kept apart from the
 * layers. Every y is negated as it is written because SVG's y points down, numbers go through
 * AppendNumber and text goes through AppendXmlText.
 */
#include "Canvas.h"

#include <algorithm>
#include <charconv>
#include <cmath>

#include "common/Utf8.h"
#include "reader/Placement.h"

namespace orvexsvg {

namespace {

constexpr double Pi = 3.14159265358979323846;

// The point `degrees` counter-clockwise from the +x axis on the circle of `radius` about `centre`.
TPoint OnCircle(TPoint centre, double radius, double degrees) {
    double c, s;
    orvexreader::CosSin(degrees, c, s);
    return {centre.X + radius * c, centre.Y + radius * s};
}

// The code point of a well-formed sequence of three or four bytes.
uint32_t DecodeUtf8(std::string_view sequence) {
    // A three-byte lead keeps its low 4 bits and a four-byte lead its low 3; each continuation
    // byte adds 6 bits, so EF BF BE gives (0xF << 12) | (0x3F << 6) | 0x3E = 0xFFFE.
    uint32_t point = static_cast<unsigned char>(sequence[0]) & (sequence.size() == 3 ? 0x0F : 0x07);
    for (size_t k = 1; k < sequence.size(); ++k) point = (point << 6) | (static_cast<unsigned char>(sequence[k]) & 0x3F);
    return point;
}

// U+FDD0 to U+FDEF and the last two code points of every plane.
bool IsNonCharacter(uint32_t point) { return (point >= 0xFDD0 && point <= 0xFDEF) || (point & 0xFFFE) == 0xFFFE; }

}  // namespace

// Keeps the identity linear part and only translates.
TTransform TTransform::Move(TPoint to) { return {1, 0, 0, 1, to.X, to.Y}; }

// The columns are the images of the axes: (1, 0) goes to (c, s) and (0, 1) to (-s, c), a
// counter-clockwise turn.
TTransform TTransform::Turn(double degrees) {
    double c, s;
    orvexreader::CosSin(degrees, c, s);
    return {c, -s, s, c, 0, 0};
}

// Applies `in` first, so its translation passes through this linear part before E and F are added;
// Move({10, 0}) * Turn(90) sends (1, 0) to (0, 1) and then to (10, 1).
TTransform TTransform::operator*(const TTransform& in) const {
    return {A * in.A + B * in.C, A * in.B + B * in.D, C * in.A + D * in.C,
            C * in.B + D * in.D, A * in.E + B * in.F + E, C * in.E + D * in.F + F};
}

// The image of the x axis is (A, C), so atan2 gives its direction in (-180, 180] degrees.
double TTransform::Angle() const { return std::atan2(C, A) * 180 / Pi; }

// Non-finite points are skipped so that one NaN cannot spread into every edge; the first finite
// point sets all four edges.
void TBounds::Add(TPoint p, double margin) {
    if (!std::isfinite(p.X) || !std::isfinite(p.Y)) return;
    if (Empty) {
        Left = p.X - margin, Right = p.X + margin, Bottom = p.Y - margin, Top = p.Y + margin;
        Empty = false;
        return;
    }
    Left = std::min(Left, p.X - margin), Right = std::max(Right, p.X + margin);
    Bottom = std::min(Bottom, p.Y - margin), Top = std::max(Top, p.Y + margin);
}

// Adding the other box's two opposite corners covers it; an empty box changes nothing.
void TBounds::Merge(const TBounds& other) {
    if (other.Empty) return;
    Add({other.Left, other.Bottom});
    Add({other.Right, other.Top});
}

// The comparison with 0 also catches -0. Nine significant digits with the general format write 1/3
// as 0.333333333 and 25 as 25.
void AppendNumber(std::string& out, double value) {
    if (value == 0 || !std::isfinite(value)) value = 0;  // no "-0"
    char buffer[48];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::general, 9);
    out.append(buffer, result.ptr);
}

void AppendXmlText(std::string& out, std::string_view text) {
    for (size_t i = 0; i < text.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if (c < 0x80) {
            switch (c) {
            case '&': out += "&amp;"; break;
            case '<': out += "&lt;"; break;
            case '>': out += "&gt;"; break;
            case '"': out += "&quot;"; break;
            // Control bytes and DEL cannot appear in XML 1.0 text, so they become '?'.
            default: out += c < 0x20 || c == 0x7F ? '?' : static_cast<char>(c);
            }
            continue;
        }
        // A well-formed UTF-8 sequence of two to four bytes stays as it is,
        // unless it is a non-character, which XML cannot hold either.
        const size_t length = common::Utf8SequenceLength(text, i);
        // Only sequences of three or more bytes can reach U+FDD0 and above, since two bytes end at
        // U+07FF. The whole sequence is replaced by a single '?'.
        if (length >= 3 && IsNonCharacter(DecodeUtf8(text.substr(i, length)))) {
            out += '?';
            i += length - 1;
            continue;
        }
        // The helper's return value is the number of bytes consumed, less the one that the loop's
        // ++i adds.
        i += common::AppendUtf8OrLatin1(out, text, i) - 1;
    }
}

// The mapped point widens the path's bounds before x and -y are written.
void TPath::Point(TPoint local) {
    const TPoint p = Map(local);
    Bounds.Add(p);
    AppendNumber(Data, p.X);
    Data += ' ';
    AppendNumber(Data, -p.Y);
}

void TPath::MoveTo(TPoint p) {
    Data += 'M';
    Point(p);
}

void TPath::LineTo(TPoint p) {
    Data += 'L';
    Point(p);
}

// SVG draws with y down: an arc counter-clockwise on the board turns the
// negative way on the screen, which is sweep flag 0. A mirror reverses it.
void TPath::ArcTo(TPoint p, double radius, bool large, bool ccw) { EllipseTo(p, radius, radius, large, ccw); }

// The axis rotation is negated along with y; a circle's rotation is irrelevant, so it is written
// as 0. The sweep flag is ccw XOR mirroring: a counter-clockwise arc without a mirror gives 0.
void TPath::EllipseTo(TPoint p, double rx, double ry, bool large, bool ccw) {
    Data += 'A';
    AppendNumber(Data, rx);
    Data += ' ';
    AppendNumber(Data, ry);
    Data += ' ';
    AppendNumber(Data, rx == ry ? 0.0 : -Map.Angle());
    Data += large ? " 1 " : " 0 ";
    Data += ccw != Map.Mirrors() ? "0 " : "1 ";
    Point(p);
}

// Layers[layer] creates the layer's string on first use. The tag is left open so that the caller
// can append attributes and then call End.
std::string& TCanvas::Begin(int64_t layer, const char* element, std::string_view kind) {
    std::string& out = Layers[layer];
    out += '<';
    out += element;
    out += " class=\"";
    out += kind;
    out += '"';
    return out;
}

// A title is written as a child <title> element; without one the element closes itself.
void TCanvas::End(std::string& out, const char* element, std::string_view title) {
    if (title.empty()) {
        out += "/>\n";
        return;
    }
    out += "><title>";
    AppendXmlText(out, title);
    out += "</title></";
    out += element;
    out += ">\n";
}

// Each end widens the bounds by half the stroke width.
void TCanvas::Line(int64_t layer, TPoint a, TPoint b, double width, std::string_view kind) {
    Bounds.Add(a, width / 2);
    Bounds.Add(b, width / 2);
    std::string& out = Begin(layer, "line", kind);
    const std::pair<const char*, double> values[] = {{" x1=\"", a.X}, {" y1=\"", -a.Y}, {" x2=\"", b.X},
                                                     {" y2=\"", -b.Y}, {" stroke-width=\"", width}};
    for (const auto& [name, value] : values) {
        out += name;
        AppendNumber(out, value);
        out += '"';
    }
    End(out, "line", {});
}

// fmod leaves start in (-360, 360) and sweep is clamped to ±360, so start + sweep stays within the
// -1440 to 1080 degrees the quarter loop below checks.
void TCanvas::Arc(int64_t layer, const TTransform& map, TPoint centre, double radius, double start, double sweep,
                  double width, std::string_view kind) {
    start = std::fmod(start, 360.0);
    sweep = std::clamp(sweep, -360.0, 360.0);
    TBounds extent;
    TPath path(map, extent);
    path.MoveTo(OnCircle(centre, radius, start));
    // An SVG arc whose end equals its start draws nothing, so a full circle is drawn as two half
    // arcs.
    if (std::fabs(sweep) >= 360) {
        path.ArcTo(OnCircle(centre, radius, start + 180), radius, false, sweep > 0);
        path.ArcTo(OnCircle(centre, radius, start), radius, false, sweep > 0);
    } else {
        path.ArcTo(OnCircle(centre, radius, start + sweep), radius, std::fabs(sweep) > 180, sweep > 0);
    }
    // The arc's extent: its ends and the quarter points that it passes.
    for (int quarter = -4; quarter <= 8; ++quarter) {
        const double angle = quarter * 90.0;
        const double from = std::min(start, start + sweep), to = std::max(start, start + sweep);
        if (angle >= from && angle <= to) extent.Add(map(OnCircle(centre, radius, angle)));
    }
    // The mapped extent is widened by half the stroke width when it enters the canvas bounds.
    Bounds.Add({extent.Left, extent.Bottom}, width / 2);
    Bounds.Add({extent.Right, extent.Top}, width / 2);
    Shape(layer, path, TPaint::Stroke, width, kind);
}

void TCanvas::Polygon(int64_t layer, const std::vector<TPoint>& points, TPaint paint, double width,
                      std::string_view kind, std::string_view title) {
    std::string& out = Begin(layer, "polygon", kind);
    out += " points=\"";
    for (size_t i = 0; i < points.size(); ++i) {
        // A filled polygon has no stroke, so its points widen the bounds with no margin.
        Bounds.Add(points[i], paint == TPaint::Fill ? 0 : width / 2);
        if (i != 0) out += ' ';
        AppendNumber(out, points[i].X);
        out += ',';
        AppendNumber(out, -points[i].Y);
    }
    out += '"';
    Paint(out, layer, paint, width);
    End(out, "polygon", title);
}

void TCanvas::Circle(int64_t layer, TPoint centre, double radius, std::string_view kind) {
    Bounds.Add(centre, radius);
    std::string& out = Begin(layer, "circle", kind);
    const std::pair<const char*, double> values[] = {{" cx=\"", centre.X}, {" cy=\"", -centre.Y}, {" r=\"", radius}};
    for (const auto& [name, value] : values) {
        out += name;
        AppendNumber(out, value);
        out += '"';
    }
    // A circle is always solid, so it gets no stroke width.
    Paint(out, layer, TPaint::Fill, 0);
    End(out, "circle", {});
}

void TCanvas::Shape(int64_t layer, const TPath& path, TPaint paint, double width, std::string_view kind,
                    std::string_view title) {
    std::string& out = Begin(layer, "path", kind);
    out += " d=\"";
    out += path.Text();
    out += '"';
    Paint(out, layer, paint, width);
    End(out, "path", title);
}

void TCanvas::Paint(std::string& out, int64_t layer, TPaint paint, double width) {
    switch (paint) {
    // Only Fill returns here without a stroke-width; every other paint falls through to write one.
    case TPaint::Fill:
        out += " stroke=\"none\"";
        return;
    case TPaint::Stroke:
        out += " fill=\"none\"";
        break;
    case TPaint::Area:
        out += " fill-opacity=\"0.2\"";
        break;
    case TPaint::Hatch:
        // The layer is recorded because the fill refers to an id of "hatch" followed by the layer
        // number.
        HatchedLayers.insert(layer);
        out += " fill=\"url(#hatch";
        out += std::to_string(layer);
        out += ")\"";
        break;
    }
    out += " stroke-width=\"";
    AppendNumber(out, width);
    out += '"';
}

// A sans-serif capital is about 0.7 of the font size high; the text is
// stretched to the extent a board's stroke font gives it where the viewer
// can (textLength).
void TCanvas::Text(int64_t layer, const TTransform& map, std::string_view text, double height, bool centred,
                   std::string_view kind) {
    constexpr double CapitalHeight = 0.7;
    // An empty text counts as one character for the bounds but writes no element. "ABC" 60 high is
    // 120 wide; centred, it starts at left -60 and bottom -30.
    const double width = static_cast<double>(std::max<size_t>(text.size(), 1)) * height * 2 / 3;
    const double left = centred ? -width / 2 : 0, bottom = centred ? -height / 2 : 0;
    for (const TPoint corner : {TPoint{left, bottom}, TPoint{left + width, bottom}, TPoint{left, bottom + height},
                                TPoint{left + width, bottom + height}})
        Bounds.Add(map(corner));
    if (text.empty()) return;
    std::string& out = Begin(layer, "text", kind);
    // Only an exactly identity linear part counts as upright; its text is then placed by the
    // translation alone, with no matrix.
    const bool upright = map.A == 1 && map.B == 0 && map.C == 0 && map.D == 1;
    // The text's own frame in SVG terms: y points down, the baseline at 0.
    const TPoint origin = upright ? TPoint{map.E + left, map.F + bottom} : TPoint{left, bottom};
    const std::pair<const char*, double> values[] = {
        {" x=\"", origin.X}, {" y=\"", -origin.Y}, {" font-size=\"", height / CapitalHeight}, {" textLength=\"", width}};
    for (const auto& [name, value] : values) {
        out += name;
        AppendNumber(out, value);
        out += '"';
    }
    out += " lengthAdjust=\"spacingAndGlyphs\" font-family=\"sans-serif\" stroke=\"none\"";
    if (!upright) {
        // (x, y) of the text's frame is (x, -y) of the board's local frame,
        // mapped, then y negated: the matrix is the map conjugated by y -> -y.
        out += " transform=\"matrix(";
        // SVG's matrix(a b c d e f) maps (x, y) to (a x + c y + e, b x + d y + f). Substituting
        // local y = -y and negating the result gives a = A, b = -C, c = -B, d = D, e = E, f = -F.
        const double matrix[] = {map.A, -map.C, -map.B, map.D, map.E, -map.F};
        for (size_t i = 0; i < std::size(matrix); ++i) {
            if (i != 0) out += ' ';
            AppendNumber(out, matrix[i]);
        }
        out += ")\"";
    }
    out += '>';
    AppendXmlText(out, text);
    out += "</text>\n";
}

// Holes go into their own string, apart from every layer.
void TCanvas::Hole(TPoint centre, double radius) {
    Bounds.Add(centre, radius);
    Holes += "<circle class=\"hole\" cx=\"";
    AppendNumber(Holes, centre.X);
    Holes += "\" cy=\"";
    AppendNumber(Holes, -centre.Y);
    Holes += "\" r=\"";
    AppendNumber(Holes, radius);
    Holes += "\"/>\n";
}

// Each marker also counts as one unresolved reference.
void TCanvas::Marker(TPoint at, std::string_view what) {
    Bounds.Add(at);
    ++Counts.Unresolved;
    Markers.push_back({at, std::string(what)});
}

}  // namespace orvexsvg
