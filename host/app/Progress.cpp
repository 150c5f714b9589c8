#include "Progress.h"

namespace hostapp {
namespace {

// The bar is drawn again when its percentage changes, and otherwise at most
// this often, so that a pass of a million steps costs the terminal a few
// hundred lines rather than a million.
constexpr std::chrono::milliseconds RedrawInterval(100);
constexpr int BarWidth = 30;

}  // namespace

int TProgressDisplay::Percent() const {
    const int64_t total = ShownTotal();
    return total > 0 ? static_cast<int>(Done * 100 / total) : 100;
}

void TProgressDisplay::Draw() {
    const int64_t total = ShownTotal();
    const int filled = total > 0 ? static_cast<int>(Done * BarWidth / total) : BarWidth;
    const int length =
        std::fprintf(Bar, "\r%-50.50s [%s%s] %lld/%lld", Caption.c_str(), std::string(filled, '#').c_str(),
                     std::string(BarWidth - filled, ' ').c_str(), static_cast<long long>(Done),
                     static_cast<long long>(total));
    std::fflush(Bar);
    DrawnLength = length > 0 ? static_cast<size_t>(length) : 0;
    DrawnPercent = Percent();
    DrawnAt = TClock::now();
}

void TProgressDisplay::Init(const char* caption, int32_t total) {
    Caption = caption ? caption : "";
    Total = total;
    Done = 0;
    if (Bar) Draw();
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
}

}  // namespace hostapp
