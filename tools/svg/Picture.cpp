/*
 * Turns a parsed document of a PCB ASCII format into SVG text, with lengths kept in mil.
 * TPainter::Run fixes the order of work: it finds the top-level sections, reads the layer
 * definitions and the signal stack, reads the library's styles and patterns, and draws either the
 * design or every library pattern onto a TCanvas. It then chooses the layers to show and composes
 * the SVG with a legend. Drawing counts objects and marks unresolved references on the canvas.
 * Library patterns are first measured on a scratch canvas swapped in through the Canvas pointer.
 * WriteFileAtomically stores the result through a temporary file and a rename.
 */
#include "Picture.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <optional>
#include <random>
#include <set>
#include <unordered_map>

#include "reader/Placement.h"
#include "svg/Layers.h"

namespace orvexsvg {

using orvexreader::NoItem;
using orvexreader::TDocument;
using orvexreader::TItem;
using orvexreader::TItemKind;

namespace {

// Lengths beyond this many mil are taken as unreadable: no board reaches
// them, and they would only stretch the picture into nothing.
constexpr double LengthLimit = 1e9;
// One millimetre is about 39.37 mil; every length is converted to mil.
constexpr double MilPerMm = 1 / 0.0254;
constexpr const char* Grey = "#d8d8d8";  // of the legend's lines

// None draws nothing, but a None shape with a size still widens the bounds in DrawShape.
enum class TShapeKind { None, Ellipse, Oval, Rect, RoundRect, Polygon };

// Width and Height are in mil, and the shape is centred on its origin before it is mapped.
struct TShape {
    TShapeKind Kind = TShapeKind::None;
    double Width = 0, Height = 0;
    std::vector<TPoint> Outline;  // of a polygon
};

// A pad or via style as far as the picture needs it.
struct TPadStyle {
    // The diameter in mil; zero means that no hole is drawn.
    double Hole = 0;
    // Layer numbers are as written in the library and are mirrored through PlacedLayer when the
    // pad's pattern is flipped.
    std::vector<std::pair<int64_t, TShape>> OnLayers;  // the shapes named by layer number
    // Drawn on each layer of InnerLayers.
    TShape Signal;                                     // on the inner signal layers
    // Holds only the inner layers of the span that OnLayers does not already name, so no layer
    // gets two shapes.
    std::vector<int64_t> InnerLayers;                  // of its span, in stack order
};

struct TTextStyle {
    double Height = 0;  // of the glyphs
    // A style without a readable height still shows its texts, at 1 mil.
    double GlyphHeight() const { return Height > 0 ? Height : 1; }
};

// Keys are views into the document's text, so the document must outlive the painter.
template <typename T>
using TByName = std::unordered_map<std::string_view, T, orvexreader::TNameHash, orvexreader::TNameEqual>;

// Copies the six coefficients in the order A to F.
TTransform TransformOf(const orvexreader::TPlacementMap& m) { return {m.A, m.B, m.C, m.D, m.E, m.F}; }

// For example, Plural(1, "pad", "pads") gives "1 pad" and Plural(0, ...) gives "0 pads".
std::string Plural(size_t n, const char* one, const char* many) {
    return std::to_string(n) + " " + (n == 1 ? one : many);
}

// Used once per picture: it keeps references to the document, the file name and the options, and
// views into the document's text.
class TPainter {
public:
    TPainter(const TDocument& document, std::string_view fileName, const TOptions& options)
        : Doc(document), FileName(fileName), Options(options) {}

    // Layers are read before the library because the pad and via spans need SignalStack. The
    // counts are copied before SelectLayers so that a picture with an error still reports them.
    TPicture Run() {
        FindSections();
        ReadLayers();
        ReadLibrary();
        if (Design)
            DrawDesign();
        else
            DrawLibraryPatterns();
        TPicture picture;
        picture.Counts = Canvas->Counts;
        // On an unknown layer name the picture carries only the error and the counts, and Svg
        // stays empty.
        if (!SelectLayers(picture.Error)) return picture;
        picture.Svg = Compose();
        return picture;
    }

private:
    // --- reading values -------------------------------------------------

    bool IsRecord(const TItem& item, std::string_view keyword) const {
        return item.Kind == TItemKind::Record && Doc.Text(item) == keyword;
    }

    // The first quoted string among a record's items.
    std::string_view StringOf(const TItem& record) const {
        // Returns an empty view when the record holds no quoted string.
        for (const TItem& item : Doc.ItemsOf(record))
            if (item.Kind == TItemKind::String) return Doc.Text(item);
        return {};
    }

    // Returns the record's first child item; a null record or a record without children gives
    // null.
    const TItem* FirstValue(const TItem* record) const {
        return record && record->First != NoItem ? &Doc.At(record->First) : nullptr;
    }

    // Reads an atom as a number. With length set, a unit suffix is allowed: none, which means the
    // file unit; "mm"; or "mil". For example, "12.5mm" becomes 12.5 × 39.37 ≈ 492 mil. Without
    // length, any suffix rejects the value. Values beyond LengthLimit are rejected after
    // conversion.
    std::optional<double> Number(const TItem* atom, bool length) const {
        if (!atom || atom->Kind != TItemKind::Atom) return std::nullopt;
        std::string_view text = Doc.Text(*atom);
        // std::from_chars does not accept a leading plus, so it is removed here.
        if (!text.empty() && text[0] == '+') text.remove_prefix(1);
        // Words such as "nan" and "inf" are no numbers of the format.
        if (text.empty() || !(text[0] == '-' || text[0] == '.' || (text[0] >= '0' && text[0] <= '9')))
            return std::nullopt;
        double value = 0;
        // end marks where the digits stop; whatever follows is taken as the unit.
        const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
        if (error != std::errc() || !std::isfinite(value)) return std::nullopt;
        const std::string_view unit = text.substr(static_cast<size_t>(end - text.data()));
        if (length) {
            if (unit.empty()) {
                value *= BareUnit;
            } else if (unit == "mm") {
                value *= MilPerMm;
                // These flags are mutable so that the const readers can record which units
                // appeared, for the legend.
                SeenMillimetres = true;
            } else if (unit == "mil") {
                SeenMils = true;
            } else {
                return std::nullopt;
            }
        } else if (!unit.empty()) {
            return std::nullopt;
        }
        // A value such as 2e9, whether in mil or after conversion, counts as unreadable.
        if (std::fabs(value) > LengthLimit) return std::nullopt;
        return value;
    }

    std::optional<double> Length(const TItem& record, std::string_view keyword) const {
        return Number(FirstValue(Doc.Child(record, keyword)), true);
    }
    double Angle(const TItem& record, std::string_view keyword) const {
        // A missing or unreadable angle counts as 0.
        return Number(FirstValue(Doc.Child(record, keyword)), false).value_or(0);
    }
    std::optional<int64_t> Integer(const TItem& record, std::string_view keyword) const {
        const std::optional<double> value = Number(FirstValue(Doc.Child(record, keyword)), false);
        // A non-integral value such as 2.5 is rejected. LengthLimit keeps the cast within the
        // range of int64_t.
        if (!value || *value != std::floor(*value)) return std::nullopt;
        return static_cast<int64_t>(*value);  // within the length limit
    }
    std::string_view Word(const TItem& record, std::string_view keyword) const {
        const TItem* value = FirstValue(Doc.Child(record, keyword));
        // Only bare atoms count; a quoted value gives an empty view.
        return value && value->Kind == TItemKind::Atom ? Doc.Text(*value) : std::string_view();
    }
    std::string_view Reference(const TItem& record, std::string_view keyword) const {
        const TItem* child = Doc.Child(record, keyword);
        // The first quoted string inside the child record, such as a style or net name.
        const TItem* name = child ? Doc.FirstString(*child) : nullptr;
        return name ? Doc.Text(*name) : std::string_view();
    }
    // Only the exact word "True" is true; every other word, and a missing flag, is false.
    bool Flag(const TItem& record, std::string_view keyword) const { return Word(record, keyword) == "True"; }

    std::optional<TPoint> PointOf(const TItem& pt) const {
        const TItem* x = FirstValue(&pt);
        // The pt's first two values are x and y; both must be readable lengths.
        const TItem* y = x && x->Next != NoItem ? &Doc.At(x->Next) : nullptr;
        const std::optional<double> px = Number(x, true), py = Number(y, true);
        if (!px || !py) return std::nullopt;
        return TPoint{*px, *py};
    }
    std::optional<TPoint> Point(const TItem& record) const {
        const TItem* pt = Doc.Child(record, "pt");
        return pt ? PointOf(*pt) : std::nullopt;
    }
    // Every readable pt of a record, in order.
    std::vector<TPoint> Points(const TItem& record) const {
        std::vector<TPoint> points;
        for (const TItem& item : Doc.ItemsOf(record))
            if (IsRecord(item, "pt"))
                if (const std::optional<TPoint> p = PointOf(item)) points.push_back(*p);
        return points;
    }

    // --- the file's sections, layers and library -----------------------------

    void FindSections() {
        // Only the first record of each section keyword is used.
        for (const TItem& item : Doc.TopLevel()) {
            if (IsRecord(item, "asciiHeader") && !Header) Header = &item;
            if (IsRecord(item, "library") && !Library) Library = &item;
            if (IsRecord(item, "netlist") && !Netlist) Netlist = &item;
            if (IsRecord(item, "pcbDesign") && !Design) Design = &item;
        }
        if (Header) Unit = Word(*Header, "fileUnits");
        // Bare numbers are in mm only when fileUnits is "MM" or "mm". Any other word, and a
        // missing header, means mil.
        BareUnit = Unit == "MM" || Unit == "mm" ? MilPerMm : 1;
    }

    // Definitions without a readable integer layerNum are skipped. SignalStack keeps the Signal
    // layers in file order, which InnerLayers takes as the stack order.
    void ReadLayers() {
        if (!Design) return;
        for (const TItem& item : Doc.ItemsOf(*Design)) {
            if (!IsRecord(item, "layerDef")) continue;
            const std::optional<int64_t> number = Integer(item, "layerNum");
            if (!number) continue;
            const TItem* name = Doc.FirstString(item);
            const std::string_view type = Word(item, "layerType");
            Layers.Define(*number, name ? Doc.Text(*name) : std::string_view(), type);
            if (type == "Signal") SignalStack.push_back(*number);
        }
    }

    // A missing width or height reads as 0, which later suppresses drawing of every kind except a
    // polygon.
    TShape ReadShape(const TItem& shape, std::string_view typeKeyword) const {
        TShape result;
        const std::string_view type = Word(shape, typeKeyword);
        result.Width = Length(shape, "shapeWidth").value_or(0);
        result.Height = Length(shape, "shapeHeight").value_or(0);
        if (type == "Ellipse") {
            result.Kind = TShapeKind::Ellipse;
        } else if (type == "Oval") {
            result.Kind = TShapeKind::Oval;
        } else if (type == "Rect" || type == "Direct") {
            result.Kind = TShapeKind::Rect;
        } else if (type == "RndRect") {
            result.Kind = TShapeKind::RoundRect;
        } else if (type == "Polygon") {
            result.Kind = TShapeKind::Polygon;
            if (const TItem* outline = Doc.Child(shape, "shapeOutline")) result.Outline = Points(*outline);
            const std::optional<int64_t> sides = Integer(shape, "sides");
            const std::optional<double> diameter = Length(shape, "outsideDiam");
            if (result.Outline.empty() && sides && diameter) {
                // The corners lie on a circle of half outsideDiam, starting at the shape's
                // rotation. For example, 4 sides and rotation 0 turn the point (d/2, 0) by 0, 90,
                // 180 and 270 degrees. The side count is clamped to 3 through 64.
                const int n = static_cast<int>(std::clamp<int64_t>(*sides, 3, 64));
                const double turn = Angle(shape, "rotation");
                for (int i = 0; i < n; ++i) {
                    const TTransform t = TTransform::Turn(turn + 360.0 * i / n);
                    result.Outline.push_back(t(TPoint{*diameter / 2, 0}));
                }
            }
        } else if (type == "MtHole" || type.empty()) {
            result.Kind = TShapeKind::None;
        } else {
            // Unknown shape words are still drawn, as a rectangle of the given size.
            result.Kind = TShapeKind::Rect;  // a shape word the format does not know
        }
        return result;
    }

    // Inner signal layers strictly between the two ends of a span, in stack order.
    std::vector<int64_t> InnerLayers(const TItem& style) const {
        // For example, with SignalStack [1, 11, 12, 2], a span from 1 to 2 (or from 2 to 1) gives
        // [11, 12]. An end that is not a Signal layer gives an empty list.
        const std::optional<int64_t> start = Integer(style, "startRange"), end = Integer(style, "endRange");
        if (!start || !end) return {};
        const auto a = std::find(SignalStack.begin(), SignalStack.end(), *start);
        const auto b = std::find(SignalStack.begin(), SignalStack.end(), *end);
        if (a == SignalStack.end() || b == SignalStack.end()) return {};
        return std::vector<int64_t>(std::min(a, b) + 1, std::max(a, b));
    }

    TPadStyle ReadPadStyle(const TItem& definition, std::string_view shapeKeyword, std::string_view typeKeyword) const {
        TPadStyle style;
        // A missing holeDiam means the style has no hole.
        style.Hole = Length(definition, "holeDiam").value_or(0);
        for (const TItem& shape : Doc.ItemsOf(definition)) {
            if (!IsRecord(shape, shapeKeyword)) continue;
            // A shape with layerNumRef goes to OnLayers. Otherwise a Signal-typed shape becomes
            // the shared inner shape, and a later one overwrites an earlier one. Any other shape
            // is ignored.
            if (const std::optional<int64_t> layer = Integer(shape, "layerNumRef"))
                style.OnLayers.emplace_back(*layer, ReadShape(shape, typeKeyword));
            else if (Word(shape, "layerType") == "Signal")
                style.Signal = ReadShape(shape, typeKeyword);
        }
        // Layers named explicitly keep their own shape instead of the shared signal shape.
        for (const int64_t layer : InnerLayers(definition)) {
            const bool named = std::any_of(style.OnLayers.begin(), style.OnLayers.end(),
                                           [&](const auto& entry) { return entry.first == layer; });
            if (!named) style.InnerLayers.push_back(layer);
        }
        return style;
    }

    // Counts every definition, repeats included, while the maps keep the first one of each name.
    // PatternOrder keeps every patternDefExtended, so a library picture draws repeats too.
    void ReadLibrary() {
        if (!Library) return;
        for (const TItem& item : Doc.ItemsOf(*Library)) {
            if (item.Kind != TItemKind::Record) continue;
            const TItem* nameItem = Doc.FirstString(item);
            const std::string_view name = nameItem ? Doc.Text(*nameItem) : std::string_view();
            const std::string_view keyword = Doc.Text(item);
            // The first definition of a name holds, as for every reader of the format.
            if (keyword == "padStyleDef") {
                ++PadStyleCount;
                PadStyles.emplace(name, ReadPadStyle(item, "padShape", "padShapeType"));
            } else if (keyword == "viaStyleDef") {
                ++ViaStyleCount;
                ViaStyles.emplace(name, ReadPadStyle(item, "viaShape", "viaShapeType"));
            } else if (keyword == "textStyleDef") {
                ++TextStyleCount;
                TextStyles.emplace(name, ReadTextStyle(item));
            } else if (keyword == "patternDefExtended") {
                PatternOrder.push_back(&item);
                Patterns.emplace(name, &item);
            }
        }
        // Each component instance maps its designator to its compValue, for the Value attributes
        // of placed patterns.
        if (Netlist)
            for (const TItem& item : Doc.ItemsOf(*Netlist))
                if (IsRecord(item, "compInst"))
                    if (const TItem* name = Doc.FirstString(item)) Values.emplace(Doc.Text(*name), Reference(item, "compValue"));
    }

    TTextStyle ReadTextStyle(const TItem& definition) const {
        TTextStyle style;
        // The glyph height is three quarters of fontHeight; for example, 100 mil gives 75. A
        // missing font leaves 0, which GlyphHeight shows at 1 mil.
        if (const TItem* font = Doc.Child(definition, "font")) style.Height = Length(*font, "fontHeight").value_or(0) * 0.75;
        return style;
    }

    // --- drawing ----------------------------------------------------------


    void DrawShape(int64_t layer, const TShape& shape, const TTransform& map, std::string_view kind) {
        // Draws one pad or via shape centred on the local origin and mapped by map. Shapes of zero
        // size, and polygons with fewer than three corners, draw nothing.
        const double w = shape.Width, h = shape.Height;
        const bool sized = w > 0 && h > 0;
        // Curved outlines reach beyond their paths' end points: their box counts.
        if (sized && shape.Kind != TShapeKind::Polygon)
            for (const TPoint corner : {TPoint{-w / 2, -h / 2}, TPoint{w / 2, h / 2}, TPoint{-w / 2, h / 2}, TPoint{w / 2, -h / 2}})
                Canvas->Bounds.Add(map(corner));
        switch (shape.Kind) {
        case TShapeKind::None:
            return;
        case TShapeKind::Ellipse:
        case TShapeKind::Oval:
            if (!sized) return;
            // Equal axes make a plain circle for both Ellipse and Oval.
            if (w == h) {
                Canvas->Circle(layer, map({0, 0}), w / 2, kind);
            } else if (shape.Kind == TShapeKind::Ellipse) {
                // The ellipse is built from two half-ellipse arcs, from (w/2, 0) to (-w/2, 0) and
                // back.
                TPath path(map, Canvas->Bounds);
                path.MoveTo({w / 2, 0});
                path.EllipseTo({-w / 2, 0}, w / 2, h / 2, false, true);
                path.EllipseTo({w / 2, 0}, w / 2, h / 2, false, true);
                path.Close();
                Canvas->Shape(layer, path, TCanvas::TPaint::Fill, 0, kind);
            } else {
                // With a radius of half the shorter side, the rounded rectangle becomes a stadium:
                // 60 by 20 gives r = 10.
                DrawRounded(layer, w, h, std::min(w, h) / 2, map, kind);
            }
            return;
        case TShapeKind::Rect:
            if (!sized) return;
            Canvas->Polygon(layer, {map({-w / 2, -h / 2}), map({w / 2, -h / 2}), map({w / 2, h / 2}), map({-w / 2, h / 2})},
                            TCanvas::TPaint::Fill, 0, kind);
            return;
        case TShapeKind::RoundRect:
            // The corner radius is a quarter of the shorter side: 40 by 20 gives r = 5.
            if (sized) DrawRounded(layer, w, h, std::min(w, h) / 4, map, kind);
            return;
        case TShapeKind::Polygon:
            if (shape.Outline.size() < 3) return;
            std::vector<TPoint> points;
            for (const TPoint& p : shape.Outline) points.push_back(map(p));
            Canvas->Polygon(layer, points, TCanvas::TPaint::Fill, 0, kind);
            return;
        }
    }

    // A rectangle with corners of radius r, counter-clockwise from its lower edge.
    void DrawRounded(int64_t layer, double w, double h, double r, const TTransform& map, std::string_view kind) {
        // Works in the shape's own coordinates and maps every point through map. The callers keep
        // r at most half of each side, so the straight edges never reverse.
        const double x = w / 2, y = h / 2;
        TPath path(map, Canvas->Bounds);
        path.MoveTo({-x + r, -y});
        path.LineTo({x - r, -y});
        path.ArcTo({x, -y + r}, r, false, true);
        path.LineTo({x, y - r});
        path.ArcTo({x - r, y}, r, false, true);
        path.LineTo({-x + r, y});
        path.ArcTo({-x, y - r}, r, false, true);
        path.LineTo({-x, -y + r});
        path.ArcTo({-x + r, -y}, r, false, true);
        path.Close();
        Canvas->Shape(layer, path, TCanvas::TPaint::Fill, 0, kind);
    }

    // A pad or a via, free or of a pattern placed by `place`.
    void DrawPad(const TItem& record, const TTransform& place, bool flipped) {
        const bool via = Doc.Text(record) == "via";
        const std::optional<TPoint> at = Point(record);
        if (!at) return;
        const std::string_view styleName = Reference(record, via ? "viaStyleRef" : "padStyleRef");
        const TByName<TPadStyle>& styles = via ? ViaStyles : PadStyles;
        const auto style = styles.find(styleName);
        // A missing style gets a marker at the placed point and is not counted as a pad or via.
        if (style == styles.end()) {
            Canvas->Marker(place(*at), std::string(via ? "via style \"" : "pad style \"") + std::string(styleName) +
                                           "\" is not defined");
            return;
        }
        ++(via ? Canvas->Counts.Vias : Canvas->Counts.Pads);
        // The pad is turned about its own point, moved there, and then placed with its pattern.
        const TTransform map = place * TTransform::Move(*at) * TTransform::Turn(Angle(record, "rotation"));
        const char* kind = via ? "via" : "pad";
        // Named layers are mirrored for a flipped pattern, while the inner layers are used as they
        // stand.
        for (const auto& [layer, shape] : style->second.OnLayers) DrawShape(orvexreader::PlacedLayer(layer, flipped), shape, map, kind);
        for (const int64_t layer : style->second.InnerLayers) DrawShape(layer, style->second.Signal, map, kind);
        // The hole uses the placed point and half the diameter.
        if (style->second.Hole > 0) Canvas->Hole(place(*at), style->second.Hole / 2);
    }

    // Looks up the record's text style. A missing style gets a marker at the given point, which
    // the callers pass already placed.
    const TTextStyle* FindTextStyle(const TItem& record, TPoint at) {
        const std::string_view name = Reference(record, "textStyleRef");
        const auto style = TextStyles.find(name);
        if (style != TextStyles.end()) return &style->second;
        Canvas->Marker(at, "text style \"" + std::string(name) + "\" is not defined");
        return nullptr;
    }

    // A text or attribute at its point; `shown` is the string it shows.
    void DrawText(int64_t layer, const TItem& record, const TTransform& place, std::string_view shown,
                  std::string_view kind) {
        const std::optional<TPoint> at = Point(record);
        if (!at) return;
        const TTextStyle* style = FindTextStyle(record, place(*at));
        if (!style) return;
        // Counted only once the text has a style and will be drawn.
        ++Canvas->Counts.Texts;
        // A text, free or an attribute, is placed about its point as a pattern is.
        const TTransform map =
            place * TransformOf(orvexreader::MapOf({at->X, at->Y, Angle(record, "rotation"), Flag(record, "isFlipped")}));
        // false here, against true in DrawCentredText, selects text anchored at its point rather
        // than centred on it.
        Canvas->Text(layer, map, shown, style->GlyphHeight(), false, kind);
    }

    // A dimension's text: centred on its point.
    void DrawCentredText(int64_t layer, const TItem& record, const TTransform& place) {
        const std::optional<TPoint> at = Point(record);
        if (!at) return;
        const TTextStyle* style = FindTextStyle(record, place(*at));
        if (!style) return;
        ++Canvas->Counts.Texts;
        // A dimension text is turned but never flipped.
        const TTransform map = place * TTransform::Move(*at) * TTransform::Turn(Angle(record, "rotation"));
        Canvas->Text(layer, map, StringOf(record), style->GlyphHeight(), true, "dimension");
    }

    // The record's readable points mapped through place; unreadable pts are dropped.
    std::vector<TPoint> Placed(const TItem& record, const TTransform& place) const {
        std::vector<TPoint> points = Points(record);
        for (TPoint& p : points) p = place(p);
        return points;
    }

    void DrawPolygonRecord(int64_t layer, const TItem& holder, const TTransform& place, TCanvas::TPaint paint,
                           double width, std::string_view kind, std::string_view title) {
        // Rooms keep their outline under "poly", pours and planes under "pcbPoly". The paint
        // chooses which one is read, and at least two points are needed.
        const TItem* poly = Doc.Child(holder, paint == TCanvas::TPaint::Hatch ? "poly" : "pcbPoly");
        const std::vector<TPoint> points = poly ? Placed(*poly, place) : std::vector<TPoint>();
        if (points.size() >= 2) Canvas->Polygon(layer, points, paint, width, kind, title);
    }

    // One graphic of a dimension: (dimGraphic (line ...)), (arc ...), (poly ...) or (text ...).
    void DrawDimensionGraphic(int64_t layer, const TItem& graphic, const TTransform& place) {
        const std::string_view keyword = Doc.Text(graphic);
        if (keyword == "line" || keyword == "arc") {
            DrawPrimitive(layer, graphic, place, "dimension");
        } else if (keyword == "poly") {
            const std::vector<TPoint> points = Placed(graphic, place);
            if (points.size() >= 2) Canvas->Polygon(layer, points, TCanvas::TPaint::Fill, 0, "dimension");
        } else if (keyword == "text") {
            DrawCentredText(layer, graphic, place);
        }
    }

    void DrawDimension(int64_t layer, const TItem& dimension, const TTransform& place) {
        // Counted once per dimension, however many graphics it holds.
        ++Canvas->Counts.Dimensions;
        // Walks each record child of the dimension for dimGraphics lists, and draws the
        // first-level records of each dimGraphic.
        for (const TItem& group : Doc.ItemsOf(dimension)) {
            if (group.Kind != TItemKind::Record) continue;
            for (const TItem& list : Doc.ItemsOf(group)) {
                if (!IsRecord(list, "dimGraphics")) continue;
                for (const TItem& graphic : Doc.ItemsOf(list))
                    if (IsRecord(graphic, "dimGraphic"))
                        for (const TItem& shape : Doc.ItemsOf(graphic))
                            if (shape.Kind == TItemKind::Record) DrawDimensionGraphic(layer, shape, place);
            }
        }
    }

    // One record of a layer's contents. `attrs` tells whether attributes are
    // drawn: a placed pattern shows the instance's attributes instead of its
    // definition's.
    void DrawPrimitive(int64_t layer, const TItem& record, const TTransform& place, std::string_view kind = {},
                       bool attrs = true) {
        const std::string_view keyword = Doc.Text(record);
        if (keyword == "line") {
            const std::vector<TPoint> ends = Placed(record, place);
            // Only the first two points are used, as the line's ends.
            if (ends.size() < 2) return;
            ++Canvas->Counts.Lines;
            // A missing width draws with width 0.
            Canvas->Line(layer, ends[0], ends[1], Length(record, "width").value_or(0), kind.empty() ? "line" : kind);
        } else if (keyword == "arc") {
            const std::optional<TPoint> centre = Point(record);
            const std::optional<double> radius = Length(record, "radius");
            if (!centre || !radius) return;
            ++Canvas->Counts.Arcs;
            // The centre goes in unplaced, together with place itself.
            Canvas->Arc(layer, place, *centre, *radius, Angle(record, "startAngle"), Angle(record, "sweepAngle"),
                        Length(record, "width").value_or(0), kind.empty() ? "arc" : kind);
        } else if (keyword == "text") {
            DrawText(layer, record, place, StringOf(record), "text");
        } else if (keyword == "attr") {
            // attrs is false inside a placed pattern, where DrawPlacedPattern draws the instance's
            // attributes instead. Only visible attributes are drawn.
            if (attrs && Flag(record, "isVisible")) DrawText(layer, record, place, StringOf(record), "attr");
        } else if (keyword == "pcbPoly") {
            const std::vector<TPoint> points = Placed(record, place);
            if (points.size() < 2) return;
            ++Canvas->Counts.Polygons;
            Canvas->Polygon(layer, points, TCanvas::TPaint::Fill, 0, "poly");
        } else if (keyword == "copperPour95") {
            ++Canvas->Counts.Pours;
            // The title is the pour type and the net name, separated by a space.
            const std::string title = std::string(Word(record, "pourType")) + " " + std::string(Reference(record, "netNameRef"));
            DrawPolygonRecord(layer, record, place, TCanvas::TPaint::Area, Length(record, "width").value_or(0), "pour",
                              title);
        } else if (keyword == "planeObj") {
            ++Canvas->Counts.Planes;
            DrawPolygonRecord(layer, record, place, TCanvas::TPaint::Area, Length(record, "width").value_or(0), "plane",
                              Reference(record, "netNameRef"));
        } else if (keyword == "room") {
            ++Canvas->Counts.Rooms;
            const TItem* name = Doc.FirstString(record);
            DrawPolygonRecord(layer, record, place, TCanvas::TPaint::Hatch, RoomLine, "room",
                              name ? Doc.Text(*name) : std::string_view());
        } else if (keyword == "dimension") {
            DrawDimension(layer, record, place);
        } else if (keyword == "pad" || keyword == "via") {
            // A pad or via inside layer contents is never flipped.
            DrawPad(record, place, false);
        }
    }

    // A pattern definition's graphics through `place`.
    void DrawPatternDefinition(const TItem& definition, const TTransform& place, bool flipped, bool attrs) {
        const TItem* graphics = Doc.Child(definition, "patternGraphicsDef");
        if (!graphics) return;
        for (const TItem& item : Doc.ItemsOf(*graphics)) {
            if (IsRecord(item, "multiLayer")) {
                for (const TItem& object : Doc.ItemsOf(item))
                    if (IsRecord(object, "pad") || IsRecord(object, "via")) DrawPad(object, place, flipped);
            } else if (IsRecord(item, "layerContents")) {
                // The layer is mirrored for a flipped pattern; a missing layerNumRef puts the
                // contents on layer 0.
                const int64_t layer = orvexreader::PlacedLayer(Integer(item, "layerNumRef").value_or(0), flipped);
                for (const TItem& object : Doc.ItemsOf(item))
                    if (object.Kind == TItemKind::Record) DrawPrimitive(layer, object, place, {}, attrs);
            }
        }
    }

    void DrawPlacedPattern(const TItem& record) {
        const std::optional<TPoint> at = Point(record);
        if (!at) return;
        const std::string_view name = Reference(record, "patternRef");
        const auto definition = Patterns.find(name);
        if (definition == Patterns.end()) {
            // The marker sits at the pattern's point as written, because a placed pattern is only
            // read at the design's top level.
            Canvas->Marker(*at, "pattern \"" + std::string(name) + "\" is not defined");
            return;
        }
        ++Canvas->Counts.PlacedPatterns;
        const bool flipped = Flag(record, "isFlipped");
        const TTransform place = TransformOf(orvexreader::MapOf({at->X, at->Y, Angle(record, "rotation"), flipped}));
        // The definition's own attributes are suppressed; the instance's attributes are drawn
        // below.
        DrawPatternDefinition(*definition->second, place, flipped, false);

        // The instance's attributes: their points are relative to the
        // pattern's, their turn and flip their own.
        const TItem* graphics = Doc.Child(record, "patternGraphicsRef");
        if (!graphics) return;
        const std::string_view designator = Reference(record, "refDesRef");
        for (const TItem& attr : Doc.ItemsOf(*graphics)) {
            if (!IsRecord(attr, "attr") || !Flag(attr, "isVisible")) continue;
            const std::string_view kind = StringOf(attr);
            std::string_view shown = kind;
            // RefDes shows the designator. Value shows the netlist's compValue when it is
            // non-empty. Any other attribute shows its own name.
            if (kind == "RefDes") shown = designator;
            if (kind == "Value") {
                const auto value = Values.find(designator);
                if (value != Values.end() && !value->second.empty()) shown = value->second;
            }
            // Instance attributes go on layer 6, mirrored for a flipped pattern. Only the
            // pattern's point is applied here, and DrawText adds the attribute's own turn and
            // flip.
            DrawText(orvexreader::PlacedLayer(6, flipped), attr, TTransform::Move(*at), shown, "attr");
        }
    }

    // Draws the design's top-level pads, vias and placed patterns from multiLayer, and the
    // primitives of each layerContents, all without a transform.
    void DrawDesign() {
        for (const TItem& item : Doc.ItemsOf(*Design)) {
            if (IsRecord(item, "multiLayer")) {
                for (const TItem& object : Doc.ItemsOf(item)) {
                    if (IsRecord(object, "pad") || IsRecord(object, "via"))
                        DrawPad(object, TTransform(), false);
                    else if (IsRecord(object, "pattern"))
                        DrawPlacedPattern(object);
                }
            } else if (IsRecord(item, "layerContents")) {
                const int64_t layer = Integer(item, "layerNumRef").value_or(0);
                for (const TItem& object : Doc.ItemsOf(item))
                    if (object.Kind == TItemKind::Record) DrawPrimitive(layer, object, TTransform());
            }
        }
    }

    // A library's patterns in rows, each in a cell of the largest pattern's
    // size, centred, with its name below.
    void DrawLibraryPatterns() {
        // Works in two passes. The first draws each pattern on a scratch canvas to measure it,
        // restoring Canvas afterwards. The second draws each pattern again, shifted into its cell
        // on the real canvas.
        std::vector<TBounds> extents;
        double cellWidth = 0, cellHeight = 0;
        for (const TItem* definition : PatternOrder) {
            TCanvas scratch;
            TCanvas* const drawing = Canvas;
            Canvas = &scratch;
            DrawPatternDefinition(*definition, TTransform(), false, true);
            Canvas = drawing;
            // An empty pattern is measured as a single point at the origin, so its centring still
            // works.
            if (scratch.Bounds.Empty) scratch.Bounds.Add({0, 0});
            extents.push_back(scratch.Bounds);
            cellWidth = std::max(cellWidth, scratch.Bounds.Right - scratch.Bounds.Left);
            cellHeight = std::max(cellHeight, scratch.Bounds.Top - scratch.Bounds.Bottom);
        }
        // The gap is 30% of the larger cell side but at least 50 mil; the labels are a third of
        // the gap.
        const double gap = std::max(std::max(cellWidth, cellHeight) * 0.3, 50.0);
        LabelSize = gap / 3;
        // The grid is close to square: 10 patterns give ceil(√10) = 4 columns and 3 rows.
        const size_t columns = static_cast<size_t>(std::ceil(std::sqrt(static_cast<double>(PatternOrder.size()))));
        for (size_t i = 0; i < PatternOrder.size(); ++i) {
            // Cell centres run right along a row, and the rows run downward as y decreases.
            const TPoint cell{(i % std::max<size_t>(columns, 1)) * (cellWidth + gap),
                              -static_cast<double>(i / std::max<size_t>(columns, 1)) * (cellHeight + gap)};
            const TBounds& extent = extents[i];
            // Moves the centre of the pattern's box onto the centre of its cell.
            const TPoint shift{cell.X - (extent.Left + extent.Right) / 2, cell.Y - (extent.Bottom + extent.Top) / 2};
            DrawPatternDefinition(*PatternOrder[i], TTransform::Move(shift), false, true);
            const TItem* name = Doc.FirstString(*PatternOrder[i]);
            // The name sits 1.2 label heights below the cell's lower edge, and the bounds grow to
            // include it.
            Labels.push_back({{cell.X, cell.Y - cellHeight / 2 - LabelSize * 1.2}, name ? Doc.Text(*name) : ""});
            Canvas->Bounds.Add(Labels.back().At, LabelSize);
        }
    }

    // --- the SVG document ---------------------------------------------------

    // The layers to draw: all that hold something, or those the options name.
    bool SelectLayers(std::string& error) {
        // Starts from the layers that hold something. Without options all of them are shown;
        // otherwise each entry must resolve, or the picture fails with a list of the drawn layers.
        const std::vector<TLayerLook> drawn = Layers.Drawn(Canvas->Layers);
        if (Options.Layers.empty()) {
            Shown = drawn;
            return true;
        }
        std::set<int64_t> selected;
        for (const std::string& entry : Options.Layers) {
            // A name match wins. A bare number such as "3" is accepted only if layer 3 is defined
            // or has content.
            std::optional<int64_t> number = Layers.Find(entry);
            int64_t value = 0;
            const auto [end, failure] = std::from_chars(entry.data(), entry.data() + entry.size(), value);
            if (!number && failure == std::errc() && end == entry.data() + entry.size() &&
                (Layers.Defines(value) || Canvas->Layers.count(value)))
                number = value;
            if (!number) {
                // The trailing comma becomes a period. When no layer is drawn, the message ends
                // with "its layers:".
                error = "the file has no layer \"" + entry + "\"; its layers:";
                for (const TLayerLook& layer : drawn) error += " " + std::to_string(layer.Number) + " " + layer.Label + ",";
                error.back() = error.back() == ',' ? '.' : error.back();
                return false;
            }
            selected.insert(*number);
        }
        // Shown stays in number order, and a selected layer that holds nothing is left out
        // silently.
        for (const TLayerLook& layer : drawn)
            if (selected.count(layer.Number)) Shown.push_back(layer);
        return true;
    }

    struct TLegendLine {
        std::string Text;
        const char* Colour;
        const char* Swatch;  // a layer's colour, or none
        double Scale;        // of the font size
    };
    std::vector<TLegendLine> LegendLines() const;
    std::string Compose();
    void Legend(std::string& out, const std::vector<TLegendLine>& lines, double x, double top, double size) const;

    // The width of a room's outline.
    static constexpr double RoomLine = 10;  // mil

    const TDocument& Doc;
    std::string_view FileName;
    const TOptions& Options;
    std::vector<TLayerLook> Shown;  // the layers drawn, by number
    const TItem *Header = nullptr, *Library = nullptr, *Netlist = nullptr, *Design = nullptr;
    std::string_view Unit;
    double BareUnit = 1;
    // Set while lengths are read, and used only for the legend's unit line.
    mutable bool SeenMils = false, SeenMillimetres = false;  // the units the lengths are written in
    TLayerTable Layers;
    std::vector<int64_t> SignalStack;
    TByName<TPadStyle> PadStyles, ViaStyles;
    TByName<TTextStyle> TextStyles;
    TByName<const TItem*> Patterns;
    TByName<std::string_view> Values;
    std::vector<const TItem*> PatternOrder;
    size_t PadStyleCount = 0, ViaStyleCount = 0, TextStyleCount = 0;
    TCanvas Picture;
    // Points to Picture except while DrawLibraryPatterns measures a pattern on a scratch canvas.
    TCanvas* Canvas = &Picture;
    struct TLabel {
        TPoint At;
        std::string_view Text;
    };
    // The texts are views into the document.
    std::vector<TLabel> Labels;  // pattern names of a library
    double LabelSize = 0;
};

// Writes ` name="value"` with the number formatted by AppendNumber.
void Attribute(std::string& out, const char* name, double value) {
    out += ' ';
    out += name;
    out += "=\"";
    AppendNumber(out, value);
    out += '"';
}

// Writes one text element. y is in SVG coordinates, which grow downward, so the callers negate the
// board's y.
void TextLine(std::string& out, double x, double y, double size, std::string_view text, const char* colour,
              const char* anchor = nullptr) {
    out += "<text";
    Attribute(out, "x", x);
    Attribute(out, "y", y);
    Attribute(out, "font-size", size);
    out += " fill=\"";
    out += colour;
    out += '"';
    if (anchor) {
        out += " text-anchor=\"";
        out += anchor;
        out += '"';
    }
    out += '>';
    AppendXmlText(out, text);
    out += "</text>\n";
}

// Builds the legend: the file name, a line for the file unit, counts of styles, patterns and
// objects, a spacer, then one swatch line per shown layer, the holes and any markers.
std::vector<TPainter::TLegendLine> TPainter::LegendLines() const {
    const TCounts& c = Canvas->Counts;
    std::vector<TLegendLine> lines;
    auto line = [&](std::string text, const char* colour = Grey) { lines.push_back({std::move(text), colour, nullptr, 1}); };
    lines.push_back({std::filesystem::path(FileName).filename().string(), "#ffffff", nullptr, 1.3});
    // The file's unit is the one its bare numbers are in; the coordinates
    // are written with their own unit.
    std::string unit(Unit.empty() ? "not given" : Unit);
    // Goes through unsigned char because std::tolower on a negative char is undefined.
    for (char& ch : unit) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    const char* coordinates = SeenMils && SeenMillimetres ? "; coordinates in mil and mm"
                              : SeenMillimetres             ? "; coordinates in mm"
                              : SeenMils                    ? "; coordinates in mil"
                                                            : "";
    line(std::string(Design ? "PCB design" : "footprint library") + ", file unit " + unit + coordinates);
    line(Plural(PadStyleCount, "pad style", "pad styles") + ", " + Plural(ViaStyleCount, "via style", "via styles") +
         ", " + Plural(TextStyleCount, "text style", "text styles"));
    line(Plural(PatternOrder.size(), "pattern", "patterns") +
         (Design ? ", " + Plural(c.PlacedPatterns, "placed pattern", "placed patterns") : std::string()));
    line(Plural(c.Pads, "pad", "pads") + ", " + Plural(c.Vias, "via", "vias"));
    line(Plural(c.Lines, "line", "lines") + ", " + Plural(c.Arcs, "arc", "arcs") + ", " +
         Plural(c.Texts, "text", "texts") + ", " + Plural(c.Polygons, "polygon", "polygons"));
    line(Plural(c.Pours, "copper pour", "copper pours") + ", " + Plural(c.Planes, "plane", "planes") + ", " +
         Plural(c.Dimensions, "dimension", "dimensions") + ", " + Plural(c.Rooms, "room", "rooms"));
    // The unresolved line, and its swatch further down, appear only when some reference failed.
    if (c.Unresolved != 0) line(Plural(c.Unresolved, "unresolved reference", "unresolved references"), MarkerColour);
    // An empty line at half scale is a spacer; Legend writes no text for it.
    lines.push_back({"", Grey, nullptr, 0.5});
    for (const TLayerLook& layer : Shown)
        lines.push_back({std::to_string(layer.Number) + "  " + layer.Label, Grey, layer.Colour, 1});
    lines.push_back({"drill holes", Grey, HoleColour, 1});
    if (c.Unresolved != 0) lines.push_back({"unresolved reference", Grey, MarkerColour, 1});
    return lines;
}

// Each line advances y by 1.5 times its own height. Swatch lines always use the base size, with
// the swatch drawn to the left of the text.
void TPainter::Legend(std::string& out, const std::vector<TLegendLine>& lines, double x, double top,
                      double size) const {
    double y = -top + size;
    out += "<g id=\"legend\" font-family=\"sans-serif\">\n";
    for (const TLegendLine& line : lines) {
        const double height = size * line.Scale;
        if (line.Swatch) {
            out += "<rect";
            Attribute(out, "x", x);
            Attribute(out, "y", y - size * 0.85);
            Attribute(out, "width", size * 1.6);
            Attribute(out, "height", size);
            out += " fill=\"";
            out += line.Swatch;
            out += "\"/>\n";
            TextLine(out, x + size * 2.2, y, size, line.Text, line.Colour);
        } else if (!line.Text.empty()) {
            TextLine(out, x, y, height, line.Text, line.Colour);
        }
        y += height * 1.5;
    }
    out += "</g>\n";
}

// Sizes the picture from the canvas bounds, leaving a margin of 4% of the larger side with the
// legend in a column right of the board. It then writes the hatch patterns, the background, the
// shown layers in paint order, the holes, the library labels, the markers and the legend.
std::string TPainter::Compose() {
    TCanvas& canvas = *Canvas;
    TBounds board = canvas.Bounds;
    // An empty canvas is given a 1000 by 1000 mil frame so that the sizes stay positive.
    if (board.Empty) {
        board.Add({0, 0});
        board.Add({1000, 1000});
    }
    const double boardWidth = board.Right - board.Left;
    // The size is at least 100 mil, so a tiny board still gets a readable margin and font.
    const double size = std::max({boardWidth, board.Top - board.Bottom, 100.0});
    const double margin = size * 0.04;
    // The legend's extent: its longest line at about 0.6 of the font size per
    // character (the swatch counts as four). Its column, the legend and the
    // margin right of it, takes at most a quarter of the picture's width
    // (board, legend and three margins): legendWidth <= (boardWidth - margin) / 3.
    const std::vector<TLegendLine> lines = LegendLines();
    double characters = 1, rows = 0;
    for (const TLegendLine& line : lines) {
        characters = std::max(characters, (static_cast<double>(line.Text.size()) + (line.Swatch ? 4 : 0)) * line.Scale);
        rows += line.Scale * 1.5;
    }
    // Example: a board 4000 mil wide gives size 4000, margin 160 and room = 3840 / 3 = 1280. A
    // 40-character longest line gives font = min(88.9, 1280 / 24) ≈ 53.3, so the legend is 1280
    // wide.
    const double room = std::max(boardWidth - margin, size / 10) / 3;
    const double font = std::min(size / 45, room / (characters * 0.6));
    const double legendWidth = characters * 0.6 * font;
    const double legendHeight = font * (rows + 1);
    // SVG y grows downward, so the board's top edge becomes -top in the viewBox.
    const double left = board.Left - margin, top = board.Top + margin;
    const double legendLeft = board.Right + margin;
    const double width = legendLeft + legendWidth + margin - left;
    const double height = std::max(board.Top - board.Bottom + 2 * margin, legendHeight + 2 * margin);
    // The physical size is the board's, up to a hundred inches on the longer side.
    const double inches = std::min(std::max(width, height) / 1000, 100.0) / (std::max(width, height) / 1000);

    std::string out;
    out.reserve(64 * 1024);
    out += "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
    out += "<svg xmlns=\"http://www.w3.org/2000/svg\" "
           "xmlns:inkscape=\"http://www.inkscape.org/namespaces/inkscape\" version=\"1.1\"";
    out += " width=\"";
    AppendNumber(out, width / 1000 * inches);
    out += "in\" height=\"";
    AppendNumber(out, height / 1000 * inches);
    out += "in\" viewBox=\"";
    // The viewBox is in mil, so one SVG unit is one mil.
    for (const double value : {left, -top, width, height}) {
        AppendNumber(out, value);
        out += value == height ? "\"" : " ";
    }
    out += ">\n<title>";
    AppendXmlText(out, FileName);
    out += "</title>\n<defs>\n";
    // Each hatched layer gets its own pattern of 45° lines spaced size / 80 apart, in the layer's
    // colour.
    const double hatch = size / 80;
    for (const int64_t layer : canvas.HatchedLayers) {
        out += "<pattern id=\"hatch" + std::to_string(layer) + "\" patternUnits=\"userSpaceOnUse\"";
        Attribute(out, "width", hatch);
        Attribute(out, "height", hatch);
        out += " patternTransform=\"rotate(45)\"><line x1=\"0\" y1=\"0\" x2=\"0\"";
        Attribute(out, "y2", hatch);
        out += " stroke=\"";
        out += Layers.Look(layer).Colour;
        out += "\"";
        Attribute(out, "stroke-width", hatch / 6);
        out += "/></pattern>\n";
    }
    out += "</defs>\n<rect id=\"background\"";
    Attribute(out, "x", left);
    Attribute(out, "y", -top);
    Attribute(out, "width", width);
    Attribute(out, "height", height);
    out += " fill=\"";
    out += BackgroundColour;
    out += "\"/>\n";

    // Every shown layer came from Drawn, so canvas.Layers holds an entry for it and at() finds
    // one.
    for (const TLayerLook& layer : Layers.InPaintOrder(Shown)) {
        out += "<g id=\"layer" + std::to_string(layer.Number) + "\" inkscape:groupmode=\"layer\" inkscape:label=\"";
        AppendXmlText(out, layer.Label);
        out += "\" fill=\"";
        out += layer.Colour;
        out += "\" stroke=\"";
        out += layer.Colour;
        out += "\" stroke-linecap=\"round\" stroke-linejoin=\"round\"";
        if (layer.Opacity < 1) Attribute(out, "opacity", layer.Opacity);
        out += ">\n";
        out += canvas.Layers.at(layer.Number);
        out += "</g>\n";
    }
    // Holes are painted over every layer.
    out += "<g id=\"holes\" inkscape:groupmode=\"layer\" inkscape:label=\"Drill holes\" fill=\"";
    out += HoleColour;
    out += "\">\n";
    out += canvas.Holes;
    out += "</g>\n";
    if (!Labels.empty()) {
        out += "<g id=\"names\" inkscape:groupmode=\"layer\" inkscape:label=\"Pattern names\" font-family=\"sans-serif\">\n";
        for (const TLabel& label : Labels)
            TextLine(out, label.At.X, -label.At.Y, LabelSize, label.Text, "#d8d8d8", "middle");
        out += "</g>\n";
    }
    if (!canvas.Markers.empty()) {
        out += "<g id=\"unresolved\" inkscape:groupmode=\"layer\" inkscape:label=\"Unresolved references\" fill=\"none\" "
               "stroke=\"";
        out += MarkerColour;
        out += '"';
        // Each marker is a cross of half-size size / 150, with its message as the path's title.
        const double r = size / 150;
        Attribute(out, "stroke-width", r / 4);
        out += ">\n";
        for (const TCanvas::TMarker& marker : canvas.Markers) {
            const double x = marker.At.X, y = -marker.At.Y;
            out += "<path class=\"marker\" d=\"M";
            for (const double v : {x - r, y - r}) AppendNumber(out, v), out += ' ';
            out += 'L';
            for (const double v : {x + r, y + r}) AppendNumber(out, v), out += ' ';
            out += 'M';
            for (const double v : {x - r, y + r}) AppendNumber(out, v), out += ' ';
            out += 'L';
            AppendNumber(out, x + r);
            out += ' ';
            AppendNumber(out, y - r);
            out += "\"><title>";
            AppendXmlText(out, marker.What);
            out += "</title></path>\n";
        }
        out += "</g>\n";
    }
    // The legend starts one margin right of the board, at the top of the frame.
    Legend(out, lines, legendLeft, top - margin, font);
    out += "</svg>\n";
    return out;
}

}  // namespace

TPicture Draw(const TDocument& document, std::string_view fileName, const TOptions& options) {
    return TPainter(document, fileName, options).Run();
}

// Writes into a temporary file beside the target and renames it over the target, so readers see
// either the old file or the whole new one. On any failure the temporary file is removed and error
// is set.
bool WriteFileAtomically(const std::string& path, const std::string& text, std::string& error) {
    namespace fs = std::filesystem;
    std::random_device random;
    const fs::path target(path);
    // The random suffix keeps concurrent writers to the same target from sharing a temporary file.
    const fs::path temporary = target.string() + ".tmp" + std::to_string(random() % 1000000);
    {
        std::ofstream file(temporary, std::ios::binary | std::ios::trunc);
        if (!file) {
            error = "cannot create " + temporary.string();
            return false;
        }
        file.write(text.data(), static_cast<std::streamsize>(text.size()));
        // The file is closed before the check so that errors from flushing buffered data are seen.
        file.close();
        if (!file) {
            std::error_code ignored;
            fs::remove(temporary, ignored);
            error = "cannot write " + temporary.string();
            return false;
        }
    }
    std::error_code failure;
    fs::rename(temporary, target, failure);
    if (failure) {
        std::error_code ignored;
        fs::remove(temporary, ignored);
        error = failure.message();
        return false;
    }
    return true;
}

}  // namespace orvexsvg
