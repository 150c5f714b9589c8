#include "Fixture.h"

namespace hostpcb::test {
namespace {

const char* Board = R"json({
  "nets": ["GND", "VCC"],
  "components": [
    {"designator": "U1", "x": 1000, "y": 1000, "primitives": [
      {"kind": "pad", "name": "1", "x": -50, "layer": "TopLayer", "net": "GND"},
      {"kind": "pad", "name": "2", "x": 50, "layer": "TopLayer", "net": "VCC"},
      {"kind": "track", "x1": -100, "y1": 50, "x2": 100, "y2": 50, "layer": "TopOverlay"}]}
  ],
  "objects": [
    {"kind": "track", "x1": 0, "y1": 0, "x2": 100, "y2": 0, "layer": "TopLayer", "net": "GND"},
    {"kind": "track", "x1": 0, "y1": 0, "x2": 0, "y2": 100, "layer": "BottomLayer"},
    {"kind": "pad", "name": "T", "hole": 30, "net": "GND"},
    {"kind": "dimension", "references": [{"x": 0, "y": 0}, {"x": 100, "y": 0}],
     "drawing": [{"kind": "text", "text": "100mil"}, {"kind": "track", "x2": 100}]}
  ]
})json";

uint8_t KindOf(THandle h) { return static_cast<uint8_t>(PcbApi_GetObjectIdFromObjectHandle(h) & 0x7F); }

TEST(Iteration, MethodOneLeavesOutOwnedObjects) {
    THandle board = Open(Board);
    EXPECT_EQ(Walk(board, KindTrack, 1).size(), 2u);  // the two free tracks
    EXPECT_EQ(Walk(board, KindTrack, 0).size(), 4u);  // also the component's and the dimension's
    EXPECT_EQ(Walk(board, KindPad, 1).size(), 1u);
    EXPECT_EQ(Walk(board, KindPad, 0).size(), 3u);
}

TEST(Iteration, KindZeroWalksEverythingInHostOrder) {
    THandle board = Open(Board);
    std::vector<THandle> all = Walk(board, 0, 0);
    EXPECT_TRUE(std::is_sorted(all.begin(), all.end()));
    // nets, the component with its two texts and three primitives, four objects, the dimension's drawing
    EXPECT_EQ(all.size(), 2u + 1 + 2 + 3 + 4 + 2);
    EXPECT_EQ(KindOf(all[0]), KindNet);
    EXPECT_EQ(KindOf(all[2]), KindComponent);
}

TEST(Iteration, LayerFilter) {
    THandle board = Open(Board);
    std::vector<THandle> bottom = Walk(board, 0, 1, 32);
    ASSERT_EQ(bottom.size(), 1u);
    EXPECT_EQ(KindOf(bottom[0]), KindTrack);
    EXPECT_EQ(Walk(board, KindPad, 0, 1).size(), 2u);             // the component's surface pads
    EXPECT_EQ(Walk(board, KindPad, 0, 74).size(), 1u);            // the free through-hole pad
    EXPECT_EQ(Walk(board, KindTrack, 0, pcbapi::HostSignalLayers).size(), 2u);
}

TEST(Iteration, Containers) {
    THandle board = Open(Board);
    THandle u1 = ComponentByDesignator(board, "U1");
    EXPECT_EQ(Walk(u1, 0, 0).size(), 5u);  // designator, comment, two pads, a track
    EXPECT_EQ(Walk(u1, KindPad, 0).size(), 2u);
    EXPECT_EQ(Walk(u1, 0, 0, 33).size(), 3u);  // the overlay track and both texts
    THandle gnd = NetByName(board, "GND");
    EXPECT_EQ(Walk(gnd, 0, 0).size(), 2u);  // the net's pads, not its track
    THandle dim = Walk(board, KindDimension, 0).at(0);
    std::vector<THandle> drawing = Walk(dim, 0, 0);
    ASSERT_EQ(drawing.size(), 2u);
    EXPECT_EQ(KindOf(drawing[0]), KindText);
    pcbapi::TTrackRecord t;
    PcbApi_QueryTrack(1, drawing[1], &t);
    EXPECT_EQ(t.OwnerGroup, dim);
    EXPECT_EQ(t.Common.Layer, 57);  // the dimension's layer
}

TEST(Iteration, NoIteratorForAPrimitive) {
    THandle board = Open(Board);
    THandle track = Walk(board, KindTrack, 1).at(0);
    EXPECT_EQ(PcbApi_CreateIterator(track, 0, 0, 0), 0u);
    EXPECT_EQ(PcbApi_GetFirstObject(0), 0u);
}

TEST(Iteration, SurvivesRemovalWhileWalking) {
    THandle board = Open(Board);
    THandle it = PcbApi_CreateIterator(board, KindTrack, 0, 0);
    THandle first = PcbApi_GetFirstObject(it);
    THandle second = PcbApi_GetNextObject(it);
    EXPECT_EQ(PcbApi_DeleteObjectFromContainer(board, second), 0);
    THandle third = PcbApi_GetNextObject(it);
    EXPECT_NE(third, 0u);
    EXPECT_NE(third, second);
    EXPECT_GT(third, first);
    PcbApi_DestroyIterator(it);
}

// Changes made between two steps of a walk: the next step goes on after the
// object the walk stood on, in the indexes as they are now. A walk by layer
// goes through the layer's index, a walk of every track through the kind's.
TEST(Iteration, StepsFollowChangesMadeBetweenThem) {
    const std::string board = R"json({"objects": [
      {"kind": "track", "x2": 10, "layer": "TopLayer"}, {"kind": "track", "x2": 11, "layer": "TopLayer"},
      {"kind": "track", "x2": 12, "layer": "TopLayer"}, {"kind": "track", "x2": 13, "layer": "TopLayer"},
      {"kind": "track", "x2": 14, "layer": "TopLayer"}, {"kind": "track", "x2": 15, "layer": "TopLayer"},
      {"kind": "track", "x2": 20, "layer": "BottomLayer"}, {"kind": "track", "x2": 21, "layer": "BottomLayer"},
      {"kind": "track", "x2": 22, "layer": "BottomLayer"}]})json";
    const auto setLayer = [](THandle track, THostLayer layer) {
        pcbapi::TTrackRecord t{};
        PcbApi_QueryTrack(1, track, &t);
        t.Common.Layer = layer;
        PcbApi_QueryTrack(0, track, &t);
    };
    // The walk's tracks by their x2, 99 for the one added during the walk.
    const auto x2Of = [](THandle track) {
        pcbapi::TTrackRecord t{};
        PcbApi_QueryTrack(1, track, &t);
        return static_cast<int>(t.X2 / 10000);
    };
    struct Case {
        THostLayer layer;
        std::vector<int> expected;
    };
    for (const Case& c : {Case{1, {10, 11, 12, 14, 15, 20, 99}}, Case{0, {10, 11, 12, 13, 14, 15, 20, 21, 22, 99}}}) {
        THandle b = Open(board);
        const std::vector<THandle> tracks = Walk(b, KindTrack, 0);
        ASSERT_EQ(tracks.size(), 9u);
        THandle it = PcbApi_CreateIterator(b, KindTrack, 0, c.layer);
        std::vector<int> seen;
        int step = 0;
        for (THandle h = PcbApi_GetFirstObject(it); h != 0; h = PcbApi_GetNextObject(it), ++step) {
            seen.push_back(x2Of(h));
            if (step == 0) {
                EXPECT_EQ(PcbApi_DeleteObjectFromContainer(b, h), 0);  // the one it stands on
            } else if (step == 1) {
                setLayer(tracks[3], 32);  // ahead, out of the top layer
                setLayer(tracks[6], 1);   // ahead, into it
            } else if (step == 2) {
                setLayer(h, 32);          // the one it stands on, out of the top layer
                setLayer(tracks[1], 32);  // behind
                THandle added = PcbApi_CreateObject(KindTrack);
                pcbapi::TTrackRecord t{};
                PcbApi_QueryTrack(1, added, &t);
                t.X2 = 990000;
                PcbApi_QueryTrack(0, added, &t);
                EXPECT_EQ(PcbApi_AddObjectToContainer(b, added), 0);
            }
        }
        PcbApi_DestroyIterator(it);
        EXPECT_EQ(seen, c.expected) << "layer " << c.layer;
    }
}

// A component's primitives walked while each one is taken out of it and the
// component is turned over: every primitive comes once, in host order.
TEST(Iteration, ContainerWalkSurvivesRemovalAndFlipping) {
    THandle board = Open(Board);
    THandle u1 = ComponentByDesignator(board, "U1");
    const std::vector<THandle> before = Walk(u1, 0, 0);
    std::vector<THandle> seen;
    THandle it = PcbApi_CreateIterator(u1, 0, 0, 0);
    for (THandle h = PcbApi_GetFirstObject(it); h != 0; h = PcbApi_GetNextObject(it)) {
        seen.push_back(h);
        pcbapi::TComponentRecord comp{};
        PcbApi_QueryComponent(1, u1, &comp);
        comp.Common.Layer = comp.Common.Layer == 1 ? 32 : 1;
        EXPECT_EQ(PcbApi_QueryComponent(2, u1, &comp), 0);
        EXPECT_EQ(PcbApi_DeleteObjectFromContainer(u1, h), 0);
    }
    PcbApi_DestroyIterator(it);
    EXPECT_EQ(seen, before);
    EXPECT_TRUE(Walk(u1, 0, 0).empty());
}

// A walk of free objects (method 1) follows an object taken into a component
// and out again, through every index a board walk may use.
TEST(Iteration, FreeWalksFollowOwnership) {
    THandle board = Open(Board);
    THandle u1 = ComponentByDesignator(board, "U1");
    THandle track = Walk(board, KindTrack, 1, 1).at(0);  // the free track on the top layer
    const auto counts = [&] {
        return std::vector<size_t>{Walk(board, KindTrack, 1).size(), Walk(board, 0, 1).size(),
                                   Walk(board, 0, 1, 1).size()};
    };
    const std::vector<size_t> free = counts();
    ASSERT_EQ(PcbApi_AddObjectToContainer(u1, track), 0);
    std::vector<size_t> owned = free;
    for (size_t& n : owned) --n;
    EXPECT_EQ(counts(), owned);
    ASSERT_EQ(PcbApi_DeleteObjectFromContainer(u1, track), 0);
    EXPECT_EQ(counts(), free);
}

// Iterators stepped in turn each keep their own place; a destroyed one's
// handle finds nothing, also when it was not the last made.
TEST(Iteration, InterleavedIteratorsAndStaleHandles) {
    THandle board = Open(Board);
    const std::vector<THandle> all = Walk(board, 0, 0);
    const std::vector<THandle> tracks = Walk(board, KindTrack, 0);
    THandle a = PcbApi_CreateIterator(board, 0, 0, 0);
    THandle b = PcbApi_CreateIterator(board, KindTrack, 0, 0);
    std::vector<THandle> seenA{PcbApi_GetFirstObject(a)}, seenB{PcbApi_GetFirstObject(b)};
    for (THandle h = PcbApi_GetNextObject(b); h != 0; h = PcbApi_GetNextObject(b)) {
        seenB.push_back(h);
        seenA.push_back(PcbApi_GetNextObject(a));
    }
    EXPECT_EQ(seenB, tracks);
    EXPECT_EQ(PcbApi_DestroyIterator(a), 0);
    EXPECT_EQ(PcbApi_GetNextObject(a), 0u);
    EXPECT_EQ(PcbApi_GetFirstObject(a), 0u);
    EXPECT_EQ(PcbApi_DestroyIterator(a), 1);
    EXPECT_EQ(PcbApi_GetFirstObject(b), tracks.front());
    EXPECT_EQ(PcbApi_DestroyIterator(b), 0);
    EXPECT_EQ(PcbApi_GetFirstObject(b), 0u);
    seenA.resize(tracks.size());
    EXPECT_EQ(seenA, std::vector<THandle>(all.begin(), all.begin() + static_cast<std::ptrdiff_t>(tracks.size())));
}

TEST(Iteration, ScratchObjectsJoinAndLeave) {
    THandle board = Open(Board);
    size_t before = Walk(board, KindPad, 1).size();
    THandle pad = PcbApi_CreateObject(KindPad);
    ASSERT_NE(pad, 0u);
    EXPECT_EQ(Walk(board, KindPad, 1).size(), before);  // not placed yet
    EXPECT_EQ(PcbApi_AddObjectToContainer(board, pad), 0);
    std::vector<THandle> pads = Walk(board, KindPad, 1);
    EXPECT_EQ(pads.back(), pad);  // at the end of the host order
    EXPECT_EQ(PcbApi_DeleteObjectFromContainer(board, pad), 0);
    EXPECT_EQ(Walk(board, KindPad, 1).size(), before);
    EXPECT_EQ(PcbApi_DestroyObject(pad), 0);
    EXPECT_EQ(PcbApi_GetObjectIdFromObjectHandle(pad), 0);
    THandle next = PcbApi_CreateObject(KindPad);
    EXPECT_GT(next, pad);  // handles are never reused
    PcbApi_DestroyObject(next);
}

TEST(Iteration, DestroyingAComponentTakesItsPrimitives) {
    THandle board = Open(Board);
    THandle u1 = ComponentByDesignator(board, "U1");
    std::vector<THandle> prims = Walk(u1, 0, 0);
    EXPECT_EQ(PcbApi_DestroyObject(u1), 0);
    for (THandle h : prims) EXPECT_EQ(PcbApi_GetObjectIdFromObjectHandle(h), 0);
    EXPECT_EQ(Walk(NetByName(board, "GND"), 0, 0).size(), 1u);
}

TEST(Iteration, SpatialIteratorByKindsLayersAndRectangle) {
    THandle board = Open(Board);
    pcbapi::THostLayerSet layers;
    layers.Count = 1;
    layers.Layers[0] = 1;
    pcbapi::TRect rect{-10000, -10000, 20000000, 20000000};
    THandle it = PcbApi_CreateSpatialIterator(board, &rect, (1u << KindTrack) | (1u << KindPad), &layers);
    std::vector<uint8_t> kinds;
    uint8_t kind = 0;
    for (THandle h = PcbApi_GetFirstSpatialObject(it, &kind); h; h = PcbApi_GetNextSpatialObject(it, &kind))
        kinds.push_back(kind);
    PcbApi_DestroyIterator(it);
    EXPECT_EQ(kinds, (std::vector<uint8_t>{KindPad, KindPad, KindTrack}));
    pcbapi::TRect away{50000000, 50000000, 60000000, 60000000};
    it = PcbApi_CreateSpatialIterator(board, &away, 0xFFFFFFFFu, nullptr);
    EXPECT_EQ(PcbApi_GetFirstSpatialObject(it, &kind), 0u);
    PcbApi_DestroyIterator(it);
}

// The spatial iterator answers from an index: what every rectangle gets is
// what a test of every object's extent gives, also after objects moved,
// changed size or were added.
TEST(Iteration, SpatialIteratorAnswersAsAScanWould) {
    std::string objects;
    for (int i = 0; i < 400; ++i)
        objects += (i ? "," : "") + std::string(R"({"kind": "track", "x1": )") + std::to_string(i % 20 * 300) +
                   R"(, "y1": )" + std::to_string(i / 20 * 300) + R"(, "x2": )" + std::to_string(i % 20 * 300 + 50 + i) +
                   R"(, "y2": )" + std::to_string(i / 20 * 300 + 20) + "}";
    THandle board = Open(R"({"objects": [)" + objects + R"(, {"kind": "track", "x2": 6000, "y2": 6000}]})");
    const auto spatial = [&](const pcbapi::TRect& rect) {
        std::vector<THandle> found;
        uint8_t kind = 0;
        THandle it = PcbApi_CreateSpatialIterator(board, &rect, 0xFFFFFFFFu, nullptr);
        for (THandle h = PcbApi_GetFirstSpatialObject(it, &kind); h; h = PcbApi_GetNextSpatialObject(it, &kind))
            found.push_back(h);
        PcbApi_DestroyIterator(it);
        return found;
    };
    const auto scan = [&](const pcbapi::TRect& rect) {
        std::vector<THandle> found;
        for (THandle h : Walk(board, 0, 0)) {
            pcbapi::TRect r{};
            PcbApi_QueryObjectBoundingRectangle(h, &r);
            if (r.Left <= rect.Right && r.Right >= rect.Left && r.Bottom <= rect.Top && r.Top >= rect.Bottom)
                found.push_back(h);
        }
        return found;
    };
    const std::vector<pcbapi::TRect> rects = {
        {0, 0, 10, 10}, {2990000, 2990000, 3010000, 3010000}, {-100, -100, 100000000, 100000000},
        {5000000, 100, 4000000, 200}, {1000000, 1000000, 1000000, 1000000}, {-900000000, -900000000, -800000000, 0},
    };
    const auto compare = [&](const char* when) {
        for (const pcbapi::TRect& rect : rects) EXPECT_EQ(spatial(rect), scan(rect)) << when << " " << rect.Left;
    };
    compare("as loaded");
    std::vector<THandle> tracks = Walk(board, KindTrack, 0);
    pcbapi::TTrackRecord track{};
    PcbApi_QueryTrack(1, tracks[5], &track);
    track.Common.X = 29950000;
    track.Common.Y = 29950000;
    PcbApi_QueryTrack(0, tracks[5], &track);
    PcbApi_QueryTrack(1, tracks[7], &track);
    track.Width = 60000000;
    PcbApi_QueryTrack(0, tracks[7], &track);
    compare("after moves");
    THandle added = PcbApi_CreateObject(KindTrack);
    PcbApi_AddObjectToContainer(board, added);
    compare("after an addition");
}

}  // namespace
}  // namespace hostpcb::test
