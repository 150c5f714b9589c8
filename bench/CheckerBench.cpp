// How fast orvexcheck reads and checks a file: a synthetic PCB design of the
// given size in megabytes, with patterns, component definitions, instances,
// nets and layer contents in the forms the exporter writes. The file is
// written once per size; each iteration reads it from disk and checks it.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "orvexcheck/Checker.h"

namespace {

namespace fs = std::filesystem;

// The fixed part is a header, two pad styles, 200 patterns of 16 pads and their 200 component
// definitions. After it come instances, nets and placements scaled by `bytes`, and then layer-1
// lines until the text reaches `bytes`.
std::string SyntheticDesign(size_t bytes) {
    std::string t;
    // The last filler line and the closing lines carry the size past `bytes`, so the extra
    // mebibyte of room keeps those appends from reallocating.
    t.reserve(bytes + (1 << 20));
    // Lines end in CRLF.
    auto line = [&t](const std::string& text) { t += text + "\r\n"; };
    const int patterns = 200, pads = 16;
    // There is one component per 20000 requested bytes, plus one so that the later `% components`
    // never divides by zero. For 10 MiB, 10485760 / 20000 = 524, so there are 525 components.
    const int components = static_cast<int>(bytes / 20000) + 1;
    line("ORVEX_ASCII \"C:\\boards\\synthetic.pcb\"");
    line("");
    line("(asciiHeader");
    line("  (asciiVersion 3 0)");
    line("  (fileUnits Mil)");
    line(")");
    line("");
    line("(library \"Library_1\"");
    // The second style is the one every pattern pad refers to.
    for (const char* style : {"(Default)", "P:EX60Y60D351"}) {
        line(std::string("  (padStyleDef \"") + style + "\"");
        line("    (holeDiam 35mil)");
        line("    (padShape (layerNumRef 1) (padShapeType Ellipse) (shapeWidth 60mil) (shapeHeight 60mil) )");
        line("  )");
    }
    line("  (viaStyleDef \"(Default)\"");
    line("    (viaShape (layerNumRef 1) (viaShapeType Ellipse) (shapeWidth 28mil) (shapeHeight 28mil) )");
    line("  )");
    line("  (textStyleDef \"(Default)\"");
    line("    (font");
    line("      (fontType Stroke)");
    line("    )");
    line("  )");
    // Patterns are named PAT0_1 to PAT199_1. Component definitions use the same names, and
    // instances cycle through them by `c % patterns`.
    for (int p = 0; p < patterns; ++p) {
        const std::string name = "PAT" + std::to_string(p) + "_1";
        line("  (patternDefExtended \"" + name + "\"");
        line("    (patternGraphicsDef");
        line("      (multiLayer");
        for (int i = 1; i <= pads; ++i)
            line("        (pad (padNum " + std::to_string(i) + ") (padStyleRef \"P:EX60Y60D351\") (pt " +
                 std::to_string(i * 100) + "mil 150mil) )");
        line("      )");
        line("      (layerContents (layerNumRef 6)");
        for (int i = 0; i < 20; ++i) line("        (line (pt -160mil 210mil) (pt 160.5mil 210mil) (width 10mil) )");
        line("        (attr \"RefDes\" \"\" (pt -160mil 220mil) (isVisible True) (textStyleRef \"(Default)\") )");
        line("      )");
        line("    )");
        line("  )");
    }
    for (int p = 0; p < patterns; ++p) {
        line("  (compDef \"PAT" + std::to_string(p) + "_1\"");
        line("    (compHeader");
        line("      (numPins " + std::to_string(pads) + ")");
        line("    )");
        for (int i = 1; i <= pads; ++i)
            line("    (compPin \"" + std::to_string(i) + "\" (partNum 1) (symPinNum 1) (gateEq 0) (pinEq 0) )");
        line("    (attachedPattern (patternNum 1) (patternName \"PAT" + std::to_string(p) + "\")");
        line("      (numPads " + std::to_string(pads) + ")");
        line("      (padPinMap");
        for (int i = 1; i <= pads; ++i)
            line("        (padNum " + std::to_string(i) + ") (compPinRef \"" + std::to_string(i) + "\")");
        line("      )");
        line("    )");
        line("  )");
    }
    line(")");
    line("(netlist \"Netlist_1\"");
    for (int c = 0; c < components; ++c) {
        line("  (compInst \"U" + std::to_string(c) + "\"");
        line("    (compRef \"PAT" + std::to_string(c % patterns) + "_1\")");
        line("  )");
    }
    for (int c = 0; c < components; ++c) {
        line("  (net \"N" + std::to_string(c) + "\"");
        // Net Nc has nodes on pins 1 to 4 of the next four components, wrapping around. With 525
        // components, N524 links U0, U1, U2 and U3. With a single component, all four nodes name
        // U0.
        for (int i = 1; i <= 4; ++i) line("    (node \"U" + std::to_string((c + i) % components) + "\" \"" + std::to_string(i) + "\")");
        line("  )");
    }
    line(")");
    line("(pcbDesign \"PcbDesign_1\"");
    for (int layer = 1; layer <= 21; ++layer) {
        line("  (layerDef \"L" + std::to_string(layer) + "\"");
        line("    (layerNum " + std::to_string(layer) + ")");
        line("  )");
    }
    line("  (multiLayer");
    // Each placed component also gets a via on its own net Nc.
    for (int c = 0; c < components; ++c) {
        line("    (pattern (patternRef \"PAT" + std::to_string(c % patterns) + "_1\") (refDesRef \"U" + std::to_string(c) +
             "\") (pt 1000mil 2000mil) (rotation 90.0)(isFlipped True)(patternGraphicsNameRef \"Primary\")");
        line("      (patternGraphicsRef");
        line("        (attr \"RefDes\" \"\" (pt 0mil 100mil) (isVisible True) (textStyleRef \"(Default)\") )");
        line("      )");
        line("    )");
        line("    (via (viaStyleRef \"(Default)\") (pt 100mil 100mil) (netNameRef \"N" + std::to_string(c) + "\") )");
    }
    line("  )");
    line("  (layerContents (layerNumRef 1)");
    // The size is tested before each line, so nothing is added if the fixed part already reaches
    // `bytes`. Otherwise the text ends at most one line past `bytes`, before the closing lines.
    // The x coordinate stays below 30000 mil, and the net cycles through every component's net.
    for (int i = 0; t.size() < bytes; ++i)
        line("    (line (pt " + std::to_string(i % 30000) + "mil 0mil) (pt 100.25mil 0mil) (width 10mil) (netNameRef \"N" +
             std::to_string(i % components) + "\") )");
    line("  )");
    line(")");
    return t;
}

void BM_CheckFile(benchmark::State& state) {
    // The argument is in mebibytes, so 10 becomes 10485760 bytes.
    const size_t bytes = static_cast<size_t>(state.range(0)) << 20;
    // The process id in the name keeps concurrent runs from writing the same file.
    const fs::path file = fs::temp_directory_path() / ("checker-bench-" + std::to_string(::getpid()) + ".pcb");
    {
        const std::string text = SyntheticDesign(bytes);
        std::ofstream(file, std::ios::binary) << text;
    }
    for (auto _ : state) {
        const orvexcheck::TResult result = orvexcheck::CheckFile(file.string());
        // An unreadable file or any check error ends the run. The first 2000 characters of the
        // report become the skip message.
        if (!result.Readable || result.Errors != 0) {
            state.SkipWithError(orvexcheck::Report(file.string(), result).substr(0, 2000).c_str());
            break;
        }
        benchmark::DoNotOptimize(result.Counts);
    }
    // Throughput uses the real file size, which is a little above the requested size, multiplied
    // by the iterations that ran.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(fs::file_size(file)));
    fs::remove(file);
}

}  // namespace

// This runs at 10 and 100 MiB.
BENCHMARK(BM_CheckFile)->Arg(10)->Arg(100)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
