// The simulated host's own interface to its PCB editor module, besides the
// PcbApi_ functions that the module exports to plug-ins. The host program loads
// the module and finds these functions by name; plug-ins never call them.
#pragma once

#include <cstdint>

#include "board/PcbApi.h"
#include "shell/HostClient.h"

extern "C" {

// Loads a board description (docs/board-format.md) as an open document and
// makes it the current board. Returns the board handle, or 0 with a message
// naming the file, the place in it and what is wrong written into `error`.
// A board opened with a note for the user (a bare number on a board whose
// unit is mm) has the note in `error`, else it is empty.
using HostPcb_OpenDocument_t = pcbapi::THandle(PCBAPI_CALL*)(const char* path, char* error, int32_t size);

// Closes an open document: its board and every object in it are gone, and
// their handles name nothing from then on. Returns 0 when the handle is no
// open board.
using HostPcb_CloseDocument_t = int32_t(PCBAPI_CALL*)(pcbapi::THandle board);

// The document of a board: its file name and whether it is a footprint
// library. Returns 0 when the handle is no open board.
using HostPcb_GetDocumentInfo_t = int32_t(PCBAPI_CALL*)(pcbapi::THandle board, char* fileName, int32_t size,
                                                         uint8_t* isLibrary);

// What the last document load approximated or skipped of a KiCad file: one
// line per kind ("13 oblong holes held as round holes"), or with `each` one
// per object, then one per unknown token skipped.
using HostPcb_LoadNotes_t = void(PCBAPI_CALL*)(uint8_t each, void(PCBAPI_CALL* line)(const char* text, void* context),
                                               void* context);

// Runs a PCB editor command ("PCB:FirstComponent", ...) for the current board.
using HostPcb_RunCommand_t = int32_t(PCBAPI_CALL*)(const char* command, char* parameters, int32_t size);

// The progress display: the host program draws it.
struct HostPcbProgressSink {
    void(PCBAPI_CALL* Init)(const char* caption, int32_t total);
    void(PCBAPI_CALL* Update)();
    void(PCBAPI_CALL* Finish)();
};
using HostPcb_SetProgressSink_t = void(PCBAPI_CALL*)(const HostPcbProgressSink* sink);

// Hands the host program's client to the module (for its SendCommand).
using HostPcb_SetClient_t = void(PCBAPI_CALL*)(host::IHostClient* client);

// The module's object interface (board by handle, layer stack, in-use flags).
using HostPcb_GetServerObjects_t = host::IPcbServerObjects*(PCBAPI_CALL*)();

// Writes a readable account of the board (counts per kind and layer,
// components with their primitives, nets with their pads, rules with what
// they select), one line per call of `line`.
using HostPcb_Describe_t = void(PCBAPI_CALL*)(pcbapi::THandle board, void(PCBAPI_CALL* line)(const char* text,
                                                                                              void* context),
                                              void* context);
// HostPcb_DescribeJson, of the same type: the same account as one JSON
// document (docs/board-format.md, "describe --json"), in one call of `line`.

// One object of a board as the editor holds it: what an audit of an export
// compares the written file with. Texts stay valid during the call only.
enum HostPcbObjectRole : uint8_t {
    HostPcbPrimitive = 0,
    HostPcbDesignator = 1,  // a component's designator text
    HostPcbComment = 2,     // a component's comment text
};
struct HostPcbObjectInfo {
    pcbapi::THandle Handle = 0;
    uint8_t Kind = 0;             // host object kind; 16 (rule) is listed for rooms only
    pcbapi::THostLayer Layer = 0;  // a room's side
    const char* LayerName = "";    // the host's name of the layer
    uint8_t Role = HostPcbPrimitive;
    uint8_t BottomSide = 0;       // a component placed on the bottom side
    pcbapi::THandle Component = 0;  // the owning component, 0 for none
    pcbapi::THandle Group = 0;      // the dimension or coordinate it draws, 0 for none
    const char* Name = "";        // a component's designator, a pad's name, a room's name
    const char* Footprint = "";   // in a footprint library: the footprint it belongs to
    // The object's points: a track's ends, a fill's corners, an arc's centre,
    // an outline's first vertex, a dimension's first reference point, a
    // room's corners; else its position (twice).
    double X1 = 0, Y1 = 0, X2 = 0, Y2 = 0;
    pcbapi::TRect Bounds;         // its extent (a text's without its stroke width); none for a component
    int32_t StrokeWidth = 0;      // a text's
    uint8_t DimensionType = 0;
    uint8_t HasMeasuredObject = 0;  // a dimension's first reference names an object
    double DimensionAngle = 0;
    pcbapi::THostLayer FromLayer = 0, ToLayer = 0;  // a via's end layers
};

// Lists the drawn objects of a board (primitives, components, polygons,
// planes, outlines, dimensions, coordinates and room rules) in host order,
// one call of `object` each; of a footprint library, every footprint's
// primitives, their points and extents taken from the footprint's origin.
// Returns 0 when the handle is no open board. Without an `object` function
// it lists nothing and returns how many objects it would list.
using HostPcb_ListObjects_t = int32_t(PCBAPI_CALL*)(pcbapi::THandle board,
                                                    void(PCBAPI_CALL* object)(const HostPcbObjectInfo* info,
                                                                              void* context),
                                                    void* context);
}
