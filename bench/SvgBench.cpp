// How fast orvexcheck --svg draws a large board: a synthetic PCB design the
// size of the video reference board (189 components of 41 footprints, 2238
// pads, 7972 tracks, 808 vias) tiled 16 times, in the forms the exporter
// writes. DrawPicture draws the read tree; ReadAndDrawPicture adds reading the
// text. DrawTiledVideoBoard reads and draws the real board tiled 16 times.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "TileBoard.h"

#include "svg/Picture.h"

namespace {

// Mil writes a whole number of mil in the text form the exporter uses, so Mil(420) gives "420mil".
// Pt wraps two such numbers into a point, so Pt(100, 300) gives "(pt 100mil 300mil)".
std::string Mil(long value) { return std::to_string(value) + "mil"; }
std::string Pt(long x, long y) { return "(pt " + Mil(x) + " " + Mil(y) + ")"; }

// The whole board text is built in memory, and each line ends in CR LF. Only the tile count scales
// it: 16 tiles give 16 × 808 vias, 16 × 189 placed components and, on each of the two copper
// layers, 16 × 3986 track lines.
std::string SyntheticBoard(int tiles) {
    constexpr int Patterns = 41, PadsPerPattern = 12, Components = 189, Tracks = 7972, Vias = 808;
    // Tile t sits at column t % 4 and row t / 4, with tiles Tile mil apart, so 16 tiles form a 4
    // by 4 grid. Tile 5, for example, starts at 6000, 6000 mil.
    constexpr long Tile = 6000;  // mil, the reference board's size
    std::string t;
    auto line = [&t](const std::string& text) { t += text + "\r\n"; };
    line("ORVEX_ASCII \"C:\\boards\\video-tiled.pcb\"");
    line("(asciiHeader");
    line("  (fileUnits Mil)");
    line(")");
    // The pads, vias and attributes further down refer to these pad, via and text styles by the
    // same strings, so a name changed here must also change there.
    line("(library \"Library_1\"");
    line("  (padStyleDef \"EF60X30TOP1\"");
    line("    (holeDiam 0mil)");
    line("    (startRange 1)");
    line("    (endRange 2)");
    line("    (padShape (layerNumRef 1) (padShapeType Rect) (shapeWidth 60mil) (shapeHeight 30mil) )");
    line("    (padShape (layerNumRef 2) (padShapeType Ellipse) (shapeWidth 0.0) (shapeHeight 0.0) )");
    line("  )");
    line("  (padStyleDef \"P:EX60Y60D351\"");
    line("    (holeDiam 35mil)");
    line("    (startRange 1)");
    line("    (endRange 2)");
    line("    (padShape (layerNumRef 1) (padShapeType Oval) (shapeWidth 60mil) (shapeHeight 40mil) )");
    line("    (padShape (layerNumRef 2) (padShapeType Oval) (shapeWidth 60mil) (shapeHeight 40mil) )");
    line("  )");
    line("  (viaStyleDef \"V:EX28Y28D121\"");
    line("    (holeDiam 12mil)");
    line("    (viaShape (layerNumRef 1) (viaShapeType Ellipse) (shapeWidth 28mil) (shapeHeight 28mil) )");
    line("    (viaShape (layerNumRef 2) (viaShapeType Ellipse) (shapeWidth 28mil) (shapeHeight 28mil) )");
    line("  )");
    line("  (textStyleDef \"(Default)\"");
    line("    (font");
    line("      (fontHeight 80mil) ");
    line("      (strokeWidth 10mil) ");
    line("    )");
    line("  )");
    // Each pattern has 12 pads in two rows of six, 100 mil apart in x and 300 mil apart in y, so
    // pad 8 (i = 7) sits at 100, 300 mil. Odd patterns use the rectangular pad style and even ones
    // the style with a 35 mil hole.
    for (int p = 0; p < Patterns; ++p) {
        line("  (patternDefExtended \"PAT" + std::to_string(p) + "_1\"");
        line("    (patternGraphicsDef");
        line("      (multiLayer");
        for (int i = 0; i < PadsPerPattern; ++i)
            line("        (pad (padNum " + std::to_string(i + 1) + ") (padStyleRef \"" +
                 (p % 2 ? "EF60X30TOP1" : "P:EX60Y60D351") + "\") " + Pt(i % 6 * 100, i / 6 * 300) + " )");
        line("      )");
        line("      (layerContents (layerNumRef 6)");
        for (int i = 0; i < 8; ++i) line("        (line " + Pt(-50, i * 40) + " " + Pt(550, i * 40) + " (width 8mil) )");
        line("        (arc (pt 0mil 150mil) (radius 30mil) (startAngle 90.0) (sweepAngle 180.0) (width 8mil) )");
        line("        (attr \"RefDes\" \"\" (pt -50mil 350mil) (isVisible True) (textStyleRef \"(Default)\") )");
        line("      )");
        line("    )");
        line("  )");
    }
    line(")");
    line("(pcbDesign \"PcbDesign_1\"");
    // The pad shapes, via shapes and pattern graphics refer to these numbers: 1 and 2 for copper
    // and 6 for the top silk.
    const char* const layers[][2] = {{"1", "TOP"}, {"2", "Bottom"}, {"3", "Board"}, {"6", "Top Silk"}, {"7", "Bot Silk"}};
    for (const auto& layer : layers) {
        line(std::string("  (layerDef \"") + layer[1] + "\"");
        line(std::string("    (layerNum ") + layer[0] + ")");
        line("  )");
    }
    line("  (multiLayer");
    for (int tile = 0; tile < tiles; ++tile) {
        const long x0 = tile % 4 * Tile, y0 = tile / 4 * Tile;
        // Vias fill rows of 40 at a 140 mil pitch, with 280 mil between rows, starting 70 mil in
        // from the tile corner. Via 41 lands at x0 + 210, y0 + 350.
        for (int v = 0; v < Vias; ++v)
            line("    (via (viaStyleRef \"V:EX28Y28D121\") " + Pt(x0 + v % 40 * 140 + 70, y0 + v / 40 * 280 + 70) + " )");
        // Components sit in rows of 14 at a 420 mil pitch, starting 100 mil in from the tile
        // corner. The pattern used is c % 41, the rotation cycles through 0, 90, 180 and 270, and
        // every component with c % 3 == 0 is flipped. Designators keep counting across tiles, so
        // the first component of tile 1 is U189.
        for (int c = 0; c < Components; ++c) {
            const bool bottom = c % 3 == 0;
            line("    (pattern (patternRef \"PAT" + std::to_string(c % Patterns) + "_1\") (refDesRef \"U" +
                 std::to_string(tile * Components + c) + "\") " + Pt(x0 + c % 14 * 420 + 100, y0 + c / 14 * 420 + 100) +
                 " (rotation " + std::to_string(c % 4 * 90) + ".0)" + (bottom ? "(isFlipped True)" : "") +
                 "(patternGraphicsNameRef \"Primary\")");
            line("      (patternGraphicsRef");
            line("        (attr \"RefDes\" \"\" (pt 0mil 120mil) (isVisible True) (textStyleRef \"(Default)\") )");
            line("      )");
            line("    )");
        }
    }
    line("  )");
    // Each copper layer gets half of each tile's tracks: 3986 diagonal segments of 45 by 45 mil,
    // in rows of 97 spaced 60 mil apart in x and 70 mil apart in y, spread over 486 net names.
    for (const char* layer : {"1", "2"}) {
        line(std::string("  (layerContents (layerNumRef ") + layer + ")");
        for (int tile = 0; tile < tiles; ++tile) {
            const long x0 = tile % 4 * Tile, y0 = tile / 4 * Tile;
            for (int i = 0; i < Tracks / 2; ++i)
                line("    (line " + Pt(x0 + i % 97 * 60, y0 + i / 97 * 70) + " " + Pt(x0 + i % 97 * 60 + 45, y0 + i / 97 * 70 + 45) +
                     " (width 10mil) (netNameRef \"N" + std::to_string(i % 486) + "\") )");
        }
        line("  )");
    }
    line(")");
    return t;
}

// Parsing happens once, outside the loop, so only Draw is timed. The counters give the input size
// and the size of the last SVG, both in megabytes, over exactly three iterations.
void DrawPicture(benchmark::State& state) {
    const std::string text = SyntheticBoard(16);
    orvexreader::TDiagnostics diagnostics;
    const orvexreader::TDocument document = orvexreader::Parse(text, diagnostics);
    size_t bytes = 0;
    for (auto _ : state) {
        const orvexsvg::TPicture picture = orvexsvg::Draw(document, "video-tiled.pcb");
        bytes = picture.Svg.size();
        // DoNotOptimize keeps the drawn SVG from being discarded as unused. bytes holds only the
        // last iteration's size.
        benchmark::DoNotOptimize(picture.Svg.data());
    }
    state.counters["file_MB"] = static_cast<double>(text.size()) / 1e6;
    state.counters["svg_MB"] = static_cast<double>(bytes) / 1e6;
}
BENCHMARK(DrawPicture)->Unit(benchmark::kMillisecond)->Iterations(3);

// Parse and Draw both run inside the loop, each with fresh diagnostics, so the gap to DrawPicture
// is the cost of reading.
void ReadAndDrawPicture(benchmark::State& state) {
    const std::string text = SyntheticBoard(16);
    for (auto _ : state) {
        orvexreader::TDiagnostics diagnostics;
        const orvexreader::TDocument document = orvexreader::Parse(text, diagnostics);
        benchmark::DoNotOptimize(orvexsvg::Draw(document, "video-tiled.pcb").Svg.data());
    }
}
BENCHMARK(ReadAndDrawPicture)->Unit(benchmark::kMillisecond)->Iterations(3);

// The video reference board itself ($TILED_BOARD, else video.json beside the
// project) tiled 16 times and exported by pcbhost, once; then read and drawn.
void DrawTiledVideoBoard(benchmark::State& state) {
    namespace fs = std::filesystem;
    const char* given = std::getenv("TILED_BOARD");
    const fs::path board = given ? fs::path(given) : fs::path(ORVEX_SHARED_DIR) / "boards" / "video.json";
    // The directory name carries the process id, so two runs at the same time do not share files.
    const fs::path dir = fs::temp_directory_path() / ("svg_bench_" + std::to_string(::getpid()));
    std::string text, error;
    if (fs::exists(board)) {
        fs::create_directories(dir);
        // Exceptions thrown by tiling or by the filesystem calls are not caught in this function.
        bench::TileBoardFile(board.string(), 16, (dir / "tiled.json").string());
        // Each path is quoted in single quotes, and the host's output is discarded. A nonzero exit
        // status or a failed LoadFile leaves text empty.
        const std::string command = "'" PCBHOST "' export '" + (dir / "tiled.json").string() + "' '" +
                                    (dir / "tiled.pcb").string() + "' >/dev/null 2>&1";
        if (std::system(command.c_str()) != 0 || !orvexreader::LoadFile((dir / "tiled.pcb").string(), text, error))
            text.clear();
    }
    // The directory is removed whether or not the export worked; the text that was read stays in
    // memory.
    fs::remove_all(dir);
    // Without an export, the benchmark is reported as skipped with this message instead of timing
    // anything.
    if (text.empty()) {
        state.SkipWithError("no tiled export: the video board is absent or did not export");
        for (auto _ : state) {
        }
        return;
    }
    for (auto _ : state) {
        orvexreader::TDiagnostics diagnostics;
        const orvexreader::TDocument document = orvexreader::Parse(text, diagnostics);
        benchmark::DoNotOptimize(orvexsvg::Draw(document, "tiled.pcb").Svg.data());
    }
    // file_MB here is the size of the real tiled export, not of the synthetic board.
    state.counters["file_MB"] = static_cast<double>(text.size()) / 1e6;
}
BENCHMARK(DrawTiledVideoBoard)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
