#include "translator/Save.h"

#include <cstdio>
#include <utility>

#include "board/PcbApiBinding.h"
#include "common/Strings.h"
#include "platform/Platform.h"
#include "report/LogReport.h"
#include "report/NegativeCoords.h"
#include "shell/ExportRun.h"
#include "shell/FileHelpers.h"
#include "translator/OrvexObjects.h"

namespace translator {

// The copyright record is the program maker's own fixed text.
static const char* const CopyrightText = "Copyright (c) 2026 The Orvex exporter developers";

void PercentInit(const std::string& caption, int32_t total) {
    pcbapi::TName255 text;
    text.Assign(common::ShortStr(caption));
    pcb::PcbApi_Percent_Init(&text, total);
}

TOrvexExporter::TOrvexExporter() : Board(std::make_unique<pcb::TPcbBoard>(shell::ExportBoardHandle())) {
    Board->ReadWrite(1);
}

TOrvexExporter::~TOrvexExporter() = default;

// Kinds that components own as primitives; their count includes what the
// components hold.
static bool CountsComponentPrimitives(uint8_t kind) {
    switch (kind) {
        case 0: case 1: case 2: case 3: case 4: case 5: case 6: case 11: case 12: case 21:
            return true;
        default:
            return false;
    }
}

const TBoardCensus& TOrvexExporter::Census() {
    if (BoardCensus) return *BoardCensus;
    TBoardCensus& census = BoardCensus.emplace();
    pcb::ForEachObject(Board->Handle(), 0, pcb::FreeObjectsMethod, 0, [&](pcbapi::THandle object) {
        const uint8_t kind = pcb::ObjectKindOf(object);
        ++census.Free[kind];
        if (kind == pcb::ePadObject || kind == pcb::eViaObject)
            census.FreePadsAndVias.push_back({census.FreeObjectCount, object, kind});
        ++census.FreeObjectCount;
    });
    pcb::ForEachObject(Board->Handle(), pcb::eComponentObject, pcb::AllObjectsMethod, 0, [&](pcbapi::THandle component) {
        pcb::ForEachObject(component, 0, pcb::AllObjectsMethod, 0,
                           [&](pcbapi::THandle object) { ++census.InComponents[pcb::ObjectKindOf(object)]; });
    });
    return census;
}

int32_t TOrvexExporter::CountObjects(uint8_t kind) {
    const TBoardCensus& census = Census();
    const auto total = [kind](const std::array<int32_t, 128>& counts) {
        if (kind != 0) return kind < counts.size() ? counts[kind] : 0;
        int32_t sum = 0;
        for (const int32_t count : counts) sum += count;
        return sum;
    };
    const int32_t free = total(census.Free);
    return CountsComponentPrimitives(kind) ? free + total(census.InComponents) : free;
}

namespace {

// Removes the run's temporary output and log unless they were put in place,
// also when a pass raises an error: the old target and report stay as they
// were.
class TTemporaryFiles {
public:
    TTemporaryFiles(common::TTextFile& outFile, std::string outName) : OutFile(outFile), OutName(std::move(outName)) {}
    TTemporaryFiles(const TTemporaryFiles&) = delete;
    TTemporaryFiles& operator=(const TTemporaryFiles&) = delete;
    ~TTemporaryFiles() { Remove(); }
    void Remove() {
        if (Done) return;
        Done = true;
        OutFile.Close();
        if (!OutName.empty() && platform::FileExists(OutName)) platform::DeleteFile(OutName);
        report::DiscardLog();
    }
    const std::string& OutFileName() const { return OutName; }
    // From here on they are the file helpers' to move or remove.
    void HandOver() { Done = true; }

private:
    common::TTextFile& OutFile;
    std::string OutName;
    bool Done = false;
};

// Puts the new report in place of the old one, keeping a copy of the old
// one beside it; `oldReport` receives the copy's name (empty when there was
// no old report). False, with everything as it was, when either fails.
bool PlaceReportKeepingOld(std::string& oldReport) {
    const std::string& reportName = report::ReportFileName();
    oldReport.clear();
    if (platform::FileExists(reportName)) {
        oldReport = platform::KeepCopy(reportName);
        if (oldReport.empty()) return false;
    }
    if (report::PlaceLog()) return true;
    if (!oldReport.empty()) platform::DeleteFile(oldReport);
    return false;
}

// Puts back the report that PlaceReportKeepingOld replaced: the old one, or
// none when there was none.
void RestoreOldReport(const std::string& oldReport) {
    const std::string& reportName = report::ReportFileName();
    if (oldReport.empty())
        platform::DeleteFile(reportName);
    else
        platform::ReplaceFileWith(oldReport, reportName);
}

// The old target and report give way only to a complete new pair: both are
// written, synced and closed first, then the report is moved into place and
// last the target, each in one atomic step. When the target cannot be put in
// place, the old report is put back from the copy kept of it, so that a
// failed export leaves the old pair. True when the target now holds the new
// output or another user's lock kept it; `reportPlaced` tells whether the
// new report stays.
bool PlaceFiles(common::TTextFile& outFile, TTemporaryFiles& temporary, const std::string& target,
                bool sectionsWritten, bool& reportPlaced) {
    bool complete = outFile.Close() && sectionsWritten;
    complete = report::CloseLog() && complete;
    complete = !common::IOResult() && complete;
    std::string oldReport;
    if (!complete || !PlaceReportKeepingOld(oldReport)) return false;
    // MoveTempToTarget removes the temporary output whatever happens.
    temporary.HandOver();
    shell::MoveTempToTarget(temporary.OutFileName(), target);
    if (common::IOResult()) {
        RestoreOldReport(oldReport);
        return false;
    }
    if (!oldReport.empty()) platform::DeleteFile(oldReport);
    reportPlaced = true;
    return true;
}

}  // namespace

bool TOrvexExporter::ExportBoard(const std::string& targetFileName) {
    TargetFileName = common::ShortStr(targetFileName);
    TTemporaryFiles temporary(OutFile, shell::MakeTempFileName());
    OutFile.Rewrite(temporary.OutFileName());
    report::BeginLog(TargetFileName);
    OutFile.WriteLine("ORVEX_ASCII \"" + TargetFileName + "\"");
    OutFile.WriteLine("");

    AnalyzePrimitives();
    if (NegativeCoordsMode == report::ncShift) ShiftPrimitives();
    RenameComponents();
    if (Board->IsLibrary()) {
        CollectLibrary();
    } else {
        MoveComponentsToTop();
        AnalyzeStyles();
        AnalyzeComponents();
    }

    InDesignSection = false;
    // Each section writer takes the pending output error with it; the run
    // keeps what they found, so that no failed write goes unreported.
    bool sectionsWritten = WriteHeader();
    sectionsWritten = WriteLibrarySection() && sectionsWritten;
    if (!Board->IsLibrary()) {
        ReturnComponents();
        InDesignSection = true;
        sectionsWritten = WriteNetlist() && sectionsWritten;
        sectionsWritten = WriteDesignSection() && sectionsWritten;
    }
    if (NegativeCoordsMode == report::ncShift) {
        ShiftX = -ShiftX;
        ShiftY = -ShiftY;
        ShiftPrimitives();
    }

    bool reportPlaced = false;
    const bool placed = PlaceFiles(OutFile, temporary, TargetFileName, sectionsWritten, reportPlaced);
    if (!placed) temporary.Remove();
    if (reportPlaced) report::ShowStatus();
    if (!placed) shell::ShowErrorBox("File Error - Failed to Export " + TargetFileName);
    return true;
}

std::string TimeStampRecord(const platform::LocalDateTime& t) {
    char record[96];
    std::snprintf(record, sizeof record, "  (timeStamp %d %d %d %d %d %d)", t.Year, t.Month, t.Day, t.Hour, t.Minute,
                  t.Second);
    return record;
}

bool TOrvexExporter::WriteHeader() {
    OutFile.WriteLine("(asciiHeader");
    OutFile.WriteLine("  (asciiVersion 3 0)");
    OutFile.WriteLine(TimeStampRecord(platform::Now()));
    OutFile.WriteLine("  (program \"Halvard\" \"6.1.0\")");
    OutFile.WriteLine(std::string("  (copyright \"") + CopyrightText + "\")");
    OutFile.WriteLine("  (headerString \"\")");
    OutFile.WriteLine("  (fileUnits Mil)");
    OutFile.WriteLine("  (guidString \"{00000000-0000-0000-0000-000000000000}\")");
    OutFile.WriteLine(")");
    OutFile.WriteLine("");
    return !common::IOResult();
}

bool TOrvexExporter::WriteLibrarySection() {
    OutFile.WriteLine("(library \"Library_1\"");
    const auto total =
        static_cast<int32_t>(2 * (Patterns.size() + LibraryPatterns.size()) + PadStyles.size() + ViaStyles.size() +
                             TextStyles.size());
    PercentInit("Saving " + TargetFileName + " (Orvex ASCII) - Library", total);
    WritePadStyles();
    WriteViaStyles();
    WriteTextStyles();
    WritePatternDefs();
    WriteCompDefs();
    OutFile.WriteLine(")");
    pcb::PcbApi_Percent_Finish();
    return !common::IOResult();
}

}  // namespace translator
