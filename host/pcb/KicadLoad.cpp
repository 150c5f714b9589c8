// KiCad boards and footprint libraries enter the database as the board
// description the KiCad reader makes of them, through the description loader.
#include <string>
#include <vector>

#include "HostPcbModule.h"
#include "Loader.h"
#include "Module.h"
#include "kicad/KicadReader.h"

namespace hostpcb {
namespace {

// What the last KiCad load approximated or skipped, for the host program.
kicad::Reading& LastReading() {
    static kicad::Reading reading;
    return reading;
}

}  // namespace

bool LoadKicad(Database& db, const std::string& path, Document*& doc, std::string& error) {
    doc = nullptr;
    LastReading() = {};
    if (kicad::KindOf(path) == kicad::InputKind::None) return false;
    try {
        LastReading() = kicad::Read(path);
        doc = LoadDescription(db, path, LastReading().description->Root(), error);
        LastReading().description.reset();
    } catch (const kicad::ReadError& e) {
        error = e.what();
    } catch (const std::exception& e) {
        error = path + ": cannot be read: " + e.what();
    }
    return true;
}

}  // namespace hostpcb

extern "C" void PCBAPI_CALL HostPcb_LoadNotes(uint8_t each, void(PCBAPI_CALL* line)(const char* text, void* context),
                                              void* context) {
    if (!line) return;
    for (const std::string& s : kicad::Summary(hostpcb::LastReading(), each != 0)) line(s.c_str(), context);
}
