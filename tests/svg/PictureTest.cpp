// The picture of an output file: small files of known content drawn, the
// SVG read back as XML, and the shapes found where the file puts them.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <tinyxml2.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "Files.h"
#include "RunCommand.h"
#include "svg/Picture.h"

namespace {

using checkertest::Crlf;
using checkertest::Replace;

// A design of one pattern placed three times (as it is, turned by 90 degrees,
// and flipped as a bottom-side part of host rotation 90 is written), a free
// pad and via, a line, an arc, a copper pour, a room, a dimension, and
// references to a pattern and a pad style that the file does not define.
const char* const Design = R"file(ORVEX_ASCII "C:\boards\small.pcb"

(asciiHeader
  (fileUnits Mil)
)

(library "Library_1"
  (padStyleDef "RECT"
    (holeDiam 0mil)
    (startRange 1)
    (endRange 2)
    (padShape (layerNumRef 1) (padShapeType Rect) (shapeWidth 60mil) (shapeHeight 30mil) )
    (padShape (layerNumRef 2) (padShapeType Ellipse) (shapeWidth 0.0) (shapeHeight 0.0) )
  )
  (padStyleDef "TH"
    (holeDiam 30mil)
    (startRange 1)
    (endRange 2)
    (padShape (layerNumRef 1) (padShapeType Ellipse) (shapeWidth 60mil) (shapeHeight 60mil) )
    (padShape (layerNumRef 2) (padShapeType Ellipse) (shapeWidth 60mil) (shapeHeight 60mil) )
    (padShape (layerType Signal) (padShapeType Ellipse) (shapeWidth 50mil) (shapeHeight 50mil) )
  )
  (viaStyleDef "V"
    (holeDiam 12mil)
    (startRange 1)
    (endRange 2)
    (viaShape (layerNumRef 1) (viaShapeType Ellipse) (shapeWidth 28mil) (shapeHeight 28mil) )
    (viaShape (layerNumRef 2) (viaShapeType Ellipse) (shapeWidth 28mil) (shapeHeight 28mil) )
  )
  (textStyleDef "T"
    (font
      (fontType Stroke)
      (fontHeight 80mil) 
      (strokeWidth 10mil) 
    )
  )
  (patternDefExtended "P_1"
  (originalName "P")
    (patternGraphicsNameRef "Primary")

    (patternGraphicsDef
      (patternGraphicsNameDef "Primary")
      (multiLayer
        (pad (padNum 1) (padStyleRef "RECT") (pt 100mil 0mil) )
        (pad (padNum 2) (padStyleRef "TH") (pt -100mil 0mil) )
      )
      (layerContents (layerNumRef 6)
        (line (pt -150mil 50mil) (pt 150mil 50mil) (width 8mil) )
        (arc (pt 0mil 0mil) (radius 50mil) (startAngle 0.0) (sweepAngle 90.0) (width 5mil) )
        (attr "RefDes" "" (pt -150mil 60mil) (isVisible True) (textStyleRef "T") )
      )
    )
  )
)

(netlist "Netlist_1"
  (compInst "U1"
    (compRef "P_1")
    (compValue "LM358")
  )
)

(pcbDesign "PcbDesign_1"
  (layerDef "Top Silk"
    (layerNum 6)
    (layerType NonSignal)
  )
  (layerDef "TOP"
    (layerNum 1)
    (layerType Signal)
  )
  (layerDef "INT1"
    (layerNum 12)
    (layerType Signal)
  )
  (layerDef "Bottom"
    (layerNum 2)
    (layerType Signal)
  )
  (layerDef "Bot Silk"
    (layerNum 7)
    (layerType NonSignal)
  )
  (layerDef "Board"
    (layerNum 3)
    (layerType NonSignal)
  )
  (multiLayer
    (pad (padNum 0) (padStyleRef "RECT") (pt 1000mil 1000mil) )
    (via (viaStyleRef "V") (pt 500mil 500mil) )
    (pad (padNum 0) (padStyleRef "MISSING") (pt 700mil 700mil) )
    (pattern (patternRef "P_1") (refDesRef "U1") (pt 2000mil 1000mil) (patternGraphicsNameRef "Primary")
      (patternGraphicsRef
        (patternGraphicsNameRef "Primary")
        (attr "RefDes" "" (pt -150mil 100mil) (isVisible True) (textStyleRef "T") )
        (attr "Value" "" (pt -150mil -100mil) (isVisible True) (textStyleRef "T") )
      )
    )
    (pattern (patternRef "p_1") (refDesRef "U2") (pt 3000mil 1000mil) (rotation 90.0)(patternGraphicsNameRef "Primary")
      (patternGraphicsRef
        (patternGraphicsNameRef "Primary")
      )
    )
    (pattern (patternRef "P_1") (refDesRef "U3") (pt 4000mil 1000mil) (rotation 90.0)(isFlipped True)(patternGraphicsNameRef "Primary")
      (patternGraphicsRef
        (patternGraphicsNameRef "Primary")
      )
    )
    (pattern (patternRef "NOPE") (refDesRef "U4") (pt 5000mil 1000mil) (patternGraphicsNameRef "Primary")
    )
  )
  (layerContents (layerNumRef 1)
    (line (pt 600mil 1050mil) (pt 960mil 1050mil) (width 25mil) )
    (arc (pt 1000mil 1500mil) (radius 100mil) (startAngle 270.0) (sweepAngle 180.0) (width 10mil) )
  )
  (layerContents (layerNumRef 2)
    (copperPour95
      (pourType SolidPour)
      (width 10mil)
      (pcbPoly
        (pt 100mil 300mil)
        (pt 1800mil 300mil)
        (pt 1875mil 320.096mil)
        (pt 1800mil 600mil)
      )
    )
  )
  (layerContents (layerNumRef 3)
    (room "Amplifier"
    (roomFillPattern roomHatched)
      (poly
        (pt 900mil 700mil)
        (pt 1700mil 700mil)
        (pt 1700mil 1300mil)
        (pt 900mil 1300mil)
      )
    )
    (dimension
      (dimStyle dim_point_to_point)
      (dimDimLineGraphics
        (dimGraphics
          (dimGraphic (line (pt 100mil 2000mil) (pt 600mil 2000mil) (width 10mil) )
          )
          (dimGraphic (poly
            (pt 100mil 2000mil)
            (pt 130mil 2010mil)
            (pt 130mil 1990mil)
          )
          )
        )
      )
      (dimTextGraphics
        (dimGraphics
          (dimGraphic (text (pt 350mil 2060mil) "500mil" (textStyleRef "T") (justify Center) (extent 200mil 60mil) )
          )
        )
      )
    )
  )
)
)file";

struct TXy {
    double X, Y;
};

std::vector<double> Numbers(const char* text) {
    std::vector<double> values;
    std::string s(text ? text : "");
    for (char& c : s)
        if (c == ',' || (std::isalpha(static_cast<unsigned char>(c)) && c != 'e')) c = ' ';
    std::istringstream in(s);
    for (double v; in >> v;) values.push_back(v);
    return values;
}

// Whether the text is UTF-8 of characters XML can hold, which the XML parser
// below does not check: no control characters but tab, LF and CR, no
// surrogates, no non-characters (U+FFFE, U+FFFF, U+FDD0 ...).
bool HoldsOnlyXmlCharacters(const std::string& text) {
    for (size_t i = 0; i < text.size();) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        const size_t length = c < 0x80 ? 1 : c >= 0xC2 && c <= 0xDF ? 2 : c >= 0xE0 && c <= 0xEF ? 3 : c >= 0xF0 && c <= 0xF4 ? 4 : 0;
        if (length == 0 || i + length > text.size()) return false;
        uint32_t point = length == 1 ? c : c & (0x7F >> length);
        for (size_t k = 1; k < length; ++k) {
            const unsigned char next = static_cast<unsigned char>(text[i + k]);
            if ((next & 0xC0) != 0x80) return false;
            point = (point << 6) | (next & 0x3F);
        }
        const uint32_t shortest = length == 1 ? 0 : length == 2 ? 0x80 : length == 3 ? 0x800 : 0x10000;
        if (point < shortest || point > 0x10FFFF || (point >= 0xD800 && point <= 0xDFFF)) return false;
        if ((point < 0x20 && point != '\t' && point != '\n' && point != '\r') || (point >= 0xFDD0 && point <= 0xFDEF) ||
            (point & 0xFFFE) == 0xFFFE)
            return false;
        i += length;
    }
    return true;
}

// The picture as XML, and its elements by layer group and class. Every
// picture read here must be well-formed.
class TSvg {
public:
    explicit TSvg(const std::string& svg) {
        Parsed = Document.Parse(svg.data(), svg.size()) == tinyxml2::XML_SUCCESS && HoldsOnlyXmlCharacters(svg);
        EXPECT_TRUE(Parsed) << "the picture is no well-formed XML: " << Document.ErrorStr();
    }
    bool Parsed = false;
    tinyxml2::XMLDocument Document;

    const tinyxml2::XMLElement* Group(const std::string& id) const {
        for (const tinyxml2::XMLElement* g = Document.RootElement()->FirstChildElement("g"); g;
             g = g->NextSiblingElement("g"))
            if (g->Attribute("id", id.c_str())) return g;
        return nullptr;
    }
    std::vector<const tinyxml2::XMLElement*> Elements(const std::string& group, const char* kind) const {
        std::vector<const tinyxml2::XMLElement*> found;
        const tinyxml2::XMLElement* g = Group(group);
        for (const tinyxml2::XMLElement* e = g ? g->FirstChildElement() : nullptr; e; e = e->NextSiblingElement())
            if (!kind || e->Attribute("class", kind)) found.push_back(e);
        return found;
    }
};

// The file's point as the picture writes it: y negated.
TXy Svg(TXy file) { return {file.X, -file.Y}; }

bool Near(double a, double b) { return std::fabs(a - b) < 1e-3; }

// The polygon's corners equal the points, in any order.
::testing::AssertionResult HasCorners(const tinyxml2::XMLElement* polygon, std::vector<TXy> corners) {
    if (!polygon) return ::testing::AssertionFailure() << "no polygon";
    const std::vector<double> v = Numbers(polygon->Attribute("points"));
    if (v.size() != corners.size() * 2) return ::testing::AssertionFailure() << "points=" << polygon->Attribute("points");
    for (const TXy& corner : corners) {
        const TXy p = Svg(corner);
        bool found = false;
        for (size_t i = 0; i + 1 < v.size(); i += 2) found = found || (Near(v[i], p.X) && Near(v[i + 1], p.Y));
        if (!found)
            return ::testing::AssertionFailure() << "no corner (" << corner.X << ", " << corner.Y
                                                 << ") in points=" << polygon->Attribute("points");
    }
    return ::testing::AssertionSuccess();
}

// The first polygon of the group whose points include the file's point.
const tinyxml2::XMLElement* PolygonAround(const TSvg& svg, const std::string& group, const char* kind, TXy inside) {
    for (const tinyxml2::XMLElement* e : svg.Elements(group, kind)) {
        const std::vector<double> v = Numbers(e->Attribute("points"));
        double left = 1e300, right = -1e300, top = 1e300, bottom = -1e300;
        for (size_t i = 0; i + 1 < v.size(); i += 2) {
            left = std::min(left, v[i]), right = std::max(right, v[i]);
            top = std::min(top, v[i + 1]), bottom = std::max(bottom, v[i + 1]);
        }
        const TXy p = Svg(inside);
        if (p.X >= left && p.X <= right && p.Y >= top && p.Y <= bottom) return e;
    }
    return nullptr;
}

const tinyxml2::XMLElement* CircleAt(const TSvg& svg, const std::string& group, const char* kind, TXy centre) {
    const TXy p = Svg(centre);
    for (const tinyxml2::XMLElement* e : svg.Elements(group, kind))
        if (Near(e->DoubleAttribute("cx"), p.X) && Near(e->DoubleAttribute("cy"), p.Y)) return e;
    return nullptr;
}

// An arc path "M x y A r r 0 large sweep x y": its ends and flags.
struct TArc {
    TXy From, To;
    double Radius = 0;
    int Large = -1, Sweep = -1;
};
std::vector<TArc> Arcs(const TSvg& svg, const std::string& group, const char* kind) {
    std::vector<TArc> arcs;
    for (const tinyxml2::XMLElement* e : svg.Elements(group, kind)) {
        const std::vector<double> v = Numbers(e->Attribute("d"));
        if (v.size() != 9) continue;
        arcs.push_back({{v[0], -v[1]}, {v[7], -v[8]}, v[2], static_cast<int>(v[5]), static_cast<int>(v[6])});
    }
    return arcs;
}

bool HasArc(const std::vector<TArc>& arcs, TXy from, TXy to, double radius, int sweep) {
    for (const TArc& a : arcs)
        if (Near(a.From.X, from.X) && Near(a.From.Y, from.Y) && Near(a.To.X, to.X) && Near(a.To.Y, to.Y) &&
            Near(a.Radius, radius) && a.Sweep == sweep)
            return true;
    return false;
}

orvexsvg::TPicture DrawText(const std::string& text, const char* name = "small.pcb") {
    orvexreader::TDiagnostics diagnostics;
    const orvexreader::TDocument document = orvexreader::Parse(text, diagnostics);
    return orvexsvg::Draw(document, name);
}

// The <text> elements of a group whose string is the text.
std::vector<const tinyxml2::XMLElement*> TextsSaying(const TSvg& svg, const std::string& group, const std::string& text) {
    std::vector<const tinyxml2::XMLElement*> found;
    for (const tinyxml2::XMLElement* e : svg.Elements(group, nullptr))
        if (std::string(e->Name()) == "text" && e->GetText() && e->GetText() == text) found.push_back(e);
    return found;
}

// The board corners of a text's extent: its box in the text's own frame
// (textLength long, glyphs 0.7 of the font size high above the baseline)
// through its position and matrix, y negated back.
std::vector<TXy> TextCorners(const tinyxml2::XMLElement* text) {
    std::vector<double> m = {1, 0, 0, 1, 0, 0};
    if (const char* transform = text->Attribute("transform")) {
        const std::string t = transform;
        m = Numbers(t.substr(t.find('(') + 1, t.find(')') - t.find('(') - 1).c_str());
    }
    const double x = text->DoubleAttribute("x"), y = text->DoubleAttribute("y");
    const double w = text->DoubleAttribute("textLength"), h = text->DoubleAttribute("font-size") * 0.7;
    std::vector<TXy> corners;
    for (const TXy local : {TXy{x, y}, TXy{x + w, y}, TXy{x, y - h}, TXy{x + w, y - h}})
        corners.push_back({m[0] * local.X + m[2] * local.Y + m[4], -(m[1] * local.X + m[3] * local.Y + m[5])});
    return corners;
}

TEST(Picture, LayersAreNamedGroupsInPaintOrder) {
    const orvexsvg::TPicture picture = DrawText(Crlf(Design));
    const TSvg svg(picture.Svg);
    ASSERT_TRUE(svg.Parsed) << picture.Svg;
    const struct {
        const char* Id;
        const char* Label;
    } layers[] = {{"layer1", "TOP"}, {"layer2", "Bottom"}, {"layer3", "Board"}, {"layer6", "Top Silk"},
                  {"layer7", "Bot Silk"}, {"layer12", "INT1"}};
    for (const auto& layer : layers) {
        const tinyxml2::XMLElement* group = svg.Group(layer.Id);
        ASSERT_NE(group, nullptr) << layer.Id;
        EXPECT_STREQ(group->Attribute("inkscape:label"), layer.Label);
        EXPECT_STREQ(group->Attribute("inkscape:groupmode"), "layer");
    }
    // Seen from the top: the bottom copper under the top copper, the board outline over all.
    std::vector<std::string> order;
    for (const tinyxml2::XMLElement* g = svg.Document.RootElement()->FirstChildElement("g"); g;
         g = g->NextSiblingElement("g"))
        order.push_back(g->Attribute("id"));
    auto at = [&](const char* id) { return std::find(order.begin(), order.end(), id) - order.begin(); };
    EXPECT_LT(at("layer7"), at("layer2"));
    EXPECT_LT(at("layer2"), at("layer12"));
    EXPECT_LT(at("layer12"), at("layer1"));
    EXPECT_LT(at("layer1"), at("layer6"));
    EXPECT_LT(at("layer6"), at("layer3"));
    EXPECT_STREQ(svg.Group("layer1")->Attribute("stroke"), svg.Group("layer1")->Attribute("fill"));
    EXPECT_STRNE(svg.Group("layer1")->Attribute("fill"), svg.Group("layer2")->Attribute("fill"));
}

TEST(Picture, ShapesLandWhereTheFilePutsThem) {
    const TSvg svg(DrawText(Crlf(Design)).Svg);
    ASSERT_TRUE(svg.Parsed);

    // Free pad and via.
    EXPECT_TRUE(HasCorners(PolygonAround(svg, "layer1", "pad", {1000, 1000}),
                           {{970, 985}, {1030, 985}, {1030, 1015}, {970, 1015}}));
    for (const char* layer : {"layer1", "layer2"}) {
        const tinyxml2::XMLElement* via = CircleAt(svg, layer, "via", {500, 500});
        ASSERT_NE(via, nullptr) << layer;
        EXPECT_DOUBLE_EQ(via->DoubleAttribute("r"), 14);
    }
    ASSERT_NE(CircleAt(svg, "holes", "hole", {500, 500}), nullptr);
    EXPECT_DOUBLE_EQ(CircleAt(svg, "holes", "hole", {500, 500})->DoubleAttribute("r"), 6);

    // The pattern as it is: the rectangular pad on top only, the round one
    // on both sides and the inner layer, its hole, the silkscreen line.
    EXPECT_TRUE(HasCorners(PolygonAround(svg, "layer1", "pad", {2100, 1000}),
                           {{2070, 985}, {2130, 985}, {2130, 1015}, {2070, 1015}}));
    EXPECT_EQ(PolygonAround(svg, "layer2", "pad", {2100, 1000}), nullptr);
    EXPECT_NE(CircleAt(svg, "layer1", "pad", {1900, 1000}), nullptr);
    EXPECT_NE(CircleAt(svg, "layer2", "pad", {1900, 1000}), nullptr);
    ASSERT_NE(CircleAt(svg, "layer12", "pad", {1900, 1000}), nullptr);
    EXPECT_DOUBLE_EQ(CircleAt(svg, "layer12", "pad", {1900, 1000})->DoubleAttribute("r"), 25);
    EXPECT_NE(CircleAt(svg, "holes", "hole", {1900, 1000}), nullptr);

    // Turned by 90 degrees: pad 1 above the reference point, standing upright.
    EXPECT_TRUE(HasCorners(PolygonAround(svg, "layer1", "pad", {3000, 1100}),
                           {{2985, 1070}, {3015, 1070}, {3015, 1130}, {2985, 1130}}));

    // Flipped, as the part that the design had on the bottom side: mirrored
    // (x -> -x) and then turned clockwise by 90 degrees, which maps (x, y) to
    // (y, x): pad 1 above the reference point and on the bottom copper; the
    // silkscreen on the bottom silkscreen.
    EXPECT_TRUE(HasCorners(PolygonAround(svg, "layer2", "pad", {4000, 1100}),
                           {{3985, 1070}, {4015, 1070}, {4015, 1130}, {3985, 1130}}));
    EXPECT_EQ(PolygonAround(svg, "layer1", "pad", {4000, 1100}), nullptr);
    EXPECT_EQ(PolygonAround(svg, "layer2", "pad", {4000, 900}), nullptr);
    EXPECT_NE(CircleAt(svg, "layer2", "pad", {4000, 900}), nullptr);

    auto lineFrom = [&](const char* layer, TXy a, TXy b) {
        for (const tinyxml2::XMLElement* e : svg.Elements(layer, "line")) {
            const TXy p{e->DoubleAttribute("x1"), -e->DoubleAttribute("y1")};
            const TXy q{e->DoubleAttribute("x2"), -e->DoubleAttribute("y2")};
            if (Near(p.X, a.X) && Near(p.Y, a.Y) && Near(q.X, b.X) && Near(q.Y, b.Y)) return e;
        }
        return static_cast<const tinyxml2::XMLElement*>(nullptr);
    };
    ASSERT_NE(lineFrom("layer1", {600, 1050}, {960, 1050}), nullptr);
    EXPECT_DOUBLE_EQ(lineFrom("layer1", {600, 1050}, {960, 1050})->DoubleAttribute("stroke-width"), 25);
    EXPECT_NE(lineFrom("layer6", {1850, 1050}, {2150, 1050}), nullptr);
    EXPECT_NE(lineFrom("layer6", {2950, 850}, {2950, 1150}), nullptr);
    EXPECT_NE(lineFrom("layer7", {4050, 850}, {4050, 1150}), nullptr);
    EXPECT_EQ(svg.Elements("layer6", "line").size(), 2u);

    // Arcs: counter-clockwise on the board is sweep flag 0 in SVG's y-down
    // frame; the flipped pattern's arc turns the other way.
    const std::vector<TArc> silk = Arcs(svg, "layer6", "arc");
    EXPECT_TRUE(HasArc(silk, {2050, 1000}, {2000, 1050}, 50, 0));
    EXPECT_TRUE(HasArc(silk, {3000, 1050}, {2950, 1000}, 50, 0));
    EXPECT_TRUE(HasArc(Arcs(svg, "layer7", "arc"), {4000, 1050}, {4050, 1000}, 50, 1));
    EXPECT_TRUE(HasArc(Arcs(svg, "layer1", "arc"), {1000, 1400}, {1000, 1600}, 100, 0));

    // The pour's outline, the room and the dimension's graphics.
    EXPECT_TRUE(HasCorners(PolygonAround(svg, "layer2", "pour", {1000, 400}),
                           {{100, 300}, {1800, 300}, {1875, 320.096}, {1800, 600}}));
    const tinyxml2::XMLElement* room = PolygonAround(svg, "layer3", "room", {1000, 1000});
    EXPECT_TRUE(HasCorners(room, {{900, 700}, {1700, 700}, {1700, 1300}, {900, 1300}}));
    ASSERT_NE(room, nullptr);
    EXPECT_STREQ(room->FirstChildElement("title")->GetText(), "Amplifier");
    EXPECT_STREQ(room->Attribute("fill"), "url(#hatch3)");
    EXPECT_TRUE(HasCorners(PolygonAround(svg, "layer3", "dimension", {120, 2000}),
                           {{100, 2000}, {130, 2010}, {130, 1990}}));
}

TEST(Picture, TextsAreReadableStrings) {
    const std::string svgText = DrawText(Crlf(Design)).Svg;
    const TSvg svg(svgText);
    ASSERT_TRUE(svg.Parsed);
    // The instance's designator and value, 60 mil glyphs (3/4 of the font
    // height), 40 mil per character; the definition's own RefDes is not drawn.
    const std::vector<const tinyxml2::XMLElement*> designator = TextsSaying(svg, "layer6", "U1");
    ASSERT_EQ(designator.size(), 1u) << svgText;
    EXPECT_STREQ(designator[0]->Attribute("class"), "attr");
    EXPECT_DOUBLE_EQ(designator[0]->DoubleAttribute("x"), 1850);
    EXPECT_DOUBLE_EQ(designator[0]->DoubleAttribute("y"), -1100);
    EXPECT_DOUBLE_EQ(designator[0]->DoubleAttribute("textLength"), 80);
    EXPECT_NEAR(designator[0]->DoubleAttribute("font-size"), 60 / 0.7, 1e-3);
    EXPECT_EQ(designator[0]->Attribute("transform"), nullptr);
    EXPECT_EQ(TextsSaying(svg, "layer6", "LM358").size(), 1u);
    EXPECT_EQ(svg.Elements("layer6", "attr").size(), 2u);
    // Searching the picture for a designator finds it.
    EXPECT_NE(svgText.find(">U1</text>"), std::string::npos);
    // A dimension's text centred on its point: 6 characters of 60 mil glyphs.
    const std::vector<const tinyxml2::XMLElement*> value = TextsSaying(svg, "layer3", "500mil");
    ASSERT_EQ(value.size(), 1u);
    EXPECT_DOUBLE_EQ(value[0]->DoubleAttribute("x"), 350 - 120);
    EXPECT_DOUBLE_EQ(value[0]->DoubleAttribute("y"), -(2060 - 30));
}

// A turned and flipped text is placed by one matrix: at 90 degrees, mirrored
// left to right, then turned clockwise, its x axis points down the board.
TEST(Picture, TextsTurnAndMirror) {
    const std::string design = Replace(Crlf(Design), "  (layerContents (layerNumRef 1)\r\n",
                                       "  (layerContents (layerNumRef 1)\r\n    (text (pt 500mil 700mil) \"R2\" "
                                       "(textStyleRef \"T\") (rotation 90.0) (isFlipped True) )\r\n");
    const orvexsvg::TPicture picture = DrawText(design);
    const TSvg svg(picture.Svg);
    ASSERT_TRUE(svg.Parsed);
    const std::vector<const tinyxml2::XMLElement*> text = TextsSaying(svg, "layer1", "R2");
    ASSERT_EQ(text.size(), 1u) << picture.Svg;
    ASSERT_NE(text[0]->Attribute("transform"), nullptr);
    // Text frame (u, v), v down: the board point (500 - v, 700 + u) after the
    // turn and the flip, written with y negated.
    const std::string transform = text[0]->Attribute("transform");
    ASSERT_EQ(transform.rfind("matrix(", 0), 0u) << transform;
    EXPECT_EQ(Numbers(transform.substr(7, transform.find(')') - 7).c_str()),
              (std::vector<double>{0, -1, -1, 0, 500, -700}));
    EXPECT_DOUBLE_EQ(text[0]->DoubleAttribute("x"), 0);
    EXPECT_DOUBLE_EQ(text[0]->DoubleAttribute("y"), 0);
}

// A flipped free text is read as a flipped pattern is: its box mirrored
// (x -> -x) about its point, then turned clockwise by its angle; at 0
// degrees it reads backwards from its point, its glyphs above the baseline.
TEST(Picture, FlippedTextsAreMirroredAndTurnedClockwise) {
    const struct {
        const char* Rotation;
        std::vector<TXy> Corners;
    } cases[] = {
        {"", {{420, 700}, {500, 700}, {500, 760}, {420, 760}}},
        {"(rotation 90.0) ", {{500, 700}, {560, 700}, {560, 780}, {500, 780}}},
        {"(rotation 180.0) ", {{500, 640}, {580, 640}, {580, 700}, {500, 700}}},
        {"(rotation 270.0) ", {{440, 620}, {500, 620}, {500, 700}, {440, 700}}},
    };
    for (const auto& c : cases) {
        const std::string design =
            Replace(Crlf(Design), "  (layerContents (layerNumRef 1)\r\n",
                    std::string("  (layerContents (layerNumRef 1)\r\n    (text (pt 500mil 700mil) \"R2\" ") +
                        "(textStyleRef \"T\") " + c.Rotation + "(isFlipped True) )\r\n");
        const TSvg svg(DrawText(design).Svg);
        ASSERT_TRUE(svg.Parsed);
        const std::vector<const tinyxml2::XMLElement*> text = TextsSaying(svg, "layer1", "R2");
        ASSERT_EQ(text.size(), 1u) << c.Rotation;
        const std::vector<TXy> corners = TextCorners(text[0]);
        for (const TXy& expected : c.Corners)
            EXPECT_TRUE(std::any_of(corners.begin(), corners.end(),
                                    [&](TXy p) { return Near(p.X, expected.X) && Near(p.Y, expected.Y); }))
                << c.Rotation << ": no corner (" << expected.X << ", " << expected.Y << ")";
    }
}

// A flipped pattern's attribute is placed as the pattern is: its box mirrored
// (x -> -x) about its point, then turned clockwise by its angle.
TEST(Picture, FlippedAttributesAreMirroredAndTurnedClockwise) {
    const struct {
        const char* Rotation;
        std::vector<TXy> Corners;
    } cases[] = {
        {"", {{3970, 900}, {4050, 900}, {4050, 960}, {3970, 960}}},
        {"(rotation 90.0) ", {{4050, 900}, {4050, 980}, {4110, 980}, {4110, 900}}},
        {"(rotation 180.0) ", {{4050, 840}, {4130, 840}, {4130, 900}, {4050, 900}}},
    };
    const std::string graphics = "(refDesRef \"U3\") (pt 4000mil 1000mil) (rotation 90.0)(isFlipped True)"
                                 "(patternGraphicsNameRef \"Primary\")\n      (patternGraphicsRef\n"
                                 "        (patternGraphicsNameRef \"Primary\")\n";
    for (const auto& c : cases) {
        const std::string attr = std::string("        (attr \"RefDes\" \"\" (pt 50mil -100mil) ") + c.Rotation +
                                 "(isFlipped True) (isVisible True) (textStyleRef \"T\") )\n";
        const TSvg svg(DrawText(Crlf(Replace(Design, graphics, graphics + attr))).Svg);
        ASSERT_TRUE(svg.Parsed);
        const std::vector<const tinyxml2::XMLElement*> designator = TextsSaying(svg, "layer7", "U3");
        ASSERT_EQ(designator.size(), 1u) << c.Rotation;
        const std::vector<TXy> corners = TextCorners(designator[0]);
        for (const TXy& expected : c.Corners)
            EXPECT_TRUE(std::any_of(corners.begin(), corners.end(),
                                    [&](TXy p) { return Near(p.X, expected.X) && Near(p.Y, expected.Y); }))
                << c.Rotation << ": no corner (" << expected.X << ", " << expected.Y << ")";
    }
}

TEST(Picture, UnresolvedReferencesAreMarked) {
    const orvexsvg::TPicture picture = DrawText(Crlf(Design));
    const TSvg svg(picture.Svg);
    ASSERT_TRUE(svg.Parsed);
    EXPECT_EQ(picture.Counts.Unresolved, 2u);
    EXPECT_EQ(picture.Counts.PlacedPatterns, 3u);
    EXPECT_EQ(picture.Counts.Pads, 7u);
    EXPECT_EQ(picture.Counts.Vias, 1u);
    std::vector<std::string> titles;
    for (const tinyxml2::XMLElement* marker : svg.Elements("unresolved", "marker"))
        titles.push_back(marker->FirstChildElement("title")->GetText());
    EXPECT_EQ(titles, (std::vector<std::string>{"pad style \"MISSING\" is not defined",
                                                "pattern \"NOPE\" is not defined"}));
}

// The legend's lines, one per <text>.
std::string LegendOf(const TSvg& svg) {
    std::string legend;
    for (const tinyxml2::XMLElement* text : svg.Elements("legend", nullptr))
        if (text->GetText()) legend += std::string(text->GetText()) + "\n";
    return legend;
}

TEST(Picture, LegendNamesTheFileItsUnitCountsAndLayers) {
    const TSvg svg(DrawText(Crlf(Design), "boards/a&b.pcb").Svg);
    ASSERT_TRUE(svg.Parsed);
    const std::string legend = LegendOf(svg);
    for (const char* expected :
         {"a&b.pcb\n", "PCB design, file unit mil; coordinates in mil\n", "2 pad styles, 1 via style, 1 text style\n",
          "1 pattern, 3 placed patterns\n", "7 pads, 1 via\n", "1 copper pour, 0 planes, 1 dimension, 1 room\n",
          "2 unresolved references\n", "1  TOP\n", "12  INT1\n", "drill holes\n"})
        EXPECT_NE(legend.find(expected), std::string::npos) << expected << " in\n" << legend;
    const TSvg millimetres(DrawText(Replace(Crlf(Design), "(pt 1000mil 1000mil)", "(pt 25.4mm 25.4mm)")).Svg);
    EXPECT_NE(LegendOf(millimetres).find("PCB design, file unit mil; coordinates in mil and mm\n"), std::string::npos)
        << LegendOf(millimetres);
}

// Beside boards wide, square and tall, the legend starts in the last quarter
// of the picture's width, and its longest line (at 0.6 of the font size per
// character) ends within the picture.
TEST(Picture, LegendTakesAtMostAQuarterOfTheWidth) {
    for (const char* corner : {"(pt 1800mil 600mil)", "(pt 20000mil 600mil)", "(pt 1800mil 30000mil)"}) {
        const TSvg svg(DrawText(Replace(Crlf(Design), "(pt 1800mil 600mil)", corner)).Svg);
        ASSERT_TRUE(svg.Parsed) << corner;
        const std::vector<double> box = Numbers(svg.Document.RootElement()->Attribute("viewBox"));
        ASSERT_EQ(box.size(), 4u);
        const double left = box[0], width = box[2];
        for (const tinyxml2::XMLElement* e : svg.Elements("legend", nullptr)) {
            const double x = e->DoubleAttribute("x");
            EXPECT_GE(x, left + width * 0.75 - width * 1e-6) << corner;  // the numbers have nine digits
            if (std::string(e->Name()) == "text" && e->GetText()) {
                EXPECT_LE(x + std::strlen(e->GetText()) * 0.6 * e->DoubleAttribute("font-size"), left + width + 1e-6)
                    << corner << ": " << e->GetText();
            }
        }
    }
}

// --layers: only the named layers are drawn, by number or by name in any
// case; a layer the file does not have draws nothing and says which it has.
TEST(Picture, OnlyTheChosenLayers) {
    orvexreader::TDiagnostics diagnostics;
    const orvexreader::TDocument document = orvexreader::Parse(Crlf(Design), diagnostics);
    const orvexsvg::TPicture picture = orvexsvg::Draw(document, "small.pcb", {{"1", "top silk", "BOARD"}});
    const TSvg svg(picture.Svg);
    ASSERT_TRUE(svg.Parsed) << picture.Error;
    std::vector<std::string> groups;
    for (const tinyxml2::XMLElement* g = svg.Document.RootElement()->FirstChildElement("g"); g;
         g = g->NextSiblingElement("g"))
        if (std::string(g->Attribute("id")).rfind("layer", 0) == 0) groups.push_back(g->Attribute("id"));
    std::sort(groups.begin(), groups.end());
    EXPECT_EQ(groups, (std::vector<std::string>{"layer1", "layer3", "layer6"}));
    const std::string legend = LegendOf(svg);
    EXPECT_NE(legend.find("6  Top Silk\n"), std::string::npos) << legend;
    EXPECT_EQ(legend.find("2  Bottom\n"), std::string::npos) << legend;

    const orvexsvg::TPicture missing = orvexsvg::Draw(document, "small.pcb", {{"1", "Top Slik"}});
    EXPECT_TRUE(missing.Svg.empty());
    EXPECT_NE(missing.Error.find("the file has no layer \"Top Slik\"; its layers: 1 TOP, 2 Bottom,"), std::string::npos)
        << missing.Error;
    EXPECT_FALSE(orvexsvg::Draw(document, "small.pcb", {{"19"}}).Error.empty());
}

TEST(Picture, LibraryPatternsAreLaidOutSideBySide) {
    std::string library = Crlf(Design);
    library = library.substr(0, library.find("(netlist"));
    library = Replace(library, "  (patternDefExtended \"P_1\"",
                      "  (patternDefExtended \"Q_1\"\r\n    (patternGraphicsDef\r\n      (multiLayer\r\n"
                      "        (pad (padNum 1) (padStyleRef \"TH\") (pt 0mil 0mil) )\r\n      )\r\n    )\r\n  )\r\n"
                      "  (patternDefExtended \"P_1\"");
    const orvexsvg::TPicture picture = DrawText(library, "lib.pcb");
    const TSvg svg(picture.Svg);
    ASSERT_TRUE(svg.Parsed) << picture.Svg;
    EXPECT_EQ(picture.Counts.Pads, 3u);
    std::vector<std::string> names;
    for (const tinyxml2::XMLElement* name : svg.Elements("names", nullptr)) names.push_back(name->GetText());
    EXPECT_EQ(names, (std::vector<std::string>{"Q_1", "P_1"}));
    // The definition's own visible RefDes attribute is drawn, on the standard Top Silk.
    EXPECT_EQ(svg.Elements("layer6", "attr").size(), 1u);
    EXPECT_STREQ(svg.Group("layer6")->Attribute("inkscape:label"), "Top Silk");
}

// Whatever the file holds, the picture is well-formed XML and nothing crashes.
TEST(Picture, BrokenFilesGiveWellFormedPictures) {
    const std::string design = Crlf(Design);
    const struct {
        const char* Name;
        std::string Text;
    } cases[] = {
        {"empty", ""},
        {"unbalanced", design.substr(0, design.size() / 2)},
        {"no design section", design.substr(0, design.find("(pcbDesign"))},
        {"words for numbers", Replace(design, "(pt 1000mil 1000mil)", "(pt nan inf)")},
        {"huge numbers", Replace(Replace(design, "(pt 600mil 1050mil)", "(pt 1e300mil -1e308)"), "(radius 50mil)",
                                 "(radius 1e12mil)")},
        {"huge angles", Replace(design, "(rotation 90.0)", "(rotation 1e300)")},
        {"point without values", Replace(design, "(pt 500mil 500mil)", "(pt)")},
        {"text in a number", Replace(design, "(shapeWidth 60mil)", "(shapeWidth \"60\")")},
        {"polygon with many sides",
         Replace(design, "(padShapeType Rect) (shapeWidth 60mil) (shapeHeight 30mil)",
                 "(padShapeType Polygon) (sides 2000000000) (rotation 0.0) (outsideDiam 60mil)")},
        {"markup and 8-bit bytes in strings",
         Replace(Replace(design, "\"LM358\"", "\"<&>\\\" \xB5\xC3\xA9\xED\xA0\x80\""), "(layerDef \"TOP\"",
                 "(layerDef \"T<O>P\x01\"")},
        {"layer numbers beyond every range", Replace(design, "(layerNumRef 6)", "(layerNumRef -9999999999)")},
        {"self-referencing names", Replace(design, "(patternRef \"P_1\")", "(patternRef \"\")")},
        {"non-characters and bytes that begin no UTF-8 sequence",
         Replace(design, "\"LM358\"", "\"A\xEF\xBF\xBF\xEF\xBF\xBE\xEF\xB7\x90\xF0\x9F\xBF\xBF" "B\xF8\x80\x80" "C\xFF\"")},
    };
    for (const auto& c : cases) {
        const orvexsvg::TPicture picture = DrawText(c.Text);
        const TSvg svg(picture.Svg);
        EXPECT_TRUE(svg.Parsed) << c.Name << "\n" << svg.Document.ErrorStr();
    }
    const TSvg escaped(DrawText(cases[9].Text).Svg);
    EXPECT_EQ(TextsSaying(escaped, "layer6", "<&>\" \xC2\xB5\xC3\xA9\xC3\xAD\xC2\xA0\xC2\x80").size(), 1u);
    // Non-characters become '?' as control characters do; a byte F5 to FF is
    // read as Latin-1, never as the start of a sequence.
    const TSvg replaced(DrawText(cases[12].Text).Svg);
    EXPECT_EQ(TextsSaying(replaced, "layer6", "A????B\xC3\xB8\xC2\x80\xC2\x80" "C\xC3\xBF").size(), 1u);
}

TEST(Picture, MillimetreLengthsAndBareNumbersInTheFileUnit) {
    const std::string design =
        Replace(Replace(Crlf(Design), "(pt 1000mil 1000mil)", "(pt 25.4mm 25.4mm)"), "(width 25mil)", "(width 25)");
    const TSvg svg(DrawText(design).Svg);
    ASSERT_TRUE(svg.Parsed);
    EXPECT_TRUE(HasCorners(PolygonAround(svg, "layer1", "pad", {1000, 1000}),
                           {{970, 985}, {1030, 985}, {1030, 1015}, {970, 1015}}));
    EXPECT_DOUBLE_EQ(svg.Elements("layer1", "line").front()->DoubleAttribute("stroke-width"), 25);
}

#if defined(PCBHOST) && defined(SHARED_BOARDS_DIR)
std::string Output(const std::string& command) { return testsupport::RunCommand(command).Output; }

// A length of the host's description, "12.5mil" or "0.3175mm", in mil.
double Mil(const std::string& text) {
    const double value = std::stod(text);
    return text.size() > 2 && text.compare(text.size() - 2, 2, "mm") == 0 ? value / 0.0254 : value;
}

// The centres of the pad shapes drawn on a layer group, sorted by x.
std::vector<TXy> PadCentres(const TSvg& svg, const char* group) {
    std::vector<TXy> centres;
    for (const tinyxml2::XMLElement* e : svg.Elements(group, "pad")) {
        if (std::string(e->Name()) == "circle") {
            centres.push_back({e->DoubleAttribute("cx"), -e->DoubleAttribute("cy")});
            continue;
        }
        // Polygon corners, or the end points of a path's M, L and A commands.
        std::vector<double> xs, ys;
        if (const char* points = e->Attribute("points")) {
            const std::vector<double> v = Numbers(points);
            for (size_t i = 0; i + 1 < v.size(); i += 2) xs.push_back(v[i]), ys.push_back(-v[i + 1]);
        } else {
            std::istringstream d(e->Attribute("d"));
            for (char c; d >> c;) {
                double skip, x, y;
                if (c == 'A') d >> skip >> skip >> skip >> skip >> skip;
                if (c == 'M' || c == 'L' || c == 'A') {
                    d >> x >> y;
                    xs.push_back(x), ys.push_back(-y);
                }
            }
        }
        const auto [left, right] = std::minmax_element(xs.begin(), xs.end());
        const auto [bottom, top] = std::minmax_element(ys.begin(), ys.end());
        centres.push_back({(*left + *right) / 2, (*bottom + *top) / 2});
    }
    std::sort(centres.begin(), centres.end(), [](TXy a, TXy b) { return a.X < b.X; });
    return centres;
}

// Whether a centre lies at the point; the host describes millimetres to four
// decimals, 0.004 mil.
bool HasCentre(const std::vector<TXy>& sorted, TXy at) {
    auto i = std::lower_bound(sorted.begin(), sorted.end(), at.X - 0.01, [](TXy a, double x) { return a.X < x; });
    for (; i != sorted.end() && i->X <= at.X + 0.01; ++i)
        if (std::fabs(i->Y - at.Y) <= 0.01) return true;
    return false;
}

// A pad as the host describes it, with the designator of its component
// (empty for a free pad).
struct THostPad {
    std::string Component, Name, Layer, Line;
    TXy At;
    double Size = 0;
};

std::vector<THostPad> HostPads(const std::string& description) {
    std::vector<THostPad> pads;
    std::istringstream lines(description);
    std::string component;
    for (std::string line; std::getline(lines, line);) {
        if (line.rfind("  \"", 0) == 0) component = line.substr(3, line.find('"', 3) - 3);
        else if (line.rfind("    ", 0) != 0) component.clear();
        std::istringstream words(line);
        std::string word, name, x, y, size;
        if (!(words >> word) || word != "Pad") continue;
        THostPad pad;
        words >> name >> word >> x >> y >> word >> word >> size;
        while (words >> word)
            if (word == "on") words >> pad.Layer;
        pad.Component = component;
        pad.Name = name.size() >= 2 ? name.substr(1, name.size() - 2) : name;
        pad.Line = line;
        pad.At = {Mil(x), Mil(y)};
        pad.Size = Mil(size);
        pads.push_back(pad);
    }
    return pads;
}

// Every pad of the description that the host holds on the top, bottom or
// multi layer has a pad shape centred where the host has it, on the copper
// layer it is on; returns how many were looked for.
size_t ExpectPadsDrawnWhereTheHostHasThem(const std::vector<THostPad>& pads, const TSvg& svg, const std::string& what) {
    const std::vector<TXy> centres[2] = {PadCentres(svg, "layer1"), PadCentres(svg, "layer2")};
    size_t looked = 0;
    for (const THostPad& pad : pads) {
        if (pad.Size == 0) continue;
        for (int side = 0; side < 2; ++side) {
            if (pad.Layer != "MultiLayer" && pad.Layer != (side == 0 ? "TopLayer" : "BottomLayer")) continue;
            ++looked;
            EXPECT_TRUE(HasCentre(centres[side], pad.At))
                << what << ": " << pad.Line << " on " << (side == 0 ? "layer1" : "layer2");
        }
    }
    return looked;
}

// The real boards exported and drawn: every pad lands where the host has it,
// bottom-side parts at odd angles included.
TEST(Picture, RealBoardsPadsLandWhereTheHostHasThem) {
    namespace fs = std::filesystem;
    if (!fs::is_directory(SHARED_BOARDS_DIR)) GTEST_SKIP() << SHARED_BOARDS_DIR << " is absent";
    const fs::path dir = fs::temp_directory_path() / ("svg-real-boards-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    for (const char* board : {"pic_programmer", "StickHub", "video"}) {
        const std::string json = std::string(SHARED_BOARDS_DIR) + "/" + board + ".json";
        if (!fs::exists(json)) continue;
        const fs::path file = dir / (std::string(board) + ".pcb");
        Output("'" PCBHOST "' export '" + json + "' '" + file.string() + "' 2>&1");
        std::ifstream in(file, std::ios::binary);
        const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        if (text.find("\r\n(pcbDesign ") == std::string::npos) GTEST_SKIP() << "the export has no design section";
        const TSvg svg(DrawText(text).Svg);
        ASSERT_TRUE(svg.Parsed) << board;
        const std::vector<THostPad> pads = HostPads(Output("'" PCBHOST "' describe '" + json + "' 2>&1"));
        EXPECT_GT(ExpectPadsDrawnWhereTheHostHasThem(pads, svg, board), 200u) << board;
    }
    fs::remove_all(dir);
}

// One footprint of three pads that no turn or mirror maps onto itself, on
// the bottom side at several rotations: the host turns it over top to bottom
// (y -> -y) and then turns it counter-clockwise by the rotation; the export,
// read back as readers of the format place a flipped pattern (x -> -x, then
// clockwise by the written angle), puts every pad where the host has it.
TEST(Picture, BottomSidePadsLandWhereTheHostPutsThem) {
    namespace fs = std::filesystem;
    const fs::path dir = fs::temp_directory_path() / ("svg-bottom-side-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    const struct {
        const char* Name;
        TXy At;  // in the footprint
    } footprint[] = {{"1", {-100, 0}}, {"2", {60, 0}}, {"3", {60, 50}}};
    const double rotations[] = {0, 90, 180, 270, 45};
    std::string components;
    for (size_t i = 0; i < std::size(rotations); ++i) {
        std::string primitives;
        for (const auto& pad : footprint)
            primitives += std::string(primitives.empty() ? "" : ", ") + R"({"kind": "pad", "name": ")" + pad.Name +
                          R"(", "x": )" + std::to_string(pad.At.X) + R"(, "y": )" + std::to_string(pad.At.Y) +
                          R"(, "shape": "rectangle", "size": [40, 20], "layer": "TopLayer"})";
        components += std::string(components.empty() ? "" : ",\n") + R"(  {"designator": "U)" + std::to_string(i) +
                      R"(", "pattern": "ABC", "x": 1000, "y": )" + std::to_string(1000 + 1000 * i) +
                      R"(, "rotation": )" + std::to_string(rotations[i]) + R"(, "side": "bottom", "primitives": [)" +
                      primitives + "]}";
    }
    const fs::path json = dir / "bottom.json", file = dir / "bottom.pcb";
    std::ofstream(json) << "{\"components\": [\n" << components << "\n]}\n";

    const std::vector<THostPad> pads = HostPads(Output("'" PCBHOST "' describe '" + json.string() + "' 2>&1"));
    ASSERT_EQ(pads.size(), std::size(rotations) * std::size(footprint));
    for (const THostPad& pad : pads) {
        const size_t i = std::stoul(pad.Component.substr(1));
        const auto local = std::find_if(std::begin(footprint), std::end(footprint),
                                        [&](const auto& p) { return pad.Name == p.Name; });
        ASSERT_NE(local, std::end(footprint)) << pad.Line;
        // Mirrored top to bottom, then turned counter-clockwise, then moved.
        const double a = rotations[i] * 3.14159265358979323846 / 180, x = local->At.X, y = -local->At.Y;
        const TXy expected{1000 + x * std::cos(a) - y * std::sin(a), 1000 + 1000.0 * i + x * std::sin(a) + y * std::cos(a)};
        EXPECT_NEAR(pad.At.X, expected.X, 0.01) << pad.Line;
        EXPECT_NEAR(pad.At.Y, expected.Y, 0.01) << pad.Line;
        EXPECT_EQ(pad.Layer, "BottomLayer") << pad.Line;
    }

    const testsupport::TCommandResult exported =
        testsupport::RunCommand("'" PCBHOST "' export '" + json.string() + "' '" + file.string() + "' 2>&1");
    ASSERT_EQ(exported.Status, 0) << exported.Output;
    const testsupport::TCommandResult check = testsupport::RunCommand("'" ORVEXCHECK "' '" + file.string() + "' 2>&1");
    EXPECT_EQ(check.Status, 0) << check.Output;
    std::ifstream in(file, std::ios::binary);
    const TSvg svg(DrawText(std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>())).Svg);
    ASSERT_TRUE(svg.Parsed);
    EXPECT_EQ(ExpectPadsDrawnWhereTheHostHasThem(pads, svg, "bottom.json"), pads.size());
    EXPECT_EQ(PadCentres(svg, "layer2").size(), pads.size());
    EXPECT_TRUE(PadCentres(svg, "layer1").empty());
    fs::remove_all(dir);
}
#endif

// orvexcheck FILE --svg PICTURE: the picture written whole, or not at all.
TEST(Orvexcheck, DrawsAPicture) {
    namespace fs = std::filesystem;
    const fs::path dir = fs::temp_directory_path() / ("orvexcheck-svg-test-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    const fs::path file = dir / "small.pcb", picture = dir / "small.svg";
    std::ofstream(file, std::ios::binary) << Crlf(Design);
    auto run = [](const std::string& arguments, std::string& output) {
        const testsupport::TCommandResult result = testsupport::RunCommand("'" ORVEXCHECK "' " + arguments + " 2>&1");
        output += result.Output;
        return result.Status;
    };
    std::string output;
    // The file's unresolved references are errors of the check; the picture is drawn all the same.
    EXPECT_EQ(run("'" + file.string() + "' --svg '" + picture.string() + "'", output), 1) << output;
    EXPECT_NE(output.find(picture.string() + ": picture of " + file.string() + "\n"), std::string::npos) << output;
    std::ifstream in(picture, std::ios::binary);
    const std::string svg((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_TRUE(TSvg(svg).Parsed);
    EXPECT_NE(svg.find("inkscape:label=\"TOP\""), std::string::npos);

    const struct {
        std::string Arguments;
        int Status;
        const char* Says;
    } failures[] = {
        {"'" + file.string() + "' --svg '" + (dir / "no" / "such.svg").string() + "'", 2, "cannot write the picture"},
        {"'" + file.string() + "' '" + file.string() + "' --svg '" + picture.string() + "'", 2, "draws one file"},
        {"'" + file.string() + "' --svg", 2, "--svg needs the name"},
        {"'" + (dir / "missing.pcb").string() + "' --svg '" + picture.string() + "'", 2, "cannot read the file"},
        {"'" + file.string() + "' --svg '" + picture.string() + "' --layers '1,Top Slik'", 2,
         "--layers: the file has no layer \"Top Slik\""},
        {"'" + file.string() + "' --layers 1", 2, "it needs --svg"},
        {"'" + file.string() + "' --svg '" + picture.string() + "' --layers", 2, "--layers needs a list"},
    };
    for (const auto& failure : failures) {
        output.clear();
        EXPECT_EQ(run(failure.Arguments, output), failure.Status) << failure.Arguments << "\n" << output;
        EXPECT_NE(output.find(failure.Says), std::string::npos) << output;
    }
    EXPECT_FALSE(fs::exists(dir / "no"));
    // The picture of before stays whole when a new one cannot be drawn.
    std::ifstream again(picture, std::ios::binary);
    EXPECT_EQ(std::string((std::istreambuf_iterator<char>(again)), std::istreambuf_iterator<char>()), svg);
    std::vector<fs::path> left;
    for (const auto& entry : fs::directory_iterator(dir)) left.push_back(entry.path().filename());
    EXPECT_EQ(left.size(), 2u);  // no temporary file left behind

    output.clear();
    EXPECT_EQ(run("'" + file.string() + "' --svg '" + picture.string() + "' --layers 'top silk,2'", output), 1) << output;
    std::ifstream chosen(picture, std::ios::binary);
    const std::string some((std::istreambuf_iterator<char>(chosen)), std::istreambuf_iterator<char>());
    EXPECT_TRUE(TSvg(some).Parsed);
    EXPECT_NE(some.find("<g id=\"layer6\""), std::string::npos);
    EXPECT_NE(some.find("<g id=\"layer2\""), std::string::npos);
    EXPECT_EQ(some.find("<g id=\"layer1\""), std::string::npos);
    fs::remove_all(dir);
}

#if defined(PCBHOST) && defined(EXAMPLES_DIR)
// The demo exported and drawn: searching the picture for each component's
// designator finds it as the string of a text.
TEST(Orvexcheck, DesignatorsOfTheDemoCanBeFound) {
    namespace fs = std::filesystem;
    const fs::path dir = fs::temp_directory_path() / ("orvexcheck-designators-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    const std::string demo = std::string(EXAMPLES_DIR) + "/demo.json";
    const fs::path file = dir / "demo.pcb", picture = dir / "demo.svg";
    ASSERT_EQ(testsupport::RunCommand("'" PCBHOST "' export '" + demo + "' '" + file.string() + "' 2>&1").Status, 0);
    ASSERT_EQ(testsupport::RunCommand("'" ORVEXCHECK "' '" + file.string() + "' --svg '" + picture.string() + "' 2>&1")
                  .Status,
              0);
    std::ifstream in(picture, std::ios::binary);
    const std::string svg((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_TRUE(TSvg(svg).Parsed);
    std::istringstream description(testsupport::RunCommand("'" PCBHOST "' describe '" + demo + "' 2>&1").Output);
    size_t designators = 0;
    for (std::string line; std::getline(description, line);) {
        // '  "R1" "10k" pattern ...': a component of the board.
        if (line.rfind("  \"", 0) != 0 || line.find(" pattern ") == std::string::npos) continue;
        const std::string designator = line.substr(3, line.find('"', 3) - 3);
        ++designators;
        EXPECT_NE(svg.find(">" + designator + "</text>"), std::string::npos) << designator;
    }
    EXPECT_GE(designators, 5u);
    fs::remove_all(dir);
}
#endif

}  // namespace
