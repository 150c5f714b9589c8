// Dimensions written from boards of the simulated host.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "DesignObjectFixture.h"

namespace {

using designtest::Lines;
using designtest::Warning;
using stylestest::Text;
using Strings = std::vector<std::string>;

class Dimensions : public designtest::TDesignObjectTest {
protected:
    std::string Written() {
        return Output([&] { Exporter->WriteDimension(First(pcb::eDimensionObject)); });
    }
    // The output lines that start with the text.
    Strings LinesStarting(const std::string& start) {
        Strings found;
        for (const std::string& line : Lines(Written()))
            if (line.rfind(start, 0) == 0) found.push_back(line);
        return found;
    }
};

std::string WithObjects(const std::string& dimension) { return R"({"objects": [)" + dimension + "]}"; }

// A linear dimension from (100, 200) to (600, 200) mil: its text, two
// arrowheads, the two parts of its dimension line and two extension lines.
const std::string LinearDrawing = R"("drawing": [
    {"kind": "text", "text": "500", "x": 320, "y": 230, "height": 60, "width": 6},
    {"kind": "track", "x1": 100, "y1": 250, "x2": 160, "y2": 270, "width": 6},
    {"kind": "track", "x1": 160, "y1": 230, "x2": 100, "y2": 250, "width": 6},
    {"kind": "track", "x1": 540, "y1": 270, "x2": 600, "y2": 250, "width": 6},
    {"kind": "track", "x1": 540, "y1": 230, "x2": 600, "y2": 250, "width": 6},
    {"kind": "track", "x1": 100, "y1": 250, "x2": 300, "y2": 250, "width": 6},
    {"kind": "track", "x1": 400, "y1": 250, "x2": 600, "y2": 250, "width": 6},
    {"kind": "track", "x1": 100, "y1": 210, "x2": 100, "y2": 260, "width": 6},
    {"kind": "track", "x1": 600, "y1": 210, "x2": 600, "y2": 260, "width": 6}])";

std::string Linear(const std::string& more = "") {
    return R"({"kind": "dimension", "type": "linear", "references": [{"x": 100, "y": 200}, {"x": 600, "y": 200}], )" +
           LinearDrawing + more + "}";
}

TEST_F(Dimensions, LinearRecord) {
    OpenBoard(WithObjects(Linear()));
    EXPECT_EQ(Written(), Text({
                             "    (dimension",
                             "      (dimStyle dim_point_to_point)",
                             "      (pt 100mil 200mil) (rotation 0)",
                             "      (isFlipped False)",
                             "      (dimOrient dim_horizontal)",
                             "      (dimTextOrient dim_horizontal)",
                             "      (dimPrecision 2)",
                             "      (dimDisplayUnits True)",
                             "      (dimUnits dim_units_Mil)",
                             "      (dimLineWidth 25400)",
                             "      (dimLeaderStyle dim_leader_style_text)",
                             "      (dimLeaderSize 381000)",
                             "      (dimCenterSize 381000)",
                             "      (dimPlusLinearTol 12700)",
                             "      (dimMinusLinearTol 12700)",
                             "      (dimPlusDegTol 0)",
                             "      (dimMinusDegTol 0)",
                             "      (dimShowTolerance False)",
                             "      (dimShowDiaSymbol False)",
                             "      (dimDimLineGraphics",
                             "        (dimGraphics",
                             "          (dimGraphic (line (pt 100mil 250mil) (pt 300mil 250mil) (width 6mil) )",
                             "          )",
                             "          (dimGraphic (poly",
                             "            (pt 100mil 250mil)",
                             "            (pt 160mil 270mil)",
                             "            (pt 160mil 230mil)",
                             "          )",
                             "          )",
                             "          (dimGraphic (line (pt 400mil 250mil) (pt 600mil 250mil) (width 6mil) )",
                             "          )",
                             "          (dimGraphic (poly",
                             "            (pt 600mil 250mil)",
                             "            (pt 540mil 270mil)",
                             "            (pt 540mil 230mil)",
                             "          )",
                             "          )",
                             "        )",
                             "      )",
                             "      (dimExtLineGraphics",
                             "        (dimGraphics",
                             "          (dimGraphic (line (pt 100mil 210mil) (pt 100mil 260mil) (width 6mil) )",
                             "          )",
                             "          (dimGraphic (line (pt 600mil 210mil) (pt 600mil 260mil) (width 6mil) )",
                             "          )",
                             "        )",
                             "      )",
                             "      (dimTextGraphics",
                             "        (dimGraphics",
                             // The text's bounds hold its stroke: three 40 mil characters and
                             // 3 mil of stroke on each side; its point is its anchor plus half of them.
                             "          (dimGraphic (text (pt 383mil 263mil) \"500\" (textStyleRef \"(Default)\") "
                             "(justify Center) (extent 126mil 66mil) )",
                             "          )",
                             "        )",
                             "      )",
                             "      (dimPoints",
                             "        (pt 100mil 200mil) (pt 600mil 200mil) (pt 383mil 263mil) )",
                             "      (arrowheadWidth 20mil)",
                             "      (arrowheadHeight 60mil)",
                             "      (dimensionID -1)",
                             "    )",
                         }));
    EXPECT_EQ(Problems(), Strings{});
}

}  // namespace
