// Rooms: the host's confinement rules as room records of the Board layer,
// each with the components its scope holds.
#include <cstdio>
#include <set>
#include <string>

#include "board/PCBProcs.h"
#include "board/Pcbclass.h"
#include "common/Strings.h"
#include "report/LogReport.h"
#include "translator/Save.h"

namespace translator {

using pcbapi::TCoord;
using pcbapi::THandle;

namespace {

constexpr size_t RoomNameLength = 20;

bool IsNumber(std::string_view text) {
    return !text.empty() && text.find_first_not_of("0123456789") == std::string_view::npos;
}

TCoord Shifted(TCoord value, TCoord shift) { return RoundToCoord(static_cast<double>(int64_t{value} - shift)); }

}  // namespace

std::string UniqueRoomName(std::string_view ruleName, const std::set<std::string>& writtenUpper) {
    std::string name(ruleName.substr(0, RoomNameLength));
    for (char& c : name)
        if (c == ' ') c = '_';
    while (writtenUpper.count(common::UpperCase(name))) {
        const size_t tail = name.size() <= 2 ? name.size() : 2;
        const std::string last = name.substr(name.size() - tail);
        int counter = 1;
        if (IsNumber(last)) {
            counter = std::stoi(last) + 1;
            name.erase(name.size() - tail);
        }
        // The counter has two digits; from 100 on the name is used as it stands.
        if (counter > 99) break;
        char digits[12];
        std::snprintf(digits, sizeof digits, "%.*d", 2, counter);
        if (name.size() <= RoomNameLength - 2)
            name += digits;
        else
            name.replace(name.size() - 2, 2, digits);
    }
    return name;
}

bool TOrvexExporter::WriteRooms() {
    const bool shift = OutlineShift();
    const bool imperial = Board->DisplayUnitImperial();
    std::set<std::string> writtenUpper;
    for (const THandle rule : Rooms) {
        pcbapi::TConfinementRecord room;
        pcb::PcbApi_QueryRuleConfinementConstraint(1, rule, &room);
        const TCoord x1 = shift ? Shifted(room.X1, ShiftX) : room.X1;
        const TCoord y1 = shift ? Shifted(room.Y1, ShiftY) : room.Y1;
        const TCoord x2 = shift ? Shifted(room.X2, ShiftX) : room.X2;
        const TCoord y2 = shift ? Shifted(room.Y2, ShiftY) : room.Y2;
        pcb::TPcbRuleEx ruleEx(rule);
        ruleEx.ReadFromHost();
        // Made unique as written, control characters replaced.
        if (common::HasControlCharacters(ruleEx.GetName())) report::LogControlCharacters("Room " + ruleEx.GetName());
        const std::string name = UniqueRoomName(common::VisibleText(ruleEx.GetName()), writtenUpper);
        writtenUpper.insert(common::UpperCase(name));

        WriteLine("    (room \"" + common::EscapeText(name) + "\"");
        WriteLine("    (roomFillPattern roomHatched)");
        WriteLine(pcb::LayerIdFromHost(room.Side) == pcb::TopLayer ? "      (roomPlacementSide roomTop)"
                                                                           : "      (roomPlacementSide roomBottom)");
        WriteLine("      (roomInclusionList");
        WriteRoomInclusionList(rule);
        WriteLine("      )");
        WriteLine("      (poly");
        const TCoord corners[4][2] = {{x1, y1}, {x2, y1}, {x2, y2}, {x1, y2}};
        for (const auto& corner : corners)
            WriteLine("        (pt " + pcb::FormatLength(corner[0], imperial) + " " +
                              pcb::FormatLength(corner[1], imperial) + ")");
        WriteLine("      )");
        WriteLine("    )");
    }
    return true;
}

// A room names its components by the names of their instances in the
// netlist; a component the netlist left out (skipped for its negative
// coordinates, or without a pattern) has no instance to name and is left out
// of the room too.
void TOrvexExporter::WriteRoomInclusionList(THandle rule) {
    pcb::ForEachObject(Board->Handle(), pcb::eComponentObject, pcb::AllObjectsMethod, pcb::NoLayer,
                       [&](THandle handle) {
                           if (!pcb::PcbApi_Scope1_Includes(rule, handle)) return;
                           const auto instance = CompInstNames.find(handle);
                           if (instance == CompInstNames.end()) return;
                           WriteLine("        (refDesRef \"" + common::EscapeText(instance->second) + "\")");
                       });
}

}  // namespace translator
