// An exporter on a small board of the simulated host, for the writers of the
// design section's pours, planes, dimensions and rooms.
#pragma once

#include <string>
#include <vector>

#include "StyleFixture.h"
#include "board/Pcbclass.h"

namespace designtest {

class TDesignObjectTest : public stylestest::TStyleTest {
protected:
    // The first object of the kind on the board.
    pcbapi::THandle First(uint8_t kind) const {
        const std::vector<pcbapi::THandle> objects = Objects(kind);
        EXPECT_FALSE(objects.empty());
        return objects.empty() ? 0 : objects.front();
    }
    // The warning and error lines of the report.
    std::vector<std::string> Problems() {
        std::vector<std::string> problems;
        for (const std::string& line : EndLogLines())
            if (line.find("Warning:") != std::string::npos || line.find("Error:") != std::string::npos)
                problems.push_back(line);
        return problems;
    }
};

// The lines of an output text, without their line ends.
inline std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find("\r\n", start);
        if (end == std::string::npos) end = text.size();
        lines.push_back(text.substr(start, end - start));
        start = end + 2;
    }
    return lines;
}

inline std::string Warning(const std::string& message) { return "      Warning: " + message; }

}  // namespace designtest
