// The line pcbhost prints after an export: what was written and what it
// cost. It reads the report's errors and warnings and the objects it names as
// left out for negative coordinates, and compares the host's components
// before and after the call for the designators the export renamed and the
// distance a shift into the positive quadrant moved the board.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "pcb/HostPcbModule.h"

namespace hostapp {

// What the report says, counted.
struct TReportCounts {
    size_t Errors = 0, Warnings = 0;
    size_t NegativeSkipped = 0;  // objects left out for negative coordinates
};
TReportCounts CountReport(const std::string& reportText);

// Where the host holds a component (or, on a board without any, an object).
struct TPlace {
    pcbapi::THandle Handle = 0;
    std::string Name;
    double X = 0, Y = 0;
};

class TExportSummary {
public:
    // Takes the board's components as they are before the call.
    TExportSummary(HostPcb_ListObjects_t list, pcbapi::THandle board);

    // A progress display closed: after the first shift pass the board lies
    // where the export moved it, and the distance is taken then.
    void PassFinished(const std::string& caption);

    // "wrote TARGET and REPORT: ..." (`report` empty when it is not kept);
    // `reportText` is the report's content, `imperial` the board's display unit.
    // `negativeAnswer` is the negative-coordinates dialog's answer, empty
    // when it was not asked.
    std::string Line(const std::string& target, const std::string& report, const std::string& reportText,
                     bool imperial, const std::string& negativeAnswer) const;

private:
    std::vector<TPlace> Take() const;

    HostPcb_ListObjects_t List;
    pcbapi::THandle Board;
    std::vector<TPlace> Before;  // components, else the first object, by handle
    bool Shifted = false;
    double ShiftX = 0, ShiftY = 0;  // host units
};

// A path as the user would write it from the current directory: relative
// when it lies below it, else as given.
std::string ShownPath(const std::string& path);

}  // namespace hostapp
