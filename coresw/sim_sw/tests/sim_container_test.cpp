// Container and ContainerList through their events.
#include <gtest/gtest.h>

#include <vector>

#include "os_mem.h"
#include "sim_container.h"

namespace sim_container_test {

namespace {

class SimContainer : public ::testing::Test {
protected:
    void SetUp() override {
        os_block_init(os_block_set_table);
        os_heap_init();
    }
};

int g_values[5] = {10, 20, 30, 40, 50};

SimWord Equals(void* element, SimWord user) { return *static_cast<int*>(element) == static_cast<int>(user); }
SimWord Collect(void* element, SimWord user) {
    reinterpret_cast<std::vector<int>*>(user)->push_back(*static_cast<int*>(element));
    return 0;
}
std::vector<int> All(ContainerList* l) {
    std::vector<int> out;
    containerlist_for_each(l, Collect, reinterpret_cast<SimWord>(&out));
    return out;
}

TEST_F(SimContainer, TheBaseClassAnswersItsTwoEvents) {
    Container c{&Container_Class, 0, 7};
    EXPECT_EQ(ooc_send0(&c, CONTAINER_NOP), 0u);
    EXPECT_EQ(container_count(&c), 7);
}

TEST_F(SimContainer, AnEmptyListFindsNothingAndRemovesNothing) {
    ContainerList* l = containerlist_new(nullptr);
    ASSERT_NE(l, nullptr);
    EXPECT_EQ(ooc_class_of(l), &ContainerList_Class);
    EXPECT_EQ(containerlist_find(l, Equals, 10), nullptr);
    EXPECT_EQ(containerlist_first(l), nullptr);
    EXPECT_EQ(containerlist_next(l), nullptr);
    EXPECT_EQ(containerlist_remove(l), nullptr);
    EXPECT_EQ(container_count(l), 0);
    containerlist_delete(l);
}

TEST_F(SimContainer, AppendWalkFindAndRemove) {
    ContainerList storage;
    ContainerList* l = containerlist_new(&storage);
    EXPECT_EQ(l, &storage);
    for (int& v : g_values) containerlist_append(l, &v);
    EXPECT_EQ(container_count(l), 5);
    EXPECT_EQ(All(l), (std::vector<int>{10, 20, 30, 40, 50}));
    // The walk.
    EXPECT_EQ(containerlist_first(l)->element, &g_values[0]);
    EXPECT_EQ(containerlist_next(l)->element, &g_values[1]);
    // Removing with no cursor: nothing, count unchanged.
    containerlist_find(l, Equals, 99);
    EXPECT_EQ(containerlist_remove(l), nullptr);
    EXPECT_EQ(container_count(l), 5);
    // Find leaves the cursor on the match, which remove takes: a middle one,
    // the first, the last.
    for (int v : {30, 10, 50}) {
        SCOPED_TRACE(v);
        ASSERT_NE(containerlist_find(l, Equals, static_cast<SimWord>(v)), nullptr);
        EXPECT_EQ(*static_cast<int*>(containerlist_remove(l)), v);
        // The removal cleared the cursor.
        EXPECT_EQ(containerlist_remove(l), nullptr);
    }
    EXPECT_EQ(All(l), (std::vector<int>{20, 40}));
    EXPECT_EQ(container_count(l), 2);
    // After the last node went, an append lands at the end.
    containerlist_append(l, &g_values[4]);
    EXPECT_EQ(All(l), (std::vector<int>{20, 40, 50}));
    // Emptied to the end and filled again.
    while (containerlist_first(l)) containerlist_remove(l);
    EXPECT_EQ(container_count(l), 0);
    containerlist_append(l, &g_values[2]);
    EXPECT_EQ(All(l), (std::vector<int>{30}));
    containerlist_delete(l);
}

}  // namespace

}  // namespace sim_container_test
