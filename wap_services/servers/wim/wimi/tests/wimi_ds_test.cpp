// The pending-request lists.
#include <gtest/gtest.h>

#include <vector>

#include "wim_pemba.h"
#include "wimi_ds.h"

namespace {

void* Block(std::uint8_t fill) {
    auto* b = static_cast<std::uint8_t*>(wim_pemba_malloc(4));
    b[0] = fill;
    return b;
}

std::vector<std::uint32_t> Ids(WimiReqNode* head) {
    std::vector<std::uint32_t> ids;
    const WimiReqNode* previous = nullptr;
    for (WimiReqNode* n = head; n; n = n->next) {
        EXPECT_EQ(n->previous, previous) << "the back link of " << n->requestId;
        previous = n;
        ids.push_back(n->requestId);
    }
    return ids;
}

TEST(WimiReqList, NodesGoInAtTheHeadAreFoundByTheLowByteAndLeaveWithTheirData) {
    WimiReqNode* head = reinterpret_cast<WimiReqNode*>(1);
    wimi_req_list_init(&head);
    EXPECT_EQ(head, nullptr);
    EXPECT_EQ(wimi_req_find(&head, 1), nullptr);
    for (std::uint32_t id : {0x101u, 0x02u, 0x203u, 0x301u})
        ASSERT_NE(wimi_req_add(&head, id, Block(static_cast<std::uint8_t>(id)), nullptr), nullptr);
    EXPECT_EQ(Ids(head), (std::vector<std::uint32_t>{0x301, 0x203, 0x02, 0x101}));
    // The low byte is compared; the first from the head is found.
    EXPECT_EQ(wimi_req_find(&head, 0x01)->requestId, 0x301u);
    EXPECT_EQ(wimi_req_find(&head, 0x1103)->requestId, 0x203u);
    EXPECT_EQ(wimi_req_find(&head, 0x04), nullptr);
    // Removing from the middle, the head and the tail keeps both links.
    wimi_req_remove(&head, wimi_req_find(&head, 0x03));
    EXPECT_EQ(Ids(head), (std::vector<std::uint32_t>{0x301, 0x02, 0x101}));
    wimi_req_remove(&head, head);
    EXPECT_EQ(Ids(head), (std::vector<std::uint32_t>{0x02, 0x101}));
    EXPECT_EQ(wimi_req_find(&head, 0x01)->requestId, 0x101u);
    wimi_req_remove(&head, wimi_req_find(&head, 0x01));
    EXPECT_EQ(Ids(head), (std::vector<std::uint32_t>{0x02}));
    // A node without data; clearing frees the rest (the leak check sees it).
    ASSERT_NE(wimi_req_add(&head, 9, nullptr, nullptr), nullptr);
    ASSERT_NE(wimi_req_add(&head, 10, Block(10), nullptr), nullptr);
    wimi_req_list_clear(&head);
    EXPECT_EQ(head, nullptr);
    wimi_req_list_clear(&head);
}

}  // namespace
