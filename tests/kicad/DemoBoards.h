// The demo boards of the installed KiCad data, in name order (none when the
// package is absent).
#pragma once

#include <algorithm>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

namespace kicadtest {

inline const std::filesystem::path Demos = "/usr/share/kicad/demos";

inline std::vector<std::string> DemoBoards() {
    std::vector<std::string> boards;
    std::error_code ec;
    for (const auto& dir : std::filesystem::directory_iterator(Demos, ec))
        for (const auto& f : std::filesystem::directory_iterator(dir.path(), ec))
            if (f.path().extension() == ".kicad_pcb") boards.push_back(f.path().string());
    std::sort(boards.begin(), boards.end());
    return boards;
}

}  // namespace kicadtest
