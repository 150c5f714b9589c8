// The text styles of the library section.
#include <algorithm>
#include <cmath>
#include <limits>
#include <string>

#include "board/PCBProcs.h"
#include "board/PcbApiBinding.h"
#include "common/Strings.h"
#include "report/LogReport.h"
#include "translator/Save.h"
#include "translator/StyleNames.h"

namespace translator {
namespace {

using namespace pcb;

// The TrueType style every file carries. Its numbers are fixed text, the
// same in both output units, and so is its spelling of family and face.
constexpr const char* DefaultTrueTypeStyle[] = {
    "  (textStyleDef \"(DefaultTTF)\"",
    "    (font",
    "      (fontType Stroke)",
    "      (fontFamily SanSerif)",
    "      (fontFace \"QUALITY\")",
    "      (fontHeight 100.0)",
    "      (strokeWidth 10.0)",
    "    )",
    "    (font",
    "      (fontType TrueType)",
    "      (fontFamily Modern)",
    "      (fontFace \"Arial\")",
    "      (fontHeight 125.0)",
    "      (strokeWidth 0.19843 mm)",
    "      (fontWeight 400)",
    "      (fontCharSet 0)",
    "      (fontOutPrecision 7)",
    "      (fontClipPrecision 32)",
    "      (fontQuality 1)",
    "      (fontPitchAndFamily 6)",
    "    )",
    "    (textStyleAllowTType True)",
    "    (textStyleDisplayTType True)",
    "  )",
};
// Each of its lines is filled up with spaces to this width.
constexpr size_t DefaultTrueTypeLineWidth = 34;

// Two texts share a style only when height, stroke width and font all match exactly. The name stem
// holds only the rounded height and width, so texts that differ in font, or by less than a mil,
// get numbered names of the same stem.
bool TextsMatch(const TPcbText& a, const TPcbText& b) {
    return a.Size() == b.Size() && a.Width() == b.Width() && a.FontId() == b.FontId();
}

// A search over the text styles of the text's stem: S, S1, S2, ...
TStyleSearch SearchTextStyle(const TOrvexExporter& exporter, const TPcbText& text) {
    // Candidates run stem, stem1, stem2, and so on: for the stem "T:H60W10" the second candidate
    // is "T:H60W101".
    const std::string stem = TextStyleBaseName(text);
    return SearchStyles(
        exporter.TextStyles, exporter.TextStyleIndex, [&](int n) { return n == 0 ? stem : stem + std::to_string(n); },
        [&](THandle representative) {
            // Each candidate's representative is read back from the host at every comparison, not
            // kept from an earlier read.
            TPcbText other(representative);
            other.ReadFromHost();
            return TextsMatch(text, other);
        });
}

}  // namespace

void TOrvexExporter::AnalyzeTexts() {
    ForEachObject(Board->Handle(), eTextObject, AllObjectsMethod, NoLayer, [&](THandle handle) {
        TPcbText text(handle);
        text.ReadFromHost();
        RegisterTextStyle(text);
    });
}

void TOrvexExporter::RegisterTextStyle(const TPcbText& text) {
    const TStyleSearch search = SearchTextStyle(*this, text);
    // On a miss, search.Name holds the first candidate the list lacks, so the new style gets a
    // name no earlier style holds. The text's own handle becomes the representative that later
    // texts are compared with.
    if (!search.Matched) AppendStyle(TextStyles, TextStyleIndex, search.Name, text.Handle());
}

std::string TOrvexExporter::FindTextStyle(THandle handle) const {
    TPcbText text(handle);
    text.ReadFromHost();
    return FindTextStyle(text);
}

std::string TOrvexExporter::FindTextStyle(const TPcbText& text) const {
    const TStyleSearch search = SearchTextStyle(*this, text);
    // A text that matches no registered style is written with "(Default)", for example one that
    // AnalyzeTexts never walked.
    return search.Matched ? search.Name : "(Default)";
}

bool TOrvexExporter::WriteTextStyles() {
    // "(Default)" is written from a fresh text object in the host's default state. That object is
    // destroyed once it has been read and written.
    const THandle scratch = PcbApi_CreateObject(eTextObject);
    PcbApi_QueryObjectSetState_Default(scratch);
    {
        TPcbText text(scratch);
        text.ReadFromHost();
        WriteTextStyleDef("(Default)", text);
    }
    if (scratch != 0) PcbApi_DestroyObject(scratch);

    // The output order is "(Default)", then the fixed TrueType style, then the registered styles
    // in the order they were registered.
    for (const char* line : DefaultTrueTypeStyle) {
        std::string padded = line;
        // Only short lines grow: a line of 34 characters or more is written as it is.
        padded.resize(std::max(padded.size(), DefaultTrueTypeLineWidth), ' ');
        OutFile.WriteLine(padded);
    }

    for (const TStyleEntry& style : TextStyles) {
        PcbApi_Percent_Update();
        TPcbText text(style.Handle);
        text.ReadFromHost();
        WriteTextStyleDef(style.Name, text);
    }
    return NoOutputErrorPending();
}

bool TOrvexExporter::WriteTextStyleDef(const std::string& name, const TPcbText& text) {
    report::LogLine("Adding TextStyle " + name);
    const bool imperial = Board->DisplayUnitImperial();
    // The style's height is that of the font's cell, of which the host's
    // character height is three quarters.
    const auto fontHeight = static_cast<int64_t>(std::nearbyint(text.Size() / 0.75));
    // The style name is escaped before it goes between the quotes.
    OutFile.WriteLine("  (textStyleDef \"" + common::EscapeText(name) + "\"");
    OutFile.WriteLine("    (font");
    OutFile.WriteLine("      (fontType Stroke)");
    OutFile.WriteLine("      (fontFamily " + std::string(FontFamilyName(text.FontId())) + ")");
    OutFile.WriteLine("      (fontFace \"Quality\")");
    OutFile.WriteLine("      (fontHeight " + pcb::FormatWideLength(fontHeight, imperial) + ") ");
    OutFile.WriteLine("      (strokeWidth " + FormatLength(text.Width(), imperial) + ") ");
    OutFile.WriteLine("    )");
    OutFile.WriteLine("    (textStyleAllowTType False)");
    OutFile.WriteLine("    (textStyleDisplayTType False)");
    OutFile.WriteLine("  )");
    return NoOutputErrorPending();
}

}  // namespace translator
