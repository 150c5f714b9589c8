// The content indexes: a sorted array of handles with gaps where objects left.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "Database.h"

namespace hostpcb::test {
namespace {

std::vector<THandle> Handles(const HandleMap& m) {
    std::vector<THandle> out;
    for (const auto& [h, o] : m) out.push_back(h);
    return out;
}

TEST(HandleMap, KeepsHandleOrderThroughGapsAndReturns) {
    std::vector<Object> objects(10);
    HandleMap m;
    for (THandle h : {2u, 4u, 6u, 8u}) m.insert_or_assign(h, &objects[h]);
    m.insert_or_assign(5, &objects[5]);  // out of order
    EXPECT_EQ(Handles(m), (std::vector<THandle>{2, 4, 5, 6, 8}));
    EXPECT_EQ(m.erase(4), 1u);
    EXPECT_EQ(m.erase(4), 0u);
    EXPECT_EQ(m.erase(7), 0u);
    EXPECT_EQ(m.size(), 4u);
    EXPECT_EQ(Handles(m), (std::vector<THandle>{2, 5, 6, 8}));
    EXPECT_EQ(m.upper_bound(2)->first, 5u);  // past the gap
    EXPECT_EQ(m.upper_bound(3)->first, 5u);
    EXPECT_EQ(m.upper_bound(8), m.end());
    m.insert_or_assign(4, &objects[4]);  // fills its gap
    m.insert_or_assign(6, &objects[7]);  // a new object for a handle
    EXPECT_EQ(Handles(m), (std::vector<THandle>{2, 4, 5, 6, 8}));
    EXPECT_EQ(m.upper_bound(5)->second, &objects[7]);
    EXPECT_EQ(m.size(), 5u);
    for (THandle h : {2u, 4u, 5u, 6u, 8u}) m.erase(h);
    EXPECT_TRUE(m.empty());
    EXPECT_EQ(m.begin(), m.end());
}

TEST(HandleMap, ManyRemovalsLeaveItWhole) {
    std::vector<Object> objects(1);
    HandleMap m;
    for (THandle h = 1; h <= 1000; ++h) m.insert_or_assign(h, &objects[0]);
    for (THandle h = 1; h <= 1000; h += 2) m.erase(h);  // gaps beyond the objects: swept
    for (THandle h = 2; h <= 600; h += 2) m.erase(h);
    std::vector<THandle> expected;
    for (THandle h = 602; h <= 1000; h += 2) expected.push_back(h);
    EXPECT_EQ(Handles(m), expected);
    EXPECT_EQ(m.size(), expected.size());
    m.insert_or_assign(3, &objects[0]);
    EXPECT_EQ(Handles(m).front(), 3u);
    EXPECT_EQ(m.upper_bound(3)->first, 602u);
}

// Objects that join behind the last one wait beside the array until there
// are enough of them to merge: before and after, a walk, a search and a
// removal see one index in handle order.
TEST(HandleMap, LateArrivalsJoinTheOrder) {
    std::vector<Object> objects(1);
    Object* o = &objects[0];
    HandleMap m;
    std::vector<THandle> expected;
    for (THandle h = 1000; h <= 2000; h += 2) {
        m.insert_or_assign(h, o);
        expected.push_back(h);
    }
    // Odd handles arrive in descending order: more than enough to be merged.
    for (THandle h = 1999; h >= 1001; h -= 2) {
        m.insert_or_assign(h, o);
        expected.push_back(h);
        if (h == 1901) {  // not merged yet
            std::vector<THandle> sorted = expected;
            std::sort(sorted.begin(), sorted.end());
            EXPECT_EQ(Handles(m), sorted);
            EXPECT_EQ(m.upper_bound(1900)->first, 1901u);
            EXPECT_EQ(m.upper_bound(1901)->first, 1902u);
            EXPECT_EQ(m.count(1903), 1u);
            EXPECT_EQ(m.count(1899), 0u);
        }
    }
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(Handles(m), expected);
    EXPECT_EQ(m.size(), expected.size());
    // Removed from the array and from beside it, then one back again.
    m.insert_or_assign(500, o);
    EXPECT_EQ(m.erase(500), 1u);
    EXPECT_EQ(m.erase(500), 0u);
    EXPECT_EQ(m.erase(1001), 1u);
    EXPECT_EQ(m.count(1001), 0u);
    m.insert_or_assign(1001, o);
    EXPECT_EQ(m.count(1001), 1u);
    EXPECT_EQ(Handles(m), expected);
    // The last entry of the array removed: one behind the late ones still
    // comes after them.
    HandleMap n;
    n.insert_or_assign(10, o);
    n.insert_or_assign(30, o);
    n.insert_or_assign(20, o);
    n.erase(30);
    n.insert_or_assign(25, o);
    n.insert_or_assign(20, o);
    EXPECT_EQ(Handles(n), (std::vector<THandle>{10, 20, 25}));
    EXPECT_EQ(n.size(), 3u);
}

}  // namespace
}  // namespace hostpcb::test
