// KiCad boards and footprint libraries enter the database as the board
// description the KiCad reader makes of them, through the description loader.
#include <memory>
#include <string>
#include <vector>

#include "HostPcbModule.h"
#include "Loader.h"
#include "Module.h"
#include "kicad/KicadReader.h"

namespace hostpcb {
namespace {

// What the last KiCad load approximated or skipped, for the host program.
kicad::Notes& LastNotes() {
    static kicad::Notes notes;
    return notes;
}

}  // namespace

bool LoadKicad(Database& db, const std::string& path, Document*& doc, std::string& error) {
    doc = nullptr;
    LastNotes() = {};
    if (kicad::KindOf(path) == kicad::InputKind::None) return false;
    try {
        const std::unique_ptr<kicad::Description> description = kicad::Read(path);
        doc = LoadDescription(db, path, *description, error);
        LastNotes() = description->Noted();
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
    for (const std::string& s : kicad::Summary(hostpcb::LastNotes(), each != 0)) line(s.c_str(), context);
}
