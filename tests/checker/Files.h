// Small output files for the reader and checker tests, written with LF line
// ends for legibility; Crlf gives them the file's CR LF.
#pragma once

#include <string>
#include <string_view>

namespace checkertest {

// Turns each LF into CR LF by emitting a CR just ahead of it and copying every other byte as it
// is. For example, "a\nb\n" (4 bytes) becomes "a\r\nb\r\n" (6 bytes), and empty text gives an
// empty string. Text that already holds CR LF would come out as CR CR LF, so only LF-only text
// such as LibraryFile or DesignSections belongs here. The reader reports a bare LF as an error,
// which is why the tests pass their multi-line samples through this function.
inline std::string Crlf(std::string_view text) {
    std::string result;
    // The bytes are walked one by one, so a LF anywhere gets its CR, even one inside a quoted
    // string.
    for (char c : text) {
        // The CR is appended before the LF itself. With the two steps swapped the output would be
        // LF CR, and the reader tests treat that leading LF as a bare LF.
        if (c == '\n') result += '\r';
        result += c;
    }
    // The result grows by exactly one byte for each LF in the input.
    return result;
}

// The text with the first occurrence of `what` replaced.
inline std::string Replace(std::string text, std::string_view what, std::string_view with) {
    // Only the first match counts, because find scans from the start and its one position is used
    // once; later copies of `what` are left alone. The unbalanced-parenthesis tests rely on this
    // to break a single line. For example, turning the first "(padNum 1)" into "(padNum 1" drops
    // one ")" from the pattern's first pad line while the compDef's padPinMap keeps its own
    // "(padNum 1)".
    const size_t at = text.find(what);
    // When `what` is absent the text comes back unchanged, so a test whose needle no longer
    // matches would run on the intact file. The replacement may be shorter or longer than `what`,
    // since replace resizes the string around it.
    if (at != std::string::npos) text.replace(at, what.size(), with);
    // `text` is taken by value, so the caller's string stays intact for the next call. This lets
    // one Crlf'd LibraryFile be broken in a different way by each case.
    return text;
}

// A footprint library file: header, styles, one pattern and its component.
inline const char* const LibraryFile = R"file(ORVEX_ASCII "C:\boards\lib "one".pcb"

(asciiHeader
  (asciiVersion 3 0)
  (timeStamp 2010 2 9 8 5 3)
  (program "Halvard" "6.1.0")
  (copyright "(c) the makers")
  (headerString "")
  (fileUnits Mil)
  (guidString "{00000000-0000-0000-0000-000000000000}")
)

(library "Library_1"
  (padStyleDef "(Default)"
    (holeDiam 30mil)
    (startRange 1)
    (endRange 2)
    (padShape (layerNumRef 1) (padShapeType Oval) (shapeWidth 60mil) (shapeHeight 60mil) )
  )
  (padStyleDef "P:EX60Y60D351"
    (holeDiam 35mil)
    (startRange 1)
    (endRange 2)
    (padShape (layerNumRef 1) (padShapeType Ellipse) (shapeWidth 60mil) (shapeHeight 60mil) )
    (padShape (layerNumRef 2) (padShapeType Ellipse) (shapeWidth 60mil) (shapeHeight 60mil) )
    (padShape (layerType Signal) (padShapeType Ellipse) (shapeWidth 60mil) (shapeHeight 60mil) )
    (padShape (layerType Plane) (padShapeType Thrm4_45) (outsideDiam 75mil) (insideDiam 55mil) (spokeWidth 10mil) )
    (padShape (layerType NonSignal) (padShapeType Ellipse) (shapeWidth 60mil) (shapeHeight 60mil) )
  )
  (padStyleDef "EF60X40TOP1"
    (holeDiam 0mil)
    (startRange 1)
    (endRange 2)
    (padShape (layerNumRef 1) (padShapeType Polygon) (shapeOutline
        (pt 20mil 20mil)
        (pt 30mil 10mil)
        (pt 30mil -10mil)
        (pt 20mil -20mil)
        (pt -20mil -20mil)
        (pt -30mil -10mil)
        (pt -30mil 10mil)
        (pt -20mil 20mil)
      )
    )
    (padShape (layerNumRef 2) (padShapeType Ellipse) (shapeWidth 0.0) (shapeHeight 0.0) )
  )
  (viaStyleDef "(Default)"
    (holeDiam 12mil)
    (startRange 1)
    (endRange 2)
    (viaShape (layerNumRef 1) (viaShapeType Ellipse) (shapeWidth 28mil)(shapeHeight 28mil))
  )
  (textStyleDef "(Default)"
    (font
      (fontType Stroke)
      (fontFamily Modern)
      (fontFace "Quality")
      (fontHeight 80mil) 
      (strokeWidth 10mil) 
    )
    (textStyleAllowTType False)
    (textStyleDisplayTType False)
  )
  (textStyleDef "(DefaultTTF)"    
    (font                           
      (fontType TrueType)           
      (fontHeight 125.0)            
      (strokeWidth 0.19843 mm)      
    )                               
  )                                 
  (patternDefExtended "DIP8_1"
  (originalName "DIP8")
    (patternGraphicsNameRef "Primary")

    (patternGraphicsDef
      (patternGraphicsNameRef "Primary")
      (multiLayer
        (pad (padNum 1) (padStyleRef "P:EX60Y60D351") (pt -150mil 150mil) (defaultPinDes "1"))
        (pad (padNum 2) (padStyleRef "p:ex60y60d351") (pt -150mil 50mil) (defaultPinDes "2"))
      )
      (layerContents (layerNumRef 6)
        (line (pt -160mil 210mil) (pt 160mil 210mil) (width 10mil) )
      (text (pt 0mil 0mil) "5\" max \\ min" (textStyleRef "(Default)") (rotation 90.0) )
        (attr "RefDes" "" (pt -160mil 220mil) (isVisible True) (textStyleRef "(Default)") )
      )
      (layerContents (layerNumRef 0)
      )
    )
  )
  (compDef "DIP8_1"
    (originalName "DIP8")
    (compHeader
      (sourceLibrary "")
      (numPins 2)
      (numParts 1)
      (alts (ieeeAlt False) (deMorganAlt False))
      (refDesPrefix "")
    )
    (compPin "1" (partNum 1) (symPinNum 1) (gateEq 0) (pinEq 0) )
    (compPin "2" (partNum 1) (symPinNum 1) (gateEq 0) (pinEq 0) )
    (attachedPattern (patternNum 1) (patternName "DIP8")
      (numPads 2)
      (padPinMap
        (padNum 1) (compPinRef "1")
        (padNum 2) (compPinRef "2")
      )
    )
  )
)
)file";

// The netlist and design sections that make a PCB design of LibraryFile.
inline const char* const DesignSections = R"file((netlist "Netlist_1"
  (globalAttrs
    (attr "Clearance" "10mil" (pt -0.00001 mm -0.00001 mm) (textStyleRef "(Default)") (constraintUnits mil) )
  )
  (compInst "U1"
    (compRef "DIP8_1")
    (originalName "DIP8")
    (compValue "NE555 \"timer\"")
  )
  (compInst "U2"
    (compRef "dip8_1")
    (originalName "DIP8")
  )
  (net "GND"
    (node "U1" "1")
    (node "u2" "1")
    (attr "Width" "12mil" (pt -0.00001 mm -0.00001 mm) (textStyleRef "(Default)") (constraintUnits mil) )
  )
  (net "VERY_LONG_NET_NAMEDF"
    (node "U1" "2")
  )
  (netClass "A_B"
    (netNameRef "GND")
  )
  (netClass "Power"
    (netNameRef "VERY_LONG_NET_NAMEDF")
  )
  (classToClassRules
    (classNameRef "Power")
    (classNameRef "A B")
    (attr "Clearance" "0.254mm" (pt -0.00001 mm -0.00001 mm) (textStyleRef "(Default)") (constraintUnits mil) )
  )
)
(pcbDesign "PcbDesign_1"
  (pcbDesignHeader
    (workspaceSize 32000mil 32000mil)
    (gridDfns
      (grid "10mil")
    )
    (designInfo
      (fieldSet "(Default)"
        (fieldDef "Date" "09/02/2010")
        (fieldDef "Engineer" "")
      )
    )
    (solderSwell 4mil)
  )
  (layerDef "TOP"
    (layerNum 1)
    (layerType Signal)
    (attr "PadToPadClearance" "10mil" (textStyleRef "(Default)") (constraintUnits mil) )
    (fieldSetRef "(Default)")
  )
  (layerDef "Bottom"
    (layerNum 2)
    (layerType Signal)
    (fieldSetRef "(Default)")
  )
  (layerDef "Board"
    (layerNum 3)
    (layerType NonSignal)
    (fieldSetRef "(Default)")
  )
  (layerDef "Top Silk"
    (layerNum 6)
    (layerType NonSignal)
    (fieldSetRef "(Default)")
  )
  (layerDef "PLANE1"
    (layerNum 21)
    (layerType Plane)
    (netNameRef "GND")
    (fieldSetRef "(Default)")
  )
  (multiLayer
    (pad (padNum 0) (padStyleRef "EF60X40TOP1") (pt 1200mil 800mil) (rotation 90.0)(netNameRef "GND") )
    (via (viaStyleRef "(Default)") (pt 100mil 100mil) )
    (pattern (patternRef "DIP8_1") (refDesRef "U1") (pt 1000mil 2000mil) (rotation 90.0)(isFlipped True)(patternGraphicsNameRef "Primary")
      (patternGraphicsRef
        (patternGraphicsNameRef "Primary")
        (attr "RefDes" "" (pt 0mil 100mil) (isVisible True) (textStyleRef "(Default)") )
      )
    )
  )
  (layerContents (layerNumRef 1)
    (line (pt 0mil 0mil) (pt 100mil 0mil) (width 10mil) (netNameRef "GND") )
    (pcbPoly 

      (pt 0mil 0mil)
      (pt 10mil 0mil)
      (pt 10mil 10mil)
      (netNameRef "GND")
    )
    (copperPour95
      (pourType SolidPour)
      (netNameRef "GND")
      (width 8mil)
      (pcbPoly
        (pt 0mil 0mil)
        (pt 100mil 0mil)
        (netNameRef "GND")
      )
    )
    (dimension
      (dimStyle dim_point_to_point)
      (pt 100mil 200mil) (rotation 0)
      (dimDimLineGraphics
        (dimGraphics
          (dimGraphic (poly
            (pt 0mil 0mil)
            (pt 1mil 1mil)
            (pt 2mil 0mil)
          )
          )
          (dimGraphic (text (pt 1mil 2mil) "100mil" (textStyleRef "(Default)") (rotation 1e-05) (justify Center) (extent 10mil 5mil) )
          )
        )
      )
      (dimPoints
        (pt 100mil 200mil) (pt 600mil 200mil) )
      (dimensionID -1)
    )
  )
  (layerContents (layerNumRef 3)
    (room "RoomA"
    (roomFillPattern roomHatched)
      (roomPlacementSide roomTop)
      (roomInclusionList
        (refDesRef "U2")
      )
      (poly
        (pt 1000mil 1000mil)
      )
    )
  )
  (layerContents (layerNumRef 21)
    (planeObj
      (width 8mil)
      (pcbPoly
        (pt 0mil 0mil)
      )
    )
  )
)
)file";

// LibraryFile as a PCB design.
inline std::string DesignFile() { return std::string(LibraryFile) + DesignSections; }

}  // namespace checkertest
