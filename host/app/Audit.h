// The audit of an export: every object the host holds is either found in the
// written file or left out for a reason the exporter documents. It compares
// the host's objects with what the format's reader reads back from the file
// and the report's warnings; the exporter does not tell it what it wrote, so
// a fault on either side shows up as an unexplained object.
#pragma once

#include <array>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "pcb/HostPcbModule.h"

namespace hostapp {

// One host object, copied out of the editor's listing.
struct TAuditObject {
    HostPcbObjectInfo Info;
    std::string Name, LayerName;
    std::string Footprint;  // of a footprint library's primitive
};

std::vector<TAuditObject> ListBoardObjects(HostPcb_ListObjects_t list, pcbapi::THandle board);

struct TAuditKind {
    size_t Host = 0, Written = 0, LeftOut = 0;
    // How many were written in another form than a record of their own
    // kind, by the form's description.
    std::vector<std::pair<std::string, size_t>> WrittenAs;
};

struct TLeftOut {
    std::string Kind, Owner, Layer;
    double X = 0, Y = 0;  // mil
    std::string Reason;
};

// A component the export gave a new designator, as the report names it.
struct TRenamed {
    std::string Old, New;
    double X = 0, Y = 0;  // mil
};

struct TAuditResult {
    std::string Error;  // the file could not be read
    // The file's lengths are in millimetres: the board's display unit, in
    // which the table shows positions.
    bool Metric = false;
    std::vector<std::pair<std::string, TAuditKind>> Kinds;  // in a fixed order, kinds the host holds
    std::vector<TLeftOut> LeftOut;
    std::vector<TRenamed> Renamed;
    // The notes of the board's reader (a KiCad board's): what it held in
    // another form than the source file's, or skipped. The audit compares
    // the file with the host's board, which holds these forms.
    std::vector<std::string> Approximated;
    size_t Unexplained = 0;
};

// The reason given to an object found neither in the file nor by a rule.
extern const char* const UnexplainedReason;

// Audits the exported file's text against the host's objects; `report` is
// the translation report's text (empty when there is none).
TAuditResult Audit(const std::vector<TAuditObject>& objects, std::string fileText, const std::string& report);

// Reads the target and the report beside it (its name with the extension Rep).
TAuditResult AuditFiles(const std::vector<TAuditObject>& objects, const std::string& target);

// What pcbhost export --audit and --audit-json FILE do after the export:
// prints the table to `out` when `table` is set, writes the JSON to `jsonPath` when
// it is not empty; `notes` (none for a module without them) gives the
// reader's approximations. Returns 0, or 8 when the audit finds unexplained
// objects or cannot read the target or write the JSON.
int RunAudit(HostPcb_ListObjects_t list, HostPcb_LoadNotes_t notes, pcbapi::THandle board, const std::string& target,
             bool table, const std::string& jsonPath, std::FILE* out);

// The table for a person: one row per kind, then one line per object left out.
std::string AuditTable(const TAuditResult& result);
// The same as JSON.
std::string AuditJson(const TAuditResult& result);

}  // namespace hostapp
