// Loading KiCad's video demo board against loading the same board's
// description (../shared/boards/video.json), into the host's database, and
// the KiCad reader alone: build/kicad_bench.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>

#include "host/kicad/KicadReader.h"
#include "host/pcb/Loader.h"

namespace {

const std::string KicadBoard = "/usr/share/kicad/demos/video/video.kicad_pcb";
const std::string Description = ORVEX_SHARED_DIR "/boards/video.json";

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
    for (auto _ : state) {
        kicad::Reading reading = kicad::Read(KicadBoard);
        benchmark::DoNotOptimize(reading);
    }
}

BENCHMARK(LoadKicadBoard)->Unit(benchmark::kMillisecond);
BENCHMARK(LoadDescription)->Unit(benchmark::kMillisecond);
BENCHMARK(ReadKicadBoard)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
