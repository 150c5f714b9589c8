// How the export's time grows with the pours and dimensions of a board: N
// dimensions, each drawn by a text and eight tracks, and pours whose outlines
// hold 10 N arcs in all. The time per dimension should stay flat as N grows.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <sstream>
#include <string>

#include "ExportSupport.h"

namespace {

std::string Track(int x1, int y1, int x2, int y2) {
    std::ostringstream t;
    t << R"({"kind": "track", "x1": )" << x1 << R"(, "y1": )" << y1 << R"(, "x2": )" << x2 << R"(, "y2": )" << y2
      << "}";
    return t.str();
}

std::string Board(int dimensions) {
    std::ostringstream json;
    json << R"({ "objects": [)";
    // Pours of ten arcs each: a row of bumps along the bottom edge.
    for (int p = 0; p < dimensions; ++p) {
        const int x0 = 1000 + (p % 100) * 1200, y0 = 1000 + (p / 100) * 600;
        json << (p ? "," : "") << R"({ "kind": "polygon", "outline": [)";
        for (int a = 0; a < 10; ++a) {
            const int cx = x0 + 50 + a * 100;
            json << R"({ "x": )" << cx - 50 << R"(, "y": )" << y0 << R"(, "cx": )" << cx << R"(, "cy": )" << y0
                 << R"(, "radius": 50, "startAngle": 180, "endAngle": 360 },)";
        }
        json << "[" << x0 + 1000 << ", " << y0 + 400 << "], [" << x0 << ", " << y0 + 400 << "] ] }";
    }
    for (int d = 0; d < dimensions; ++d) {
        const int x = 1000 + (d % 100) * 1200, y = 100000 + (d / 100) * 600;
        json << R"(, { "kind": "dimension", "type": "linear", "references": [{ "x": )" << x << R"(, "y": )" << y
             << R"( }, { "x": )" << x + 1000 << R"(, "y": )" << y << R"( }], "drawing": [)"
             << R"({ "kind": "text", "text": "1000", "x": )" << x + 420 << R"(, "y": )" << y + 120 << " },"
             << Track(x, y + 100, x + 60, y + 120) << "," << Track(x, y + 100, x + 60, y + 80) << ","
             << Track(x + 1000, y + 100, x + 940, y + 120) << "," << Track(x + 1000, y + 100, x + 940, y + 80) << ","
             << Track(x, y + 100, x + 400, y + 100) << "," << Track(x + 600, y + 100, x + 1000, y + 100) << ","
             << Track(x, y + 10, x, y + 120) << "," << Track(x + 1000, y + 10, x + 1000, y + 120) << "] }";
    }
    json << "] }";
    return json.str();
}

void BM_ExportPoursAndDimensions(benchmark::State& state) {
    const bench::TOpenedBoard board =
        bench::OpenBoard(state, "design_objects_bench", Board(static_cast<int>(state.range(0))));
    if (board.Target.empty()) return;
    bench::ExportEachIteration(state, board.Target);
    state.SetComplexityN(state.range(0));
    state.counters["dimensions"] = static_cast<double>(state.range(0));
    state.counters["pourArcs"] = static_cast<double>(10 * state.range(0));
    std::filesystem::remove_all(board.Directory);
}

BENCHMARK(BM_ExportPoursAndDimensions)
    ->Arg(125)
    ->Arg(250)
    ->Arg(500)
    ->Arg(1000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity();

}  // namespace
