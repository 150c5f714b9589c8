// How the export's time grows with the board: boards of N components, each
// with a few pads, a silkscreen outline and a designator, plus N free tracks
// and vias. The time per component should stay flat as N grows.
#include <benchmark/benchmark.h>
#include <dlfcn.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>

#include "ExportSupport.h"
#include "host/pcb/HostPcbModule.h"

namespace {

namespace fs = std::filesystem;

std::string Board(int components, bool sameDesignator) {
    std::ostringstream json;
    json << R"({ "nets": ["GND", "VCC"], "components": [)";
    for (int i = 0; i < components; ++i) {
        const int x = 1000 + (i % 100) * 400, y = 1000 + (i / 100) * 400;
        const std::string designator = sameDesignator ? "R1" : "U" + std::to_string(i);
        json << (i ? "," : "") << R"({ "designator": ")" << designator << R"(", "pattern": "SO4", "x": )" << x
             << R"(, "y": )" << y << R"(, "primitives": [)";
        for (int p = 0; p < 4; ++p)
            json << (p ? "," : "") << R"({ "kind": "pad", "name": ")" << p + 1 << R"(", "x": )" << (p % 2) * 100
                 << R"(, "y": )" << (p / 2) * 100 << R"(, "shape": "rectangle", "size": [)" << 40 + p % 3 << R"(, 30], "net": "GND" })";
        json << R"(, { "kind": "track", "x1": -20, "y1": -20, "x2": 120, "y2": -20, "layer": "TopOverlay" } ] })";
    }
    json << R"(], "objects": [)";
    for (int i = 0; i < components; ++i)
        json << (i ? "," : "") << R"({ "kind": "track", "x1": )" << 1000 + i << R"(, "y1": 500, "x2": )" << 1100 + i
             << R"(, "y2": 600, "net": "VCC" }, { "kind": "via", "x": )" << 1000 + i << R"(, "y": 700 })";
    json << "] }";
    return json.str();
}

// The netlist's reference board times `scale`: per unit 300 nets (half of
// them with long names that shorten alike), 30 net classes of 10 nets, about
// 200 rules (board-wide ones, one per class, one per third net, clearances
// between neighbouring classes) and 75 components of 4 pads.
std::string NetlistBoard(int scale) {
    const int nets = 300 * scale, classes = 30 * scale, components = 75 * scale;
    const auto net = [](int i) {
        return i % 2 ? "unconnected-(U" + std::to_string(i / 100) + "-Pad" + std::to_string(i) + ")"
                     : "N" + std::to_string(i);
    };
    std::ostringstream json;
    json << R"({ "nets": [)";
    for (int i = 0; i < nets; ++i) json << (i ? "," : "") << '"' << net(i) << '"';
    json << R"(], "classes": [)";
    for (int k = 0; k < classes; ++k) {
        json << (k ? "," : "") << R"({ "name": "Class )" << k << R"(", "members": [)";
        for (int m = 0; m < 10; ++m) json << (m ? "," : "") << '"' << net(10 * k + m) << '"';
        json << "] }";
    }
    json << R"(], "rules": [ { "kind": "clearance" }, { "kind": "length" }, { "kind": "width" }, { "kind": "routingVia" })";
    for (int k = 0; k < classes; ++k) {
        const std::string scope = "InNetClass('Class " + std::to_string(k) + "')";
        json << R"(, { "kind": "width", "priority": 1, "preferred": 20, "scope1": ")" << scope << R"(" })"
             << R"(, { "kind": "routingVia", "priority": 1, "hole": 20, "diameter": 40, "scope1": ")" << scope << R"(" })";
        if (k + 1 < classes)
            json << R"(, { "kind": "clearance", "priority": 1, "gap": 12, "scope1": ")" << scope
                 << R"(", "scope2": "InNetClass('Class )" << k + 1 << R"j(')" })j";
    }
    for (int i = 0; i < nets; i += 3)
        json << R"(, { "kind": "length", "priority": 1, "max": 2000, "scope1": "InNet(')" << net(i) << R"j(')" })j";
    json << R"(], "components": [)";
    for (int c = 0; c < components; ++c) {
        json << (c ? "," : "") << R"({ "designator": "U)" << c << R"(", "pattern": "SO4", "x": )" << 1000 + (c % 100) * 400
             << R"(, "y": )" << 1000 + (c / 100) * 400 << R"(, "primitives": [)";
        for (int p = 0; p < 4; ++p)
            json << (p ? "," : "") << R"({ "kind": "pad", "name": ")" << p + 1 << R"(", "x": )" << (p % 2) * 100
                 << R"(, "y": )" << (p / 2) * 100 << R"(, "net": ")" << net((4 * c + p) % nets) << R"(" })";
        json << "] }";
    }
    json << "] }";
    return json.str();
}

void Export(benchmark::State& state, const std::string& description) {
    const bench::TOpenedBoard board = bench::OpenBoard(state, "export_bench", description);
    if (board.Target.empty()) return;
    bench::ExportEachIteration(state, board.Target);
    state.SetComplexityN(state.range(0));
    state.counters["components"] = static_cast<double>(state.range(0));
    fs::remove_all(board.Directory);
}
void BM_Export(benchmark::State& state) { Export(state, Board(static_cast<int>(state.range(0)), false)); }

// A reference board of 200 components with 2,000 pads: twenty footprints of
// ten pads, placed ten times each on both sides and in four rotations, two of
// them in two different contents; the board is tiled `copies` times.
std::string ReferenceBoard(int copies) {
    std::ostringstream json;
    json << R"({ "nets": ["GND", "VCC"], "components": [)";
    int n = 0;
    for (int copy = 0; copy < copies; ++copy)
        for (int i = 0; i < 200; ++i, ++n) {
            const int footprint = i % 20;
            const int x = 1000 + (n % 150) * 500, y = 1000 + (n / 150) * 500;
            json << (n ? "," : "") << R"({ "designator": "U)" << n << R"(", "pattern": "FP)" << footprint
                 << R"(", "x": )" << x << R"(, "y": )" << y << R"(, "rotation": )" << (i / 20 % 4) * 90
                 << R"(, "side": ")" << (i / 20 % 2 ? "bottom" : "top") << R"(", "primitives": [)";
            for (int p = 0; p < 10; ++p)
                json << (p ? "," : "") << R"({ "kind": "pad", "name": ")" << p + 1 << R"(", "x": )" << (p % 5) * 50
                     << R"(, "y": )" << (p / 5) * 150 << R"(, "shape": "rectangle", "size": [)" << 20 + footprint
                     << R"(, 40], "net": ")" << (p % 2 ? "GND" : "VCC") << R"(" })";
            const int variant = footprint < 2 ? i / 20 % 2 : 0;
            json << R"(, { "kind": "track", "x1": -30, "y1": -40, "x2": )" << 230 + variant * 10
                 << R"(, "y2": -40, "layer": "TopOverlay" }, { "kind": "arc", "x": 0, "y": 200, "radius": 10,
                 "layer": "TopOverlay" }, { "kind": "text", "text": "FP", "x": 100, "y": 60, "height": 30,
                 "width": 5 } ] })";
        }
    json << "] }";
    return json.str();
}

// Time spent between the opening and the closing of each progress display.
std::map<std::string, double>& PassSeconds() {
    static std::map<std::string, double> seconds;
    return seconds;
}
std::string g_Pass;
std::chrono::steady_clock::time_point g_PassStart;
void PCBAPI_CALL OnPassInit(const char* caption, int32_t) {
    const std::string text = caption;
    g_Pass = text.find("- Library") != std::string::npos   ? "library"
             : text.find("- NetList") != std::string::npos ? "netlist"
                                                           : text;
    g_PassStart = std::chrono::steady_clock::now();
}
void PCBAPI_CALL OnPassUpdate() {}
void PCBAPI_CALL OnPassFinish() {
    PassSeconds()[g_Pass] += std::chrono::duration<double>(std::chrono::steady_clock::now() - g_PassStart).count();
}

// Exports on every iteration with the time of each pass in PassSeconds().
void ExportTimingPasses(benchmark::State& state, const std::string& target) {
    void* module = ::dlopen(HOST_PCB_MODULE, RTLD_NOW | RTLD_NOLOAD);
    auto setSink = reinterpret_cast<HostPcb_SetProgressSink_t>(::dlsym(module, "HostPcb_SetProgressSink"));
    static const HostPcbProgressSink sink = {OnPassInit, OnPassUpdate, OnPassFinish};
    setSink(&sink);
    PassSeconds().clear();
    bench::ExportEachIteration(state, target);
    setSink(nullptr);
    ::dlclose(module);
}

void BM_ExportReferenceBoard(benchmark::State& state) {
    const bench::TOpenedBoard board =
        bench::OpenBoard(state, "export_bench", ReferenceBoard(static_cast<int>(state.range(0))));
    if (board.Target.empty()) return;
    ExportTimingPasses(state, board.Target);
    const auto perIteration = [&](const std::string& pass) {
        return benchmark::Counter(PassSeconds()[pass] * 1000 / static_cast<double>(state.iterations()));
    };
    state.counters["analyze_ms"] = perIteration("Analyzing Components");
    state.counters["library_ms"] = perIteration("library");
    state.counters["components"] = 200.0 * static_cast<double>(state.range(0));
    state.SetComplexityN(state.range(0));
    fs::remove_all(board.Directory);
}
// Every component named R1: the renaming pass makes them all unique.
void BM_ExportDuplicateDesignators(benchmark::State& state) {
    Export(state, Board(static_cast<int>(state.range(0)), true));
}
// Every component of one footprint name but each a little different, so that
// each is a pattern variant of its own (P_1, P_2, ...).
void BM_ExportPatternVariants(benchmark::State& state) {
    std::ostringstream json;
    json << R"({ "components": [)";
    for (int64_t i = 0; i < state.range(0); ++i)
        json << (i ? "," : "") << R"({ "designator": "U)" << i << R"(", "pattern": "P", "x": )" << 1000 + (i % 100) * 100
             << R"(, "y": )" << 1000 + (i / 100) * 100
             << R"(, "primitives": [{ "kind": "pad", "name": "1", "size": 60, "hole": 5 }, { "kind": "track", "x2": )"
             << 10 + i << R"(, "layer": "TopOverlay" }] })";
    json << "] }";
    Export(state, json.str());
}
// Nets, classes and rules: N times the netlist's reference board, with the
// time of the netlist section.
void BM_ExportNetlist(benchmark::State& state) {
    const bench::TOpenedBoard board =
        bench::OpenBoard(state, "export_bench", NetlistBoard(static_cast<int>(state.range(0))));
    if (board.Target.empty()) return;
    ExportTimingPasses(state, board.Target);
    state.counters["netlist_ms"] =
        benchmark::Counter(PassSeconds()["netlist"] * 1000 / static_cast<double>(state.iterations()));
    state.counters["reference_boards"] = static_cast<double>(state.range(0));
    state.SetComplexityN(state.range(0));
    fs::remove_all(board.Directory);
}

BENCHMARK(BM_Export)->RangeMultiplier(4)->Range(64, 4096)->Unit(benchmark::kMillisecond)->Complexity();
BENCHMARK(BM_ExportReferenceBoard)->RangeMultiplier(2)->Range(1, 64)->Unit(benchmark::kMillisecond)->Complexity();
BENCHMARK(BM_ExportDuplicateDesignators)->RangeMultiplier(4)->Range(64, 4096)->Unit(benchmark::kMillisecond)->Complexity();
BENCHMARK(BM_ExportPatternVariants)->RangeMultiplier(4)->Range(64, 4096)->Unit(benchmark::kMillisecond)->Complexity();
BENCHMARK(BM_ExportNetlist)->RangeMultiplier(4)->Range(1, 64)->Unit(benchmark::kMillisecond)->Complexity();

}  // namespace

BENCHMARK_MAIN();
