// Loading KiCad's video demo board against loading the same board's
// description (../shared/boards/video.json), into the host's database, and
// the KiCad reader alone: build/kicad_bench.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>

#include "host/kicad/KicadReader.h"
#include "host/pcb/Loader.h"

namespace {

// Both benchmarks that use this path skip when the file is absent.
const std::string KicadBoard = "/usr/share/kicad/demos/video/video.kicad_pcb";
const std::string Description = ORVEX_SHARED_DIR "/boards/video.json";

// Each iteration loads into a new database, so no load starts from the objects of an earlier one.
void Load(benchmark::State& state, const std::string& path) {
    if (!std::filesystem::exists(path)) {
        state.SkipWithError((path + " is not at hand").c_str());
        return;
    }
    for (auto _ : state) {
        hostpcb::Database db;
        std::string error;
        hostpcb::Document* doc = hostpcb::LoadDocument(db, path, error);
        if (!doc) state.SkipWithError(error.c_str());
        benchmark::DoNotOptimize(doc);
    }
}

void LoadKicadBoard(benchmark::State& state) { Load(state, KicadBoard); }
void LoadDescription(benchmark::State& state) { Load(state, Description); }

void ReadKicadBoard(benchmark::State& state) {
    if (!std::filesystem::exists(KicadBoard)) {
        state.SkipWithError("kicad-demos is not installed");
        return;
    }
    // Every value made as the loader asks for them, one at a time.
    for (auto _ : state) {
        const std::unique_ptr<kicad::Description> description = kicad::Read(KicadBoard);
        hostpcb::JsonTree tree;
        size_t members = 0;
        // Keys that are not arrays are built whole into `tree`. Array keys are walked element by
        // element, and their member counts are summed so the work stays observable.
        for (const auto& [key, type] : description->Keys()) {
            if (type != hostpcb::json::value_t::array) description->Value(key, tree);
            else description->Elements(key, [&](const hostpcb::JsonValue& v, size_t) { members += v.size(); });
        }
        benchmark::DoNotOptimize(members);
    }
}

// Loading the KiCad file, loading its description and reading KiCad alone are each reported in
// milliseconds.
BENCHMARK(LoadKicadBoard)->Unit(benchmark::kMillisecond);
BENCHMARK(LoadDescription)->Unit(benchmark::kMillisecond);
BENCHMARK(ReadKicadBoard)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
