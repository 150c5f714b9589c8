// A picture of an output file: what a reader of the file gets, drawn as SVG
// from the reader's tree alone.
//
// Every placed pattern is drawn from its pattern definition at its point,
// turned and, when flipped, turned over; free pads and vias from their
// styles; the layers' lines, arcs, texts, polygons, copper pours, planes,
// rooms and dimension graphics. Each output layer is one SVG group named
// after its layer definition, so that a viewer can hide it. The picture keeps
// the file's frame (mil, y pointing up) by writing y negated. A legend beside
// the board, at most a quarter of the picture's width, shows the layers'
// colours, the file's name, its unit and the unit its coordinates are written
// in, and the counts. The picture may be limited to some of the layers.
// A file of a footprint library has no placements: its patterns are laid
// out side by side, each named.
//
// How the drawing reads what the file leaves open:
// - A flipped pattern is seen from below: it is turned by its rotation and
//   then turned over about the board's x axis (y -> -y), and its top and
//   bottom layers trade places (copper 1/2, mask 4/5, silk 6/7, paste 8/9,
//   assembly 10/11, the format's fixed numbers). With the exporter's
//   mirrored angle for bottom-side parts this puts every pad where the
//   design had it.
// - A pad style draws its shapes on the layers it names; its inner-layer
//   (Signal) shape on the signal layers that lie strictly between its start
//   and end layer in the order of the layer definitions (the stack order);
//   plane and non-signal shapes are not drawn. A rounded rectangle has
//   corners of a quarter of its smaller side, which the file does not hold.
// - A text is an SVG <text> holding its string, at its point, turned and
//   mirrored as the file says: glyphs 3/4 of the style's font height high
//   and 2/3 of that wide; a flipped text, free or an attribute, is placed
//   about its point as a flipped pattern is (mirrored left to right, then
//   turned clockwise).
//   Attributes are drawn when visible, the designator as the instance's name.
// - A copper pour or plane is its outline over a faint fill (pours are
//   exported unpoured); a room is its outline over hatching.
// - A reference that names no definition (pad, via or text style, pattern)
//   is drawn as a marker with a title saying what was missing; a record
//   without a readable point, or a length beyond a billion mil, is not drawn.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "reader/Reader.h"
#include "svg/Canvas.h"

namespace orvexsvg {

struct TOptions {
    // Draw only these layers, each a layer number or the name of a layer
    // (its layerDef's, or the format's standard name; case does not matter).
    // Empty: every layer.
    std::vector<std::string> Layers;
};

struct TPicture {
    std::string Svg;
    TCounts Counts;     // what was drawn
    std::string Error;  // why nothing was drawn: a layer of the options that the file does not have
};

// Draws the document; `fileName` names the file in the legend.
TPicture Draw(const orvexreader::TDocument& document, std::string_view fileName, const TOptions& options = {});

// Replaces the file at `path` by `text` in one step; false with a reason
// when it cannot, the old file then left as it was.
bool WriteFileAtomically(const std::string& path, const std::string& text, std::string& error);

}  // namespace orvexsvg
