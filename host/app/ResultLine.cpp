/*
 * Reads the report text and the host's object list to build the line printed after an export.
 * Lines are counted by fixed prefixes and suffixes. Snapshots of components, sorted by handle, are
 * compared by handle. The constructor takes the "before" snapshot, so the summary has to exist
 * before the export runs. PassFinished, called as each progress display closes, records the shift
 * once, and Line compares a fresh snapshot against "before" for renamed designators.
 */
#include "ResultLine.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <sstream>

namespace hostapp {
namespace {

constexpr const char* ShiftCaption = "Shifting Primitives";
constexpr const char* WarningPrefix = "      Warning: ";
constexpr const char* ErrorPrefix = "      Error:   ";
constexpr const char* SkippedEnd = " has negative coordinates and has not been exported";
constexpr const char* MoreSkippedEnd = " more primitives with negative coordinates have not been exported";
constexpr uint8_t ComponentKind = 9;
// Length divides host units by this for mils and also multiplies by 0.0254 for millimetres. For
// example, 254000 units print as "25.4mil" or "0.64516mm".
constexpr double UnitsPerMil = 10000.0;

bool EndsWith(const std::string& text, const std::string& end) {
    return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

std::string Counted(size_t n, const char* one, const char* many) {
    // Singular only for exactly one, so zero reads "0 errors".
    return std::to_string(n) + " " + (n == 1 ? one : many);
}

// A length in the board's display unit, as describe writes it.
std::string Length(double units, bool imperial) {
    char buffer[64];
    if (imperial)
        std::snprintf(buffer, sizeof buffer, "%.4f", units / UnitsPerMil);
    else
        std::snprintf(buffer, sizeof buffer, "%.5f", units / UnitsPerMil * 0.0254);
    std::string text = buffer;
    while (text.back() == '0') text.pop_back();
    if (text.back() == '.') text.pop_back();
    if (text == "-0") text = "0";
    return text + (imperial ? "mil" : "mm");
}

// The listing's callback: the host calls it with its own calling convention,
// which a lambda cannot carry.
struct TListing {
    std::vector<TPlace> Components;
    TPlace First;
};

void PCBAPI_CALL CollectPlace(const HostPcbObjectInfo* info, void* context) {
    auto& l = *static_cast<TListing*>(context);
    const TPlace place{info->Handle, info->Name ? info->Name : "", info->X1, info->Y1};
    // Every object of this kind is collected. Of the other objects, only the first reported is
    // kept, and a zero handle in First means none has been kept yet.
    if (info->Kind == ComponentKind)
        l.Components.push_back(place);
    else if (l.First.Handle == 0)
        l.First = place;
}

}  // namespace

TReportCounts CountReport(const std::string& reportText) {
    TReportCounts counts;
    std::istringstream lines(reportText);
    for (std::string line; std::getline(lines, line);) {
        // Removing a trailing CR lets CRLF reports match the suffixes.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.rfind(ErrorPrefix, 0) == 0) ++counts.Errors;
        if (line.rfind(WarningPrefix, 0) != 0) continue;
        ++counts.Warnings;
        // A warning adds one skipped object when it names a single object. For the summary ending,
        // the number right after the prefix is added: "12 more primitives..." adds 12, and text
        // that is not a number adds 0.
        if (EndsWith(line, SkippedEnd)) {
            ++counts.NegativeSkipped;
        } else if (EndsWith(line, MoreSkippedEnd)) {
            const std::string number = line.substr(std::char_traits<char>::length(WarningPrefix));
            counts.NegativeSkipped += std::strtoull(number.c_str(), nullptr, 10);
        }
    }
    return counts;
}

TExportSummary::TExportSummary(HostPcb_ListObjects_t list, pcbapi::THandle board) : List(list), Board(board) {
    Before = Take();
}

std::vector<TPlace> TExportSummary::Take() const {
    // Without a list function every snapshot is empty, so no renames or shift are ever reported.
    if (!List) return {};
    TListing listing;
    List(Board, CollectPlace, &listing);
    // A board with no components falls back to its first other object, so a shift can still be
    // measured.
    if (listing.Components.empty() && listing.First.Handle != 0) listing.Components.push_back(listing.First);
    // Sorted by handle so that the lower_bound lookups in PassFinished and Line work.
    std::sort(listing.Components.begin(), listing.Components.end(),
              [](const TPlace& a, const TPlace& b) { return a.Handle < b.Handle; });
    return std::move(listing.Components);
}

void TExportSummary::PassFinished(const std::string& caption) {
    // Only the first display with exactly this caption counts; later shift passes are ignored.
    if (Shifted || caption != ShiftCaption) return;
    Shifted = true;
    const std::vector<TPlace> now = Take();
    // The offset comes from the first object, in handle order, that appears in both snapshots and
    // whose position changed. For example, X going from -500000 to 0 gives ShiftX 500000.
    for (const TPlace& place : now) {
        const auto before = std::lower_bound(Before.begin(), Before.end(), place.Handle,
                                             [](const TPlace& p, pcbapi::THandle h) { return p.Handle < h; });
        if (before == Before.end() || before->Handle != place.Handle) continue;
        if (place.X == before->X && place.Y == before->Y) continue;
        ShiftX = place.X - before->X;
        ShiftY = place.Y - before->Y;
        return;
    }
}

std::string TExportSummary::Line(const std::string& target, const std::string& report, const std::string& reportText,
                                 bool imperial, const std::string& negativeAnswer) const {
    const TReportCounts counts = CountReport(reportText);
    std::vector<std::string> parts;
    if (counts.Errors > 0) parts.push_back(Counted(counts.Errors, "error", "errors"));
    parts.push_back(counts.Warnings > 0 ? Counted(counts.Warnings, "warning", "warnings") : "no warnings");
    size_t renamed = 0;
    // A fresh snapshot taken after the export; objects present in only one snapshot are not
    // counted as renamed.
    for (const TPlace& place : Take()) {
        const auto before = std::lower_bound(Before.begin(), Before.end(), place.Handle,
                                             [](const TPlace& p, pcbapi::THandle h) { return p.Handle < h; });
        if (before != Before.end() && before->Handle == place.Handle && before->Name != place.Name) ++renamed;
    }
    if (renamed > 0) parts.push_back(Counted(renamed, "designator renamed", "designators renamed"));
    if (counts.NegativeSkipped > 0)
        parts.push_back(Counted(counts.NegativeSkipped, "object", "objects") +
                        " left out for negative coordinates (--negative-coords shift keeps them; --audit lists them)");
    if (ShiftX != 0 || ShiftY != 0)
        parts.push_back("the board moved " + Length(ShiftX, imperial) + " right and " + Length(ShiftY, imperial) +
                        " up for the export, and back");
    if (negativeAnswer == "leave")
        parts.push_back("objects below zero written where they are (the target cannot load the file; "
                        "--negative-coords skip or shift)");
    std::string line = "wrote " + target + (report.empty() ? "" : " and " + report) + ":";
    // The first part follows the colon, and the rest are joined with commas, as in "wrote a.pcb
    // and a.Rep: 2 warnings, 1 designator renamed".
    for (size_t i = 0; i < parts.size(); ++i) line += (i == 0 ? " " : ", ") + parts[i];
    return line;
}

std::string ShownPath(const std::string& path) {
    std::error_code failed;
    // If the current directory cannot be read, the path is returned as given.
    const std::filesystem::path current = std::filesystem::current_path(failed);
    if (failed) return path;
    const std::filesystem::path relative = std::filesystem::path(path).lexically_relative(current);
    // An empty result (paths that cannot be related) or a leading ".." (outside the current
    // directory) keeps the path as given. For example, /work/out/b.pcb seen from /work becomes
    // "out/b.pcb", with forward slashes.
    if (relative.empty() || *relative.begin() == "..") return path;
    return relative.generic_string();
}

}  // namespace hostapp
