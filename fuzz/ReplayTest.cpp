// Replays every fuzz corpus file, example and reproducer through the fuzz
// targets' harness functions, under the test suite's own sanitizers: one test
// per input, so that a fault once found stays fixed and a new one names its
// input.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "Harness.h"

namespace {

namespace fs = std::filesystem;

std::vector<uint8_t> ReadBytes(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The files of a directory in name order; none when it is absent.
std::vector<fs::path> FilesOf(const fs::path& dir, const std::string& extension = "") {
    std::vector<fs::path> files;
    if (!fs::is_directory(dir)) return files;
    for (const auto& entry : fs::directory_iterator(dir))
        if (entry.is_regular_file() && (extension.empty() || entry.path().extension() == extension))
            files.push_back(entry.path());
    std::sort(files.begin(), files.end());
    return files;
}

std::vector<fs::path> BoardInputs() {
    std::vector<fs::path> files = FilesOf(FUZZ_CORPUS_DIR "/board");
    for (const fs::path& file : FilesOf(EXAMPLES_DIR, ".json")) files.push_back(file);
    for (const fs::path& file : FilesOf(REPRO_DIR, ".json")) files.push_back(file);
    return files;
}

// A test name from the input's folder and name.
std::string NameOf(const testing::TestParamInfo<fs::path>& info) {
    std::string name = info.param.parent_path().filename().string() + "_" + info.param.stem().string();
    for (char& c : name)
        if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
    return name;
}

class BoardInput : public testing::TestWithParam<fs::path> {};
class ParameterInput : public testing::TestWithParam<fs::path> {};

TEST_P(BoardInput, Loads) {
    const std::vector<uint8_t> bytes = ReadBytes(GetParam());
    fuzzharness::LoadDescription(bytes.data(), bytes.size());
}

// With each answer to the negative-coordinates dialog.
TEST_P(BoardInput, Exports) {
    using fuzzharness::TNegativeCoords;
    const std::vector<uint8_t> bytes = ReadBytes(GetParam());
    for (const TNegativeCoords answer : {TNegativeCoords::LeaveAsIs, TNegativeCoords::Skip, TNegativeCoords::Shift}) {
        SCOPED_TRACE("answer " + std::to_string(static_cast<int>(answer)));
        fuzzharness::ExportDescription(bytes.data(), bytes.size(), answer);
    }
}

TEST_P(ParameterInput, Parses) {
    const std::vector<uint8_t> bytes = ReadBytes(GetParam());
    fuzzharness::ParseParameters(bytes.data(), bytes.size());
}

class KicadInput : public testing::TestWithParam<fs::path> {};

TEST_P(KicadInput, Loads) {
    const std::vector<uint8_t> bytes = ReadBytes(GetParam());
    fuzzharness::LoadKicad(bytes.data(), bytes.size());
}

INSTANTIATE_TEST_SUITE_P(FuzzReplay, BoardInput, testing::ValuesIn(BoardInputs()), NameOf);
INSTANTIATE_TEST_SUITE_P(FuzzReplay, KicadInput, testing::ValuesIn(FilesOf(FUZZ_CORPUS_DIR "/kicad")), NameOf);
INSTANTIATE_TEST_SUITE_P(FuzzReplay, ParameterInput, testing::ValuesIn(FilesOf(FUZZ_CORPUS_DIR "/parameters")),
                         NameOf);

}  // namespace
