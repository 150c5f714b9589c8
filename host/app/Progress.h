// The host's progress display: a bar on standard error when that is a
// terminal, and on request one line per display (caption, steps, total).
#pragma once

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <functional>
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

    // Called with each display's caption when it closes, after the bar is gone.
    std::function<void(const std::string& caption)> OnFinish;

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
    int Columns = 80;
    size_t DrawnLength = 0;
    int DrawnPercent = -1;
    TClock::time_point DrawnAt;
};

// The columns of the terminal at `stream`: its window size, else $COLUMNS,
// else 80.
int TerminalColumns(std::FILE* stream);

// The bar's line for a terminal of `columns` columns: never more than
// columns - 1 characters, so that the terminal does not wrap it. What does
// not fit is taken from the caption: first from the front of the file name
// in it (its directories, then its stem), then from its end.
std::string BarLine(const std::string& caption, int64_t done, int64_t total, int columns);

}  // namespace hostapp
