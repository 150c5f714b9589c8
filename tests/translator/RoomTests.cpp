// Rooms written from the confinement rules of boards of the simulated host.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "DesignObjectFixture.h"
#include "common/Strings.h"
#include "report/NegativeCoords.h"

namespace {

using stylestest::Text;
using Strings = std::vector<std::string>;

// Fixture for the room tests: OpenWithRooms prepares the exporter and its room list, Written
// writes the rooms section and captures it, and Names pulls the room names out of that text.
class Rooms : public designtest::TDesignObjectTest {
protected:
    // Opens the board and takes its room rules, as the Board layer collects them.
    // The netlist names the component instances the rooms list.
    void OpenWithRooms(const std::string& description) {
        // The order matters: styles and components are analysed and the netlist is written before
        // any room is written, because a room can only list components the netlist gave an
        // instance. The netlist text itself is discarded.
        OpenBoard(description);
        Exporter->AnalyzeStyles();
        Exporter->AnalyzeComponents();
        Output([&] { Exporter->WriteNetlist(); });
        // Each rule object is read back from the host, and only those whose RuleKind is 22 are
        // handed to the exporter as rooms; other rules are dropped.
        for (const pcbapi::THandle rule : Objects(pcb::eRuleObject)) {
            pcb::TPcbRuleEx ruleEx(rule);
            ruleEx.ReadFromHost();
            if (ruleEx.RuleKind() == 22) Exporter->Rooms.push_back(rule);
        }
    }
    // WriteRooms must report success; the returned text is whatever it wrote to the output file.
    std::string Written() {
        return Output([&] { EXPECT_TRUE(Exporter->WriteRooms()); });
    }
    // The names of the room records.
    Strings Names() {
        Strings names;
        for (const std::string& line : designtest::Lines(Written()))
            if (line.rfind("    (room \"", 0) == 0) names.push_back(line.substr(11, line.size() - 12));
        return names;
    }
};

// Builds one JSON room rule with a rectangle from (1000, 1000) to (2000, 1500). `more` is pasted
// in before the closing brace, so it must start with a comma.
std::string Room(const std::string& name, const std::string& scope = "InComponent('U1')", const std::string& more = "") {
    return R"({"kind": "room", "name": ")" + name + R"(", "scope1": ")" + scope + R"(", "x1": 1000, "y1": 1000,
        "x2": 2000, "y2": 1500)" + more + "}";
}

// The second designator is R"7 once the JSON escape is read, and the first is lower case; both
// check how reference designators are written.
const std::string Components = R"("components": [
    {"designator": "u1", "x": 1200, "y": 1200}, {"designator": "R\"7", "x": 1300, "y": 1200}])";

TEST_F(Rooms, RoomOnTheTopSide) {
    OpenWithRooms(R"({)" + Components + R"(, "rules": [)" + Room("RoomA", R"(InComponent('u1') Or InComponent('R\"7'))", R"(, "side": "top")") + "]}");
    // The lower-case u1 is written as U1 and the quote in R"7 is escaped. The corners go (x1,y1),
    // (x2,y1), (x2,y2), (x1,y2).
    EXPECT_EQ(Written(), Text({
                             "    (room \"RoomA\"",
                             "    (roomFillPattern roomHatched)",
                             "      (roomPlacementSide roomTop)",
                             "      (roomInclusionList",
                             "        (refDesRef \"U1\")",
                             "        (refDesRef \"R\\\"7\")",
                             "      )",
                             "      (poly",
                             "        (pt 1000mil 1000mil)",
                             "        (pt 2000mil 1000mil)",
                             "        (pt 2000mil 1500mil)",
                             "        (pt 1000mil 1500mil)",
                             "      )",
                             "    )",
                         }));
}

// Scope IsVia matches no component, so the inclusion list is written empty. The space in the name
// becomes an underscore, the quote and backslash are escaped, and millimetre coordinates stay in
// mm.
TEST_F(Rooms, BottomSideEmptyInclusionListAndEscapedName) {
    OpenWithRooms(R"({"unit": "mm", "components": [{"designator": "U2"}], "rules": [{"kind": "room",
        "name": "Big \"A\\B", "scope1": "IsVia", "x1": "1mm", "y1": "2mm", "x2": "3mm", "y2": "4mm", "side": "bottom"}]})");
    EXPECT_EQ(Written(), Text({
                             "    (room \"Big_\\\"A\\\\B\"",
                             "    (roomFillPattern roomHatched)",
                             "      (roomPlacementSide roomBottom)",
                             "      (roomInclusionList",
                             "      )",
                             "      (poly",
                             "        (pt 1mm 2mm)",
                             "        (pt 3mm 2mm)",
                             "        (pt 3mm 4mm)",
                             "        (pt 1mm 4mm)",
                             "      )",
                             "    )",
                         }));
}

TEST_F(Rooms, ShiftModeMovesTheCorners) {
    OpenWithRooms(R"({"components": [{"designator": "U1"}], "rules": [)" + Room("RoomA") + "]}");
    // Shift mode is set after opening, so only the writing sees it.
    Exporter->NegativeCoordsMode = report::ncShift;
    Exporter->ShiftX = -5000000;
    const Strings lines = designtest::Lines(Written());
    EXPECT_EQ(Strings(lines.begin() + 7, lines.begin() + 11),
              (Strings{"        (pt 1500mil 1000mil)", "        (pt 2500mil 1000mil)", "        (pt 2500mil 1500mil)",
                       "        (pt 1500mil 1500mil)"}));
}

TEST_F(Rooms, NamesMadeUniqueInListOrder) {
    OpenWithRooms(R"({"components": [{"designator": "U1"}], "rules": [)" + Room("RoomA") + "," + Room("Power Supply") +
                  "," + Room("Power Supply") + "," + Room("Room 1") + "," + Room("room_1") + "," +
                  Room("Power Supply") + "," + Room("ABCDEFGHIJKLMNOPQRSTUVWXY") + "," + Room("ABCDEFGHIJKLMNOPQRST") +
                  "]}");
    // Names are taken in list order and compared without case, so room_1 clashes with Room_1 and
    // becomes room_101. The 25-letter name is cut to 20. The later 20-letter name clashes with it
    // and has its last two letters replaced by 01.
    EXPECT_EQ(Names(), (Strings{"RoomA", "Power_Supply", "Power_Supply01", "Room_1", "room_101", "Power_Supply02",
                                "ABCDEFGHIJKLMNOPQRST", "ABCDEFGHIJKLMNOPQR01"}));
}

TEST_F(Rooms, UniqueRoomName) {
    // The set of taken names is given in upper case, as the exporter keeps it, so each case's
    // Written list may use any case.
    auto upper = [](Strings names) {
        std::set<std::string> set;
        for (const std::string& n : names) set.insert(common::UpperCase(n));
        return set;
    };
    Strings counted;
    // counted holds R01 to R99 and full adds R, so every counter value from 01 to 99 is taken.
    for (int i = 1; i <= 99; ++i) counted.push_back("R" + std::string(i < 10 ? "0" : "") + std::to_string(i));
    Strings full = counted;
    full.push_back("R");
    const struct {
        const char* What;
        std::string Name;
        Strings Written;
        std::string Expected;
    } cases[] = {
        {"free", "Room A", {}, "Room_A"},
        {"cut to 20", "ABCDEFGHIJKLMNOPQRSTUVWXY", {}, "ABCDEFGHIJKLMNOPQRST"},
        {"taken 20 characters", "ABCDEFGHIJKLMNOPQRST", {"abcdefghijklmnopqrst"}, "ABCDEFGHIJKLMNOPQR01"},
        {"19 characters get their last two replaced", "ABCDEFGHIJKLMNOPQRS", {"ABCDEFGHIJKLMNOPQRS"},
         "ABCDEFGHIJKLMNOPQ01"},
        {"trailing number counted up", "Room07", {"ROOM07"}, "Room08"},
        {"counted up past taken names", "Room", {"ROOM", "ROOM01", "ROOM02"}, "Room03"},
        {"two-character name that is a number", "12", {"12"}, "13"},
        {"one-character name that is a number", "5", {"5"}, "06"},
        {"empty name", "", {""}, "01"},
        // The counter's digits are taken off before it is found to have three.
        {"counter stops at 100: the name is used though taken", "R", full, "R"},
    };
    // A failing case is named by its What text.
    for (const auto& c : cases) EXPECT_EQ(translator::UniqueRoomName(c.Name, upper(c.Written)), c.Expected) << c.What;
}

}  // namespace

namespace {

// Same fixture as Rooms; its test builds the room list itself.
class RoomMembers : public Rooms {};

// A component the netlist leaves out has no instance a room could name.
TEST_F(RoomMembers, OnlyComponentsWithAnInstance) {
    OpenBoard(R"({"components": [{"designator": "U1", "x": 500, "y": 500}, {"designator": "U2", "x": -500, "y": 500}],
        "rules": [{"kind": "room", "name": "R", "scope1": "All", "x1": 0, "y1": 0, "x2": 100, "y2": 100}]})");
    // Skip mode must be set before AnalyzeComponents. U2 lies at negative x, so the netlist leaves
    // it out even though scope All would match it.
    Exporter->NegativeCoordsMode = report::ncSkip;
    Exporter->AnalyzeStyles();
    Exporter->AnalyzeComponents();
    Output([&] { Exporter->WriteNetlist(); });
    // Every rule object becomes a room here without the kind filter; the board holds only one
    // rule.
    Exporter->Rooms = Objects(pcb::eRuleObject);
    Strings members;
    for (const std::string& line : designtest::Lines(Written()))
        if (line.rfind("        (refDesRef ", 0) == 0) members.push_back(line);
    EXPECT_EQ(members, Strings{"        (refDesRef \"U1\")"});
}

}  // namespace
