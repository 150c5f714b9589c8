// The translator of one export run: it reads the board from the host, runs
// the analysis passes and writes the output file section by section.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "board/PcbApi.h"
#include "board/Pcbclass.h"
#include "common/TextFile.h"
#include "platform/Platform.h"
#include "translator/LibraryLists.h"
#include "translator/PatternLists.h"

namespace translator {

// One style: its name and the handle of its representative object.
struct TStyleEntry {
    std::string Name;
    pcbapi::THandle Handle = 0;
};

// Upper-case style names with their positions in a style list: the list's
// look-up without regard to case.
using TStyleIndex = std::unordered_map<std::string, size_t>;

// The plane connection of the pad or via whose style is being written.
struct TPadCache {
    // 0 no connection, 2 direct, anything else a thermal relief.
    uint8_t ConnectionStyle = 0;
    pcbapi::TCoord SpokeWidth = 0;
    uint16_t SpokeCount = 0;
    // The radial width of the relief ring.
    pcbapi::TCoord AirGap = 0;
    // From the hole's edge to the inside of the relief ring.
    pcbapi::TCoord ReliefExpansion = 0;
    // Bit n: the object connects to internal plane n + 1.
    uint16_t ConnectedPlanes = 0;
};

// A point of a dimension's dimPoints record, in host units.
struct TDimensionPoint {
    pcbapi::TCoord X = 0, Y = 0;
};

// What one walk over the board's free objects and one over every
// component's primitives find: per object kind how many there are, and
// the free pads and vias with their positions in the host's order of the
// free objects. An export places no object and removes none, and moving
// an object keeps its place in that order, so one census serves the whole
// export. It stands outside the exporter: nested there, with its default
// member initializers, clang holds it not default-constructible where the
// exporter declares its std::optional of it.
struct TBoardCensus {
    struct TFreeTerminal {
        size_t Position = 0;
        pcbapi::THandle Handle = 0;
        uint8_t Kind = 0;
    };
    std::array<int32_t, 128> Free{}, InComponents{};
    size_t FreeObjectCount = 0;
    std::vector<TFreeTerminal> FreePadsAndVias;
};

class TOrvexExporter {
public:
    TOrvexExporter();
    TOrvexExporter(const TOrvexExporter&) = delete;
    TOrvexExporter& operator=(const TOrvexExporter&) = delete;
    virtual ~TOrvexExporter();

    // Runs the whole export into the target; always true. The output is
    // written to a temporary file and moved onto the target at the end.
    bool ExportBoard(const std::string& targetFileName);

    bool WriteHeader();
    bool WriteLibrarySection();

    // The number of objects of one kind on the board (kind 0: all kinds),
    // counting the primitives inside components; the total of a progress
    // display. It is taken from the census.
    int32_t CountObjects(uint8_t kind);

    // The census of the board (see TBoardCensus), taken at its first use.
    const TBoardCensus& Census();

    // Board pre-passes (SavePrePasses.cpp).
    void AnalyzePrimitives();
    void ReportSkippedPrimitives();
    // True when the object is to be exported: always, unless the user chose
    // to skip what reaches below zero.
    bool NegativeCoordsFilter(pcbapi::THandle handle);
    void ShiftPrimitives();
    // Moves the shift back as far as needed for the board's far edges to
    // stay within the range of a host coordinate, and says so.
    void LimitShiftToRange();
    void RenameComponents();
    void MoveComponentsToTop();
    void ReturnComponents();

    // Styles (SaveStyles.cpp, SaveViaStyles.cpp, SaveTextStyles.cpp). The
    // analysis builds the layer list and classifies pads, vias and texts;
    // pads first the free ones, then those of each component, which decides
    // the representatives and the counters of the names.
    void AnalyzeStyles();
    void AnalyzePads();
    void RegisterPadStyle(const pcb::TPcbPad& pad);
    // "(Default)" when no style of the pad's stem matches it.
    std::string FindPadStyle(pcbapi::THandle pad) const;
    std::string FindPadStyle(const pcb::TPcbPad& pad) const;
    // FindPadStyle of a pad of a component whose footprint is analysed: the
    // style the pad analysis gave it. The component has been moved to the
    // origin since, on the top side where it was analysed, which turns its
    // pads but changes nothing a style is made of.
    std::string AnalysedPadStyle(const pcb::TPcbPad& pad) const;
    static bool PadsMatch(const pcb::TPcbPad& a, const pcb::TPcbPad& b);
    void LoadPadCache(pcbapi::THandle padOrVia);
    bool WritePadStyles();
    bool WritePadStyleDef(const std::string& name, const pcb::TPcbPad& pad);
    // `line` holds the start of a padShape line; the outline's lines are
    // written, and `line` is left holding the indentation of the closing
    // parenthesis, which the caller adds.
    void WriteOctagonShape(std::string& line, pcbapi::TCoord width, pcbapi::TCoord height);
    void AnalyzeVias();
    void RegisterViaStyle(const pcb::TPcbVia& via);
    std::string FindViaStyle(pcbapi::THandle via) const;
    std::string FindViaStyle(const pcb::TPcbVia& via) const;
    static bool ViasMatch(const pcb::TPcbVia& a, const pcb::TPcbVia& b);
    bool WriteViaStyles();
    bool WriteViaStyleDef(const std::string& name, const pcb::TPcbVia& via);
    void AnalyzeTexts();
    void RegisterTextStyle(const pcb::TPcbText& text);
    std::string FindTextStyle(pcbapi::THandle text) const;
    std::string FindTextStyle(const pcb::TPcbText& text) const;
    bool WriteTextStyles();
    bool WriteTextStyleDef(const std::string& name, const pcb::TPcbText& text);

    // Primitive records (SaveRecords.cpp). Each writer reads the object behind
    // the handle and writes one record, or nothing when the negative-coordinate
    // filter rejects the object. The section decides the indentation, whether
    // nets are referenced (design section) and whether pads carry their
    // designator (library section).
    void WriteLineRecord(pcbapi::THandle track);
    void WriteArcRecord(pcbapi::THandle arc);
    void WritePadRecord(pcbapi::THandle pad, int32_t padNumber);
    // A free pad, or its report when it lies on a layer the file does not define.
    void WriteFreePad(pcbapi::THandle pad);
    void WriteViaRecord(pcbapi::THandle via);
    // A free via, or its report when an end lies on a layer the file does not define.
    void WriteFreeVia(pcbapi::THandle via);
    void WriteFillPolygon(pcbapi::THandle fill);
    // A text, or the RefDes or Value attribute for the special strings.
    void WriteTextRecord(pcbapi::THandle text);
    // The lines, arcs and texts that draw the coordinate marker.
    void WriteCoordinate(pcbapi::THandle coordinate);
    // The designator and comment of a placed component (read), relative to
    // its reference point.
    void WriteRefDesAttr(const pcb::TPcbComponent& component);
    void WriteValueAttr(const pcb::TPcbComponent& component);
    // The net reference, indented by `indent` spaces: with `lineEnd` it ends
    // the line, else a space follows it on the open line. Nothing for the
    // host's "(No Net)" and "(Multiple Nets)".
    void WriteNetRef(pcbapi::THandle net, bool lineEnd, int indent);
    void WriteNetNameRef(const std::string& name, bool lineEnd, int indent);
    // "(netNameRef \"<output name>\")" of a net name, empty for the host's
    // names of no single net; and its writing as WriteNetRef says.
    std::string NetRefText(const std::string& name) const;
    void WriteNetRefText(std::string_view text, bool lineEnd, int indent);
    // Text on the open line of the output, and the end of that line.
    void Write(std::string_view text);
    void WriteLine(std::string_view text = {});
    // A coordinate as written: in a footprint library the workspace offset is
    // taken off the pattern being written.
    pcbapi::TCoord Corrected(pcbapi::TCoord value) const;
    // A length in the board's display unit.
    std::string Length(pcbapi::TCoord value) const;
    // Length(value) on the open line, without a string of its own.
    void WriteLength(pcbapi::TCoord value);

    // The design section: its header and layer definitions (SaveDesign.cpp),
    // the placed patterns and the contents of each layer (SaveContents.cpp).
    bool WriteDesignSection();
    bool WriteDesignHeader();
    bool WriteLayerDefs();
    // True when the file defines the layer, so that objects on it can be
    // written: a signal layer or plane that is in the layer stack, a layer of
    // the fixed eleven or one that is enabled. A footprint library's file
    // defines no layers and refers to them all.
    bool IsLayerDefined(uint8_t layer) const;
    // A pad on one layer that the file does not define: it is left out, as
    // its style could only name that layer.
    bool IsPadOnUndefinedLayer(const pcb::TPcbPad& pad) const;
    // The first end of a via (blind or buried) on a layer the file does not
    // define, else NoLayer: such a via is left out, as its style's range
    // could only name that layer.
    pcb::TLayerId ViaEndOnUndefinedLayer(const pcb::TPcbVia& via) const;
    // Leaves a component's pad out of its pattern: reported, and kept out of
    // the nets' nodes.
    void LeaveOutPad(pcbapi::THandle pad, const std::string& component) const;
    // The warning that an object on a layer the file does not define has not
    // been exported: a free one by its place, a component's primitive by the
    // component's designator; a via by its end on that layer. Up to NamedLeftOutLimit objects are named,
    // ReportUndefinedLayerCount counts the rest.
    void ReportOnUndefinedLayer(pcbapi::THandle object, const std::string& component) const;
    void ReportUndefinedLayerCount() const;
    // "(x, y)" in the board's display unit, where the user placed it: the
    // shift for negative coordinates may have moved it for the export.
    std::string PlaceBeforeShift(pcbapi::TCoord x, pcbapi::TCoord y) const;
    static constexpr size_t NamedLeftOutLimit = 100;
    mutable size_t OnUndefinedLayers = 0;
    mutable std::set<pcbapi::THandle> PadsLeftOut;
    bool WriteSignalLayerDef(uint8_t layer, int32_t number);
    bool WriteNonSignalLayerDef(uint8_t layer, int32_t number);
    bool WritePlaneLayerDef(uint8_t layer, int32_t number);
    // The net of the first split plane on the layer that has one; "(No Net)"
    // when none has.
    std::string FindSplitPlaneNet(uint8_t layer) const;
    // The six clearances the host's rules give between scratch objects.
    void WriteLayerClearances(uint8_t layer);
    bool WriteMultiLayer();
    void WritePlacedPattern(const pcb::TPcbComponent& component);
    bool WriteLayerContents();
    // Adds the board's room rules to Rooms; true when there were any.
    bool CollectRooms();

    // Netlist (SaveNetlist.cpp).
    bool WriteNetlist();
    bool WriteGlobalAttrs();
    bool WriteCompInsts();
    bool WriteNets();
    bool WriteNetClasses();
    bool WriteClassToClassRules();
    // Reads the board's rules into NetlistRules; the rule look-ups below
    // answer from it.
    void ReadNetlistRules();
    pcbapi::THandle FindDefaultRule(uint8_t kind) const;
    pcbapi::THandle FindClassRule(pcbapi::THandle netClass, uint8_t kind) const;
    // The same for the class of that name: a class read with all its members
    // need not be read again for its name.
    pcbapi::THandle FindClassRule(const std::string& className, uint8_t kind) const;
    static bool IsAllScopedRule(pcbapi::THandle rule);
    // IsAllScopedRule answered from NetlistRules, for a rule read there.
    bool IsAllScopedNetlistRule(pcbapi::THandle rule) const;
    static bool IsTwoScopeRule(uint8_t kind);
    // The class name of an InNetClass('name') scope; false for any other scope.
    static bool ParseInNetClass(const std::string& scope, std::string& className);
    void WriteNetRuleAttrs(pcbapi::THandle net);
    void WriteClassRuleAttrs(const std::string& className);
    // Gives every net and net class its output name; done once per export,
    // before the netlist.
    void NameNetsAndClasses();
    // The one name under which a net appears in every record of the output:
    // its short name, unless that is the short name of an earlier net
    // (compared without regard to case). A name that is no net of the board
    // gets its short name. Not escaped.
    std::string NetOutputName(pcbapi::THandle net) const;
    std::string NetOutputName(const std::string& netName) const;
    // The same for a net class that is written as a netClass record; by its
    // name the first such class of the name, and the empty text when there
    // is none.
    std::string ClassOutputName(pcbapi::THandle netClass) const;
    std::string ClassOutputName(const std::string& className) const;

    // A design rule as the netlist reads it.
    struct TRuleEntry {
        pcbapi::THandle Handle = 0;
        uint8_t Kind = 0;
        std::string Scope1, Scope2;
    };
    std::vector<TRuleEntry> NetlistRules;
    // The position of each rule in NetlistRules.
    std::unordered_map<pcbapi::THandle, size_t> NetlistRulePositions;
    // Positions in NetlistRules of the first rule of a kind that FindClassRule
    // matches with every class (by kind), and with one class (by the kind's
    // byte followed by the class name).
    std::unordered_map<uint8_t, size_t> FirstEveryClassRule;
    std::unordered_map<std::string, size_t> FirstClassRule;
    std::unordered_map<pcbapi::THandle, std::string> NetOutputNames, ClassOutputNames;
    std::unordered_map<std::string, std::string> NetOutputNamesByName, ClassOutputNamesByName;
    // NetRefText of each net referenced since the nets were named: a net's
    // name is asked of the host once, not for every track on it.
    std::unordered_map<pcbapi::THandle, std::string> NetRefTexts;
    // The last net referenced and its text in NetRefTexts: the records of
    // one net mostly follow each other, and on a large board a look-up in
    // the table is a miss of the cache.
    pcbapi::THandle LastRefNet = 0;
    const std::string* LastRefText = nullptr;
    // The instance name of each component whose compInst was written.
    std::unordered_map<pcbapi::THandle, std::string> CompInstNames;

    // Footprint patterns and component definitions of a PCB design
    // (SavePatterns.cpp, SaveCompDefs.cpp).
    // Per component: its pad names made unique in the host (the pattern
    // does that as it reads the pads), then its pattern.
    void AnalyzeComponents();
    void BuildPattern(pcbapi::THandle component);
    bool WritePatternDefs();
    bool WriteCompDefs();
    bool WriteDesignCompDef(size_t patternIndex);
    // The entry of ComponentPatterns that holds the component (the first);
    // -1 for a component without one.
    int32_t ComponentPatternOf(pcbapi::THandle component) const;
    // The position in Patterns of the pattern filed under the unique name
    // (without regard to case); -1 for none.
    int32_t PatternIndexOf(const std::string& uniqueName) const;
    // The names under which the file defines the pattern and the component
    // definition of a unique pattern name (ComponentPatterns' names): every
    // reference to them must use these. Not escaped; they are quoted values.
    std::string PatternRefName(const std::string& uniqueName) const;
    std::string CompDefRefName(const std::string& uniqueName) const;
    // The base name of a component that names neither footprint nor
    // designator: the host workspace's name for it, "Footprint" when the host
    // offers none.
    std::string FallbackFootprintName() const;

    // Footprint library documents (SaveLibrary.cpp, SaveLibraryPatterns.cpp):
    // the walk through the footprints with the host's navigation commands,
    // and one pattern and one component definition per footprint, written
    // from the host objects.
    void CollectLibrary();
    // Runs the navigation command and names the footprint current afterwards.
    std::string GoToFootprint(const char* command);
    void CollectFootprint(const std::string& name);
    TFootprintExtents FootprintExtents(size_t index) const;
    // Gives every footprint the names of its definitions, unique in the file.
    void AssignLibraryNames();
    bool WriteLibraryPatterns();
    bool WriteLibraryPattern(size_t index);
    bool WriteLibraryMultiLayer(size_t index);
    bool WriteLibraryLayerContents(size_t index, uint8_t layer);
    void WriteLibraryPrimitive(const TLibraryPrimitive& primitive);
    bool WriteLibraryCompDef(size_t index);

    // Copper pours, split planes, dimensions and rooms of the design section
    // (SavePours.cpp, SaveDimensions.cpp, SaveRooms.cpp).
    void WriteCopperPour(pcbapi::THandle polygon);
    void WritePlaneObject(pcbapi::THandle splitPlane);
    static std::string PourTypeName(const pcb::TPcbPolygon& polygon);
    // True when an arc segment was met.
    bool WriteOutlinePoints(std::span<const pcbapi::TOutlineSegment> segments, bool shift);
    bool OutlineShift() const;
    void WriteDimension(pcbapi::THandle dimension);
    void WriteLinearDimension(const pcb::TPcbDimension& dimension);
    void WriteAngularDimension(const pcb::TPcbDimension& dimension);
    void WriteRadialDimension(const pcb::TPcbDimension& dimension);
    void WriteLeaderDimension(const pcb::TPcbDimension& dimension);
    void WriteDatumDimension(const pcb::TPcbDimension& dimension);
    void WriteBaselineDimension(const pcb::TPcbDimension& dimension);
    void WriteCenterDimension(const pcb::TPcbDimension& dimension);
    void WriteRadialDiameterDimension(const pcb::TPcbDimension& dimension);
    void WriteDimensionHeader(const pcb::TPcbDimension& dimension);
    void WriteDimLine(pcbapi::THandle track);
    void WriteDimLine(pcbapi::TCoord x1, pcbapi::TCoord y1, pcbapi::TCoord x2, pcbapi::TCoord y2, pcbapi::TCoord width);
    void WriteDimArc(pcbapi::THandle arc);
    void WriteDimArrow(pcbapi::THandle trackA, pcbapi::THandle trackB);
    void WriteDimText(pcbapi::THandle text);
    void WriteDimPoints(const pcb::TPcbDimension& dimension);
    void WriteDimensionEnd(const pcb::TPcbDimension& dimension);
    // One graphics group of a dimension with its dimGraphics lists; list i is
    // filled by writeList(i). A group without lists is written empty.
    void WriteDimGraphicsGroup(std::string_view group, size_t lists = 0,
                               const std::function<void(size_t)>& writeList = {});
    // Entry k of DimensionPoints; (0, 0) for an entry not set.
    TDimensionPoint DimensionPoint(size_t k) const;
    bool WriteRooms();
    void WriteRoomInclusionList(pcbapi::THandle rule);

    // Per host layer: IsLayerDefined's answer, 1 yes, 2 no, 0 not asked yet.
    mutable std::array<uint8_t, 256> LayerDefinedCache{};
    // Empty before the census is first used.
    std::optional<TBoardCensus> BoardCensus;
    // The board of the run, read from the host when the exporter is created.
    std::unique_ptr<pcb::TPcbBoard> Board;
    common::TTextFile OutFile;
    std::vector<uint8_t> LayerList;
    std::vector<TStyleEntry> PadStyles;
    std::vector<TStyleEntry> ViaStyles;
    std::vector<TStyleEntry> TextStyles;
    TStyleIndex PadStyleIndex, ViaStyleIndex, TextStyleIndex;
    // The style of every pad the pad analysis registered, the one it matched
    // or the one it founded, as its position in PadStyles; sorted by pad once
    // the analysis is done. A large board has too many pads for a table of
    // nodes to stay in the cache.
    std::vector<std::pair<pcbapi::THandle, size_t>> RegisteredPadStyles;
    TPadCache PadCache;
    // Index in Patterns of the footprint being written; -1 outside.
    int32_t CurrentPatternIndex = -1;
    // The unique patterns in order of creation, and the pattern of every
    // component in component order (ComponentPatternIndex: the first entry of
    // each component).
    std::vector<TPatternEntry> Patterns;
    // The unique names of Patterns, each with its position there.
    TNameList PatternNames;
    std::vector<TComponentPatternEntry> ComponentPatterns;
    std::unordered_map<pcbapi::THandle, size_t> ComponentPatternIndex;
    // The variants of each footprint name, so that naming one costs the same
    // however many there are: by base name and signature under the first
    // name, the patterns filed in variant order; by base name, the lowest
    // variant number that may still be free.
    std::unordered_map<std::string, std::vector<size_t>> PatternVariants;
    std::unordered_map<std::string, int> NextPatternVariant;
    // Work list of the writers; empty between uses.
    TNameList ScratchNames;
    // Components moved from the bottom to the top layer for the library
    // section; none outside that time.
    std::unique_ptr<std::vector<pcbapi::THandle>> MovedComponents;
    bool InDesignSection = false;
    std::string TargetFileName;
    pcbapi::TCoord ShiftX = 0;
    pcbapi::TCoord ShiftY = 0;
    // 0 leave as is, 1 skip, 2 shift (the negative-coordinates dialog's modes).
    uint8_t NegativeCoordsMode = 0;
    // A RefDes attribute came from the current library footprint's own texts.
    bool RefDesWritten = false;
    // The points of the dimension being written: the constructed points and
    // those of its texts. It grows with the drawing, so that no dimension is
    // too large for it.
    std::vector<TDimensionPoint> DimensionPoints;
    // What has been written of the output's current line.
    std::string OpenLine;
    // Room rules of the board, collected when the Board layer is written.
    std::vector<pcbapi::THandle> Rooms;
    // Library document: per footprint of the walk, its objects, its pads
    // sorted by pad name and its extent.
    std::vector<TLibraryPattern> LibraryPatterns;
    // The footprint names of LibraryPatterns, each with its position there.
    TNameList LibraryPatternNames;
    std::vector<std::vector<pcbapi::THandle>> LibraryPadLists;
    std::vector<TFootprintExtents> LibraryExtents;
    // The numbered pads of each footprint that has pads, as its pattern was
    // written; per footprint written its position in ComponentPadsList or -1,
    // and one spare entry at the end.
    std::vector<std::pair<std::string, TComponentPads>> ComponentPadsList;
    std::vector<int32_t> ComponentPadsIndex = std::vector<int32_t>(1, 0);
};

// The designator made unique against the used ones (given in upper case;
// compared without regard to case) by counting up its trailing number: R1
// gives R2, U09 U10, C C2.
std::string UniqueDesignator(std::string name, const std::set<std::string>& usedUpper);

// The first five objects a dimension draws with on its layer: its texts, then
// its tracks; the first becomes `text`, the next four `tracks`. True when all
// five were found.
bool FindDimensionParts(const pcb::TPcbDimension& dimension, pcb::TPcbText& text, pcb::TPcbTrack (&tracks)[4]);

// The direction from the second point to the first, in degrees 0 to 360.
double DirectionAngle(double x1, double y1, double x2, double y2);

// The host length nearest to the value, limited to the range of a host length
// (0 for a value that is not a number).
pcbapi::TCoord RoundToCoord(double value);

// True when the arc's start point lies within 10 mil of the vertex in X and Y.
bool IsVertexAtArcStart(pcbapi::TCoord centreX, pcbapi::TCoord centreY, pcbapi::TCoord vertexX,
                        pcbapi::TCoord vertexY, pcbapi::TCoord radius, double startAngle);

// The name a room is written under: cut to 20 characters, spaces made
// underscores, and counted up while a name written before equals it without
// regard to case.
std::string UniqueRoomName(std::string_view ruleName, const std::set<std::string>& writtenUpper);

// The target's name of a host layer ("TOP", "INT1", "Top Silk", ...); empty
// for an id without one.
std::string TargetLayerName(uint8_t layer);

// The header's time stamp line for a local date and time.
std::string TimeStampRecord(const platform::LocalDateTime& t);

// The header of a component definition with its number of pins.
void WriteCompHeader(common::TTextFile& file, size_t pins);

// Writes the progress display's caption, cut to 255 characters.
void PercentInit(const std::string& caption, int32_t total);

}  // namespace translator
