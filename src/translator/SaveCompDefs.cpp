// The component definitions of the library section: one per pattern, its
// pins named after the pattern's pads.
#include "board/PcbApiBinding.h"
#include "common/Strings.h"
#include "report/LogReport.h"
#include "translator/OrvexObjects.h"
#include "translator/Save.h"
#include "translator/StyleNames.h"

namespace translator {

// Writes a header for one part with no IEEE or DeMorgan alternates and an empty source library and
// prefix. The pins argument is the number of distinct pin names written after it, which can be
// smaller than the number of pads.
void WriteCompHeader(common::TTextFile& file, size_t pins) {
    file.WriteLine("    (compHeader");
    file.WriteLine("      (sourceLibrary \"\")");
    file.WriteLine("      (numPins " + std::to_string(pins) + ")");
    file.WriteLine("      (numParts 1)");
    file.WriteLine("      (alts (ieeeAlt False) (deMorganAlt False))");
    file.WriteLine("      (refDesPrefix \"\")");
    file.WriteLine("    )");
}

// Writes one compDef for each of the library's patterns on a library board, and for each of the
// design's patterns otherwise. The writers' own results are dropped, so only the pending output
// error decides what is returned.
bool TOrvexExporter::WriteCompDefs() {
    const bool library = Board->IsLibrary();
    const size_t count = library ? LibraryPatterns.size() : Patterns.size();
    for (size_t index = 0; index < count; ++index) {
        pcb::PcbApi_Percent_Update();
        // Records which pattern is being written before its writer runs.
        CurrentPatternIndex = static_cast<int32_t>(index);
        if (library)
            WriteLibraryCompDef(index);
        else
            WriteDesignCompDef(index);
    }
    return NoOutputErrorPending();
}

bool TOrvexExporter::WriteDesignCompDef(size_t patternIndex) {
    const TPatternEntry& entry = Patterns[patternIndex];
    const TOrvexPatternDef& pattern = *entry.Pattern;
    const std::vector<const TOrvexPad*> pads = pattern.Pads();
    report::LogLine("Adding CompDef " + entry.Name);

    // Pads that kept equal names share one pin: the header counts the pins
    // written.
    std::vector<std::string> pins;
    // ScratchNames acts as a seen-set, so only the first pad of each name adds a pin. For example,
    // pads named A, B, A give the pins A and B, and the header says numPins 2.
    for (const TOrvexPad* pad : pads) {
        if (ScratchNames.Contains(pad->Name)) continue;
        ScratchNames.Add(pad->Name);
        pins.push_back(pad->Name);
    }
    // Emptied here so the next pattern's pads are not dropped as repeats of this pattern's names.
    ScratchNames.Clear();

    OutFile.WriteLine("  (compDef \"" + common::EscapeText(entry.CompDefRefName) + "\"");
    OutFile.WriteLine("    (originalName \"" + common::EscapeText(common::ShortName(pattern.BaseName, 30)) + "\")");
    WriteCompHeader(OutFile, pins.size());
    for (const std::string& pin : pins)
        OutFile.WriteLine("    (compPin \"" + common::EscapeText(pin) +
                          "\" (partNum 1) (symPinNum 1) (gateEq 0) (pinEq 0) )");
    // The pattern name is shortened to 30 characters and upper-cased after escaping.
    OutFile.WriteLine("    (attachedPattern (patternNum 1) (patternName \"" +
                      common::UpperCase(common::EscapeText(common::ShortPatternName(pattern.BaseName, 30))) + "\")");
    // numPads takes the pattern's PadCount, while the map below has one line per pad.
    OutFile.WriteLine("      (numPads " + std::to_string(pattern.PadCount) + ")");
    OutFile.WriteLine("      (padPinMap");
    // Every pad gets an entry, including pads whose names were merged into one pin, so several
    // padNum values can point to the same compPinRef.
    for (const TOrvexPad* pad : pads)
        OutFile.WriteLine("        (padNum " + std::to_string(pad->PadNumber) + ") (compPinRef \"" +
                          common::EscapeText(pad->Name) + "\")");
    OutFile.WriteLine("      )");
    OutFile.WriteLine("    )");
    OutFile.WriteLine("  )");
    return NoOutputErrorPending();
}

}  // namespace translator
