/*
 * These tests cover the exporter's pre-pass over a host board. One part is negative coordinates: a
 * dialog, answered by the test's own DialogAPI_ShowModal, picks the mode; AnalyzePrimitives
 * computes the shift, ShiftPrimitives applies it, and applying it again with the signs flipped
 * undoes it. NegativeCoordsFilter either skips objects or lets them pass. Other tests move bottom
 * components to the top and back, rename duplicate designators, and check the UniqueDesignator and
 * DirectionAngle helpers. Each fixture test opens a board from a JSON description, and SetUp
 * resets the shared dialog state first.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "HostBoard.h"
#include "board/Pcbclass.h"
#include "report/NegativeCoords.h"
#include "translator/Save.h"

// The negative-coordinates dialog is answered by the test: the test program
// presents the plug-in's dialogs itself, as a host does.
namespace {
// The name of the control the dialog should pick. Tests set it before calling code that shows the
// dialog.
std::string g_Answer = "btnOK";
int g_DialogsShown = 0;
}  // namespace

// Declared with C linkage and default visibility, so the symbol is exported under its plain name.
extern "C" __attribute__((visibility("default"))) int32_t DialogAPI_ShowModal(ui::IDialogForm* form) {
    ++g_DialogsShown;
    // The control named by g_Answer (for example the "xrbShift" option) is clicked first. Then
    // btnOK is clicked so the dialog closes with that choice. When the answer is "btnOK" itself,
    // OK is clicked twice.
    for (int32_t i = 0; i < form->ControlCount(); ++i)
        if (g_Answer == form->Control(i)->Name()) form->Click(i);
    for (int32_t i = 0; i < form->ControlCount(); ++i)
        if (std::string("btnOK") == form->Control(i)->Name()) form->Click(i);
    return form->Result();
}

namespace {

using pcbapi::THandle;

class PrePass : public testing::Test {
protected:
    static pcbapi::THandle Open(const std::string& description) { return prepasstest::OpenBoard(description); }
    void SetUp() override {
        g_DialogsShown = 0;
        g_Answer = "btnOK";
        // The chosen mode is remembered between calls. Clearing it lets each test see the dialog
        // again, and the shift test expects exactly one dialog.
        report::ResetRememberedNegativeCoordsMode();
    }
    // The first free object of a kind on the current board.
    static THandle First(uint8_t kind) {
        THandle found = 0;
        pcb::ForEachObject(pcb::PcbApi_GetCurrentBoardHandle(), kind, pcb::FreeObjectsMethod, 0, [&](THandle h) {
            // ForEachObject visits every match; only the first handle is kept.
            if (!found) found = h;
        });
        return found;
    }
};

TEST_F(PrePass, ShiftMovesTheBoardIntoThePositiveQuadrantAndBack) {
    Open(R"({ "objects": [ { "kind": "track", "x1": "-5u", "y1": "10u", "x2": "20u", "y2": "30u", "width": 0 } ] })");
    translator::TOrvexExporter exporter;
    g_Answer = "xrbShift";
    exporter.AnalyzePrimitives();
    EXPECT_EQ(g_DialogsShown, 1);
    EXPECT_EQ(exporter.NegativeCoordsMode, report::ncShift);
    // ShiftX is the smallest x, -5. ShiftY stays 0 because the smallest y, 10, is not negative.
    EXPECT_EQ(exporter.ShiftX, -5);
    EXPECT_EQ(exporter.ShiftY, 0);

    const THandle track = First(pcb::eTrackObject);
    // The shift is subtracted: x1 goes from -5 to 0 and x2 from 20 to 25, while y1 stays 10.
    exporter.ShiftPrimitives();
    EXPECT_EQ(pcb::XOf(track), 0);
    EXPECT_EQ(pcb::YOf(track), 10);
    EXPECT_EQ(pcb::X2Of(track), 25);
    // Flipping the signs and shifting again moves the track back to where it started.
    exporter.ShiftX = -exporter.ShiftX;
    exporter.ShiftY = -exporter.ShiftY;
    exporter.ShiftPrimitives();
    EXPECT_EQ(pcb::XOf(track), -5);
    EXPECT_EQ(pcb::X2Of(track), 20);
}

// A dimension's reference points place it in the file beside its drawing:
// they move with it there and back.
TEST_F(PrePass, ShiftMovesADimensionsReferencePoints) {
    Open(R"({ "objects": [ { "kind": "dimension", "type": "linear", "layer": "Mechanical1",
        "references": [ { "x": -50, "y": 100 }, { "x": 150, "y": 100 } ],
        "drawing": [ { "kind": "track", "x1": -50, "y1": 200, "x2": 150, "y2": 200, "width": 6 } ] } ] })");
    translator::TOrvexExporter exporter;
    g_Answer = "xrbShift";
    exporter.AnalyzePrimitives();
    ASSERT_EQ(exporter.NegativeCoordsMode, report::ncShift);
    // The references and drawing reach x = -50, so the computed shift is negative.
    ASSERT_LT(exporter.ShiftX, 0);
    const pcbapi::TCoord shift = -exporter.ShiftX;

    const THandle handle = First(pcb::eDimensionObject);
    // The dimension is read again from the host on each call, so each list shows the host's
    // current state.
    const auto references = [handle] {
        pcb::TPCBLinearDimension dimension(handle);
        dimension.ReadFromHost();
        std::vector<std::pair<pcbapi::TCoord, pcbapi::TCoord>> points;
        for (int32_t k = 0; k < dimension.ReferenceCount(); ++k)
            points.emplace_back(dimension.Reference(k).PointX, dimension.Reference(k).PointY);
        return points;
    };
    const auto before = references();
    ASSERT_EQ(before.size(), 2u);
    exporter.ShiftPrimitives();
    const auto shifted = references();
    ASSERT_EQ(shifted.size(), 2u);
    for (size_t k = 0; k < 2; ++k) {
        EXPECT_EQ(shifted[k].first, before[k].first + shift) << k;
        // Only x moves, because nothing on this board lies below the x axis.
        EXPECT_EQ(shifted[k].second, before[k].second) << k;
    }
    exporter.ShiftX = -exporter.ShiftX;
    exporter.ShiftY = -exporter.ShiftY;
    exporter.ShiftPrimitives();
    EXPECT_EQ(references(), before);
}

// Each case is a board with one free object; Exported says whether skip mode keeps it. An object
// touching the axis is kept, while text at the origin is dropped because its stroke width reaches
// below zero.
TEST_F(PrePass, WhatCountsAsNegative) {
    struct Case {
        const char* What;
        const char* Object;
        bool Exported;
    } cases[] = {
        {"pad left of the axis", R"({ "kind": "pad", "x": "-1u", "y": "5u", "size": "0u" })", false},
        {"track ending on the axis", R"({ "kind": "track", "x1": 0, "y1": 10, "x2": 20, "y2": 10, "width": 0 })",
         true},
        {"text at the origin, widened by its stroke", R"({ "kind": "text", "text": "A", "x": 0, "y": 0, "width": "10u" })",
         false},
        {"text well inside", R"({ "kind": "text", "text": "A", "x": 100, "y": 100 })", true},
        {"radial dimension without its arc",
         R"({ "kind": "dimension", "type": "radial", "x": 100, "y": 100, "references": [ { "x": 100, "y": 100 } ] })",
         false},
    };
    for (const auto& c : cases) {
        Open(std::string(R"({ "objects": [ )") + c.Object + " ] }");
        translator::TOrvexExporter exporter;
        exporter.NegativeCoordsMode = report::ncSkip;
        // AND over all objects; once one is rejected, short-circuiting stops further filter calls.
        bool exported = true;
        pcb::ForEachObject(pcb::PcbApi_GetCurrentBoardHandle(), 0, pcb::FreeObjectsMethod, 0,
                           [&](THandle h) { exported = exported && exporter.NegativeCoordsFilter(h); });
        EXPECT_EQ(exported, c.Exported) << c.What;
        // In leave-as-is mode the filter accepts every object, including those skip mode drops.
        exporter.NegativeCoordsMode = report::ncLeaveAsIs;
        pcb::ForEachObject(pcb::PcbApi_GetCurrentBoardHandle(), 0, pcb::FreeObjectsMethod, 0,
                           [&](THandle h) { EXPECT_TRUE(exporter.NegativeCoordsFilter(h)) << c.What; });
    }
}

// U1 sits on the bottom with one pad; U2 gives no side and has no primitives, and is not moved.
TEST_F(PrePass, BottomComponentsSitOnTopWhileTheLibraryIsBuilt) {
    Open(R"({ "components": [
        { "designator": "U1", "x": 100, "y": 100, "side": "bottom",
          "primitives": [ { "kind": "pad", "name": "1", "x": 10, "y": 0, "shape": "rectangle", "size": [20, 10] } ] },
        { "designator": "U2", "x": 300, "y": 100 } ] })");
    translator::TOrvexExporter exporter;
    THandle u1 = 0;
    pcb::ForEachObject(pcb::PcbApi_GetCurrentBoardHandle(), pcb::eComponentObject, 0, 0, [&](THandle h) {
        if (!u1) u1 = h;
    });
    THandle pad = 0;
    pcb::ForEachObject(u1, pcb::ePadObject, 0, 0, [&](THandle h) { pad = h; });
    const pcbapi::TCoord padX = pcb::XOf(pad);

    // MovedComponents records the handles that were moved, here only U1. Its pad moves to the top
    // with it.
    exporter.MoveComponentsToTop();
    ASSERT_TRUE(exporter.MovedComponents);
    EXPECT_EQ(*exporter.MovedComponents, std::vector<THandle>{u1});
    EXPECT_EQ(pcb::LayerOf(u1), pcb::TopLayer);
    EXPECT_EQ(pcb::LayerOf(pad), pcb::TopLayer);

    // Returning the components clears the record, puts U1 and its pad back on the bottom, and
    // leaves the pad's x where it was.
    exporter.ReturnComponents();
    EXPECT_FALSE(exporter.MovedComponents);
    EXPECT_EQ(pcb::LayerOf(u1), pcb::BottomLayer);
    EXPECT_EQ(pcb::LayerOf(pad), pcb::BottomLayer);
    EXPECT_EQ(pcb::XOf(pad), padX);
}

// Every designator the board holds is taken before any is given: the first
// component of a designator keeps it, a later duplicate gets a name no
// component holds, and a correctly named component is never renamed.
TEST_F(PrePass, RenameGivesDuplicatesNamesNoComponentHolds) {
    // The cases cover these rules. A duplicate skips numbers already taken ("R2" makes the second
    // "R1" become "R3"). Case is ignored when spotting duplicates ("r1" and "R1"). Empty
    // designators are left alone. Zero-padded numbers count on ("U09" becomes "U11" past "U10").
    const struct {
        std::vector<std::string> Before, After;
    } cases[] = {
        {{"R1", "R1", "R2"}, {"R1", "R3", "R2"}},
        {{"R1", "R1", "R1", "R2", "R3"}, {"R1", "R4", "R5", "R2", "R3"}},
        {{"r1", "R1", "R2"}, {"r1", "R3", "R2"}},
        {{"", "", "C"}, {"", "", "C"}},
        {{"U09", "U10", "U09"}, {"U09", "U10", "U11"}},
        {{"J1", "J2", "J3"}, {"J1", "J2", "J3"}},
    };
    for (const auto& c : cases) {
        std::string components;
        // Each component gets its own x, 100 apart, so only its designator varies between cases.
        for (size_t i = 0; i < c.Before.size(); ++i)
            components += std::string(i ? ", " : "") + R"({ "designator": ")" + c.Before[i] + R"(", "x": )" +
                          std::to_string(100 * (i + 1)) + " }";
        Open(R"({ "components": [ )" + components + " ] }");
        translator::TOrvexExporter exporter;
        exporter.RenameComponents();
        std::vector<std::string> after;
        pcb::ForEachObject(pcb::PcbApi_GetCurrentBoardHandle(), pcb::eComponentObject, 0, 0, [&](THandle h) {
            pcb::TPcbComponent component(h);
            component.ReadFromHost();
            after.push_back(component.GetName());
        });
        EXPECT_EQ(after, c.After) << testing::PrintToString(c.Before);
    }
}

// The trailing number counts up past every used name, keeping its width ("U09" becomes "U10"). A
// name with no number gets "2". A name that is not used comes back unchanged. "u1" counts as used
// when "U1" is in the set.
TEST(UniqueDesignator, CountsUpTheTrailingNumber) {
    struct Case {
        const char* Name;
        std::set<std::string> Used;
        const char* Expected;
    } cases[] = {
        {"R1", {"R1"}, "R2"},          {"U09", {"U09"}, "U10"},      {"C", {"C"}, "C2"},
        {"J99", {"J99"}, "J100"},      {"12", {"12"}, "13"},          {"R1", {"R1", "R2", "R3"}, "R4"},
        {"u1", {"U1"}, "u2"},          {"R1", {"R2"}, "R1"},          {"R99999999999", {"R99999999999"}, "R00000000002"},
    };
    for (const auto& c : cases) EXPECT_EQ(translator::UniqueDesignator(c.Name, c.Used), c.Expected) << c.Name;
}

// The angle, in degrees counter-clockwise from +x, of the direction from the second point to the
// first. It falls in [0, 360), and coincident points give 270.
TEST(DirectionAngle, Quadrants) {
    struct Case {
        double X1, Y1, X2, Y2, Angle;
    } cases[] = {
        {10, 0, 0, 0, 0},   {0, 10, 0, 0, 90},   {-10, 0, 0, 0, 180}, {0, -10, 0, 0, 270},
        {0, 0, 0, 0, 270},  {10, 10, 0, 0, 45},  {-10, 10, 0, 0, 135}, {-10, -10, 0, 0, 225},
        {10, -10, 0, 0, 315},
    };
    for (const auto& c : cases)
        EXPECT_NEAR(translator::DirectionAngle(c.X1, c.Y1, c.X2, c.Y2), c.Angle, 1e-9) << c.X1 << "," << c.Y1;
}

}  // namespace
