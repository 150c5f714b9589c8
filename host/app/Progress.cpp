#include "Progress.h"

#include <algorithm>
#include <cstdlib>

#if defined(_WIN32)
#include <io.h>
#include <windows.h>
#else
#include <sys/ioctl.h>
#include <unistd.h>
#endif

namespace hostapp {
namespace {

// The bar is drawn again when its percentage changes, and otherwise at most
// this often, so that a pass of a million steps costs the terminal a few
// hundred lines rather than a million.
constexpr std::chrono::milliseconds RedrawInterval(100);
constexpr int MaxBarWidth = 30;
constexpr int MaxCaptionWidth = 50;
constexpr int DefaultColumns = 80;
const std::string Ellipsis = "...";

int WindowColumns(std::FILE* stream) {
#if defined(_WIN32)
    CONSOLE_SCREEN_BUFFER_INFO info;
    const HANDLE handle = reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(stream)));
    if (handle == INVALID_HANDLE_VALUE || !GetConsoleScreenBufferInfo(handle, &info)) return 0;
    return info.srWindow.Right - info.srWindow.Left + 1;
#else
    winsize size{};
    if (::ioctl(::fileno(stream), TIOCGWINSZ, &size) != 0) return 0;
    return size.ws_col;
#endif
}

// The file name in a caption ("Saving /dir/out.pcb (Orvex ASCII) - NetList"):
// the words from the one holding the first path delimiter to the one
// holding the last. Empty (npos, npos) when there is none.
std::pair<size_t, size_t> FileNameSpan(const std::string& caption) {
    const size_t first = caption.find_first_of("/\\");
    if (first == std::string::npos) return {std::string::npos, std::string::npos};
    const size_t last = caption.find_last_of("/\\");
    const size_t space = caption.rfind(' ', first);
    const size_t begin = space == std::string::npos ? 0 : space + 1;
    const size_t end = std::min(caption.find(' ', last), caption.size());
    return {begin, end};
}

// The caption in at most `width` characters.
std::string FitCaption(std::string caption, size_t width) {
    if (caption.size() <= width) return caption;
    const auto [begin, end] = FileNameSpan(caption);
    if (begin != std::string::npos) {
        const size_t excess = caption.size() - width;
        const size_t name = end - begin;
        const size_t keep = name > excess + Ellipsis.size() ? name - excess - Ellipsis.size() : 0;
        if (keep < name) caption.replace(begin, name - keep, Ellipsis);
    }
    if (caption.size() > width) caption.resize(width);
    return caption;
}

}  // namespace

int TerminalColumns(std::FILE* stream) {
    if (const int columns = WindowColumns(stream); columns > 0) return columns;
    if (const char* text = std::getenv("COLUMNS")) {
        char* end = nullptr;
        const long columns = std::strtol(text, &end, 10);
        if (end != text && *end == '\0' && columns > 0 && columns <= 100000) return static_cast<int>(columns);
    }
    return DefaultColumns;
}

std::string BarLine(const std::string& caption, int64_t done, int64_t total, int columns) {
    const int room = std::max(columns - 1, 0);
    const std::string counts = std::to_string(done) + "/" + std::to_string(total);
    // Caption, a space, the bar in brackets, a space and the counts; the
    // counts take the room of the total's twice, so that the bar stays put.
    const int fixed = 4 + static_cast<int>(2 * std::to_string(total).size() + 1);
    const int barWidth = std::clamp((room - fixed) / 3, 0, MaxBarWidth);
    const int captionWidth = std::clamp(room - fixed - barWidth, 0, MaxCaptionWidth);
    std::string line = FitCaption(caption, static_cast<size_t>(captionWidth));
    line.resize(static_cast<size_t>(captionWidth), ' ');
    const int filled = total > 0 ? static_cast<int>(std::min(done, total) * barWidth / total) : barWidth;
    line += " [" + std::string(static_cast<size_t>(filled), '#') + std::string(static_cast<size_t>(barWidth - filled), ' ') +
            "] " + counts;
    if (line.size() > static_cast<size_t>(room)) line.resize(static_cast<size_t>(room));
    return line;
}

int TProgressDisplay::Percent() const {
    const int64_t total = ShownTotal();
    return total > 0 ? static_cast<int>(Done * 100 / total) : 100;
}

void TProgressDisplay::Draw() {
    const std::string line = BarLine(Caption, Done, ShownTotal(), Columns);
    std::fprintf(Bar, "\r%s", line.c_str());
    std::fflush(Bar);
    DrawnLength = line.size();
    DrawnPercent = Percent();
    DrawnAt = TClock::now();
}

void TProgressDisplay::Init(const char* caption, int32_t total) {
    Caption = caption ? caption : "";
    Total = total;
    Done = 0;
    if (Bar) {
        Columns = TerminalColumns(Bar);
        Draw();
    }
}

void TProgressDisplay::Update() {
    ++Done;
    if (Bar && (Percent() != DrawnPercent || TClock::now() - DrawnAt >= RedrawInterval)) Draw();
}

void TProgressDisplay::Finish() {
    if (Bar) {
        std::fprintf(Bar, "\r%s\r", std::string(DrawnLength, ' ').c_str());
        std::fflush(Bar);
    }
    // The trace tells what the plug-in announced and did, untouched.
    if (TraceOut)
        std::fprintf(TraceOut, "Progress \"%s\" %lld of %lld\n", Caption.c_str(), static_cast<long long>(Done),
                     static_cast<long long>(Total));
    if (OnFinish) OnFinish(Caption);
}

}  // namespace hostapp
