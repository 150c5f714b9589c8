// Where objects live: blocks handed out in turn, with the kind's values
// behind the object, and given back when an object is destroyed.
#include <gtest/gtest.h>

#include <cstdint>

#include "Database.h"

namespace hostpcb::test {
namespace {

// Pointers become integers so the tests can check alignment and the distance between blocks.
uintptr_t Address(const void* p) { return reinterpret_cast<uintptr_t>(p); }

TEST(ObjectStore, HandsOutBlocksInTurnAndFreedOnesAgain) {
    ObjectStore store;
    void* a = store.Allocate(100);
    void* b = store.Allocate(100);
    void* c = store.Allocate(40);
    EXPECT_EQ(Address(a) % ObjectStore::Alignment, 0u);
    // Each 100-byte request takes a 128-byte block, so blocks handed out in turn lie 128 bytes
    // apart; c shows that a 40-byte request still starts right after b.
    EXPECT_EQ(Address(b), Address(a) + 128);
    EXPECT_EQ(Address(c), Address(b) + 128);
    store.Free(a, 100);
    // A freed block goes only to a request of the same rounded size: 40 rounds to another size and
    // gets a fresh block, while 127 rounds to 128 like 100 and gets a back.
    EXPECT_NE(store.Allocate(40), a);  // another size
    EXPECT_EQ(store.Allocate(127), a);  // the same rounded size
    void* big = store.Allocate(3 << 20);  // beyond a chunk
    EXPECT_NE(big, nullptr);
    // Blocks handed out after the large one are still aligned.
    EXPECT_EQ(Address(store.Allocate(16)) % ObjectStore::Alignment, 0u);
    store.Release();
}

TEST(ObjectStore, ObjectsOfEveryKindHoldTheirValuesBehindThem) {
    Database db;
    uintptr_t last = 0;
    // Kind 0 is skipped, and kinds that cannot be created are passed over.
    for (uint8_t kind = 1; kind < KindCount; ++kind) {
        if (!IsCreatableKind(kind)) continue;
        Object& o = db.Create(kind);
        EXPECT_GT(Address(&o), last) << KindName(kind);  // in creation order
        last = Address(&o);
        if (o.values) {
            // Where a kind has values, they sit ObjectRoomOffset bytes past the object's start, in
            // the same block.
            EXPECT_EQ(Address(o.values), Address(&o) + ObjectRoomOffset) << KindName(kind);
        }
        db.SetDefaults(o);
        EXPECT_TRUE(!o.values || o.valuesInRoom) << KindName(kind);
    }
    Object& pad = db.Create(KindPad);
    ASSERT_NE(pad.pad(), nullptr);
    // The long name needs memory beyond the string's own room; SetDefaults must still reset it to
    // empty.
    pad.pad()->name = "a name too long for the string's own room";
    // The accessor of another kind gives null, so a pad is never read as a track.
    EXPECT_EQ(pad.track(), nullptr);
    db.SetDefaults(pad);
    EXPECT_EQ(pad.pad()->name, "");
}

TEST(ObjectStore, DestroyedObjectsLeaveTheirMemoryToNewOnes) {
    Database db;
    Object& keep = db.Create(KindNet);
    Object& track = db.Create(KindTrack);
    const void* freed = &track;
    const THandle handle = track.handle;
    db.Destroy(track);
    EXPECT_EQ(db.Find(handle), nullptr);
    Object& again = db.Create(KindTrack);
    // The destroyed track's block goes to the next track, but under a new handle, so the old
    // handle finds nothing.
    EXPECT_EQ(&again, freed);
    EXPECT_NE(again.handle, handle);
    // The reused memory holds default values, not the destroyed track's.
    EXPECT_EQ(again.track()->width, TrackData{}.width);
    EXPECT_EQ(db.Find(again.handle), &again);
    EXPECT_EQ(db.Find(keep.handle), &keep);
}

TEST(ObjectStore, AnObjectOutsideTheStoreHoldsItsValuesApart) {
    // An object made on the stack, not by the store, keeps its values in memory apart from itself.
    Object o;
    o.MakeValues<TextData>();
    ASSERT_NE(o.text(), nullptr);
    EXPECT_FALSE(o.valuesInRoom);
    o.text()->text = "a text long enough to need memory of its own";
    // Making values of another kind replaces the text, so the text accessor gives null afterwards.
    o.MakeValues<ArcData>();
    EXPECT_EQ(o.text(), nullptr);
    ASSERT_NE(o.arc(), nullptr);
    o.DropValues();
    EXPECT_EQ(o.arc(), nullptr);
}

}  // namespace
}  // namespace hostpcb::test
