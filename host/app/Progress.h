// The host's progress display: a bar on standard error when that is a
// terminal, and on request one line per display (caption, steps, total).
#pragma once

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <string>

namespace hostapp {

class TProgressDisplay {
public:
    // `bar`: the terminal the bar is drawn on, or null for none; `trace`:
    // where each display's line goes when it closes, or null for nowhere.
    TProgressDisplay(std::FILE* bar, std::FILE* trace) : Bar(bar), TraceOut(trace) {}

    void Init(const char* caption, int32_t total);
    void Update();
    void Finish();

private:
    using TClock = std::chrono::steady_clock;
    // A pass may take more steps than it announced: the bar then counts
    // up to the steps taken, never past its total.
    int64_t ShownTotal() const { return Total > Done ? Total : Done; }
    int Percent() const;
    void Draw();

    std::FILE* Bar;
    std::FILE* TraceOut;
    std::string Caption;
    int64_t Total = 0, Done = 0;
    size_t DrawnLength = 0;
    int DrawnPercent = -1;
    TClock::time_point DrawnAt;
};

}  // namespace hostapp
