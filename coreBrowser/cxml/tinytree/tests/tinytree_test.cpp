// The tiny tree: linking and unlinking, the pre-order iterator, node indexes
// from addresses, the way from any node back to its tree, and the
// extensible buffer's segments.
#include <gtest/gtest.h>

#include <vector>

#include "cxml_test_support.h"
#include "rz_tinytree.h"

namespace tinytree_test {

namespace {

// Builds a fresh tree over 100 zero bytes for each test and drives it through the tree, node,
// iterator and buffer calls. SetUp makes the root right after the tree, because the children hang
// below it. The tests keep raw node pointers while further nodes are created, so they also rely on
// a node's address staying fixed as the vector grows. Structure is checked by comparing addresses;
// the source offsets serve mostly as labels. One test leaves the fixture's tree alone and makes
// its own buffers.
class TinyTree : public cxt::MarkupTest {
protected:
    void SetUp() override {
        cxt::MarkupTest::SetUp();
        document_.assign(100, 0);
        // Three nodes a segment, so that the nodes spread over segments.
        ASSERT_EQ(RZ_TinyTree_construct(&tree_, 3, document_.data(), 100, nullptr, false), RZ_STAT_SUCCESS);
        root_ = RZ_TinyTree_createRoot(&tree_, 0);
        ASSERT_NE(root_, nullptr);
    }
    void TearDown() override {
        // The tree goes before the bytes it borrows: it was constructed with ownsBuffer false, so
        // `document_` stays the fixture's to free.
        RZ_TinyTree_destruct(&tree_);
        cxt::MarkupTest::TearDown();
    }
    RZ_TinyTree_Node_t* Child(RZ_TinyTree_Node_t* parent, RZ_Uint16 offset) {
        RZ_TinyTree_Node_t* node = RZ_TinyTree_createChild(&tree_, parent, offset);
        // EXPECT, not ASSERT: gtest's fatal assertions return without a value and so cannot stand
        // in a function that returns a node.
        EXPECT_NE(node, nullptr);
        return node;
    }
    std::vector<RZ_TinyTree_Node_t*> Walk(RZ_TinyTree_Node_t* start) {
        RZ_TinyTree_Iterator_t it{};
        RZ_TinyTree_Iterator_init(&tree_, start, &it);
        std::vector<RZ_TinyTree_Node_t*> out;
        while (RZ_TinyTree_Node_t* n = RZ_TinyTree_Iterator_next(&it)) out.push_back(n);
        // One more step after the null must give null again, not restart at the start node or run
        // on into its siblings.
        EXPECT_EQ(RZ_TinyTree_Iterator_next(&it), nullptr) << "the walk stays over";
        return out;
    }
    std::vector<std::uint8_t> document_;
    RZ_TinyTree_t tree_{};
    RZ_TinyTree_Node_t* root_ = nullptr;
};

TEST_F(TinyTree, LinkingAndUnlinking) {
    RZ_TinyTree_Node_t* n1 = Child(root_, 10);
    RZ_TinyTree_Node_t* n2 = Child(root_, 20);
    RZ_TinyTree_Node_t* n3 = Child(root_, 30);
    EXPECT_EQ(RZ_TinyTree_nodeIndex(&tree_, root_), 1);
    // A node stores no parent of its own. For n1 the way up is along the chain n1, n2, n3, whose
    // last `nextSibling` holds the root's index.
    EXPECT_EQ(RZ_TinyTree_Node_parent(&tree_, n1), root_);
    EXPECT_EQ(RZ_TinyTree_Node_parent(&tree_, n3), root_);
    EXPECT_EQ(RZ_TinyTree_Node_parent(&tree_, root_), nullptr);
    EXPECT_EQ(RZ_TinyTree_Node_previousSibling(&tree_, n1), nullptr);
    EXPECT_EQ(RZ_TinyTree_Node_previousSibling(&tree_, n3), n2);
    EXPECT_EQ(RZ_TinyTree_Node_nextSibling(&tree_, n1), n2);
    EXPECT_EQ(RZ_TinyTree_Node_nextSibling(&tree_, n3), nullptr);
    EXPECT_EQ(RZ_TinyTree_Node_lastSibling(&tree_, n1), n3);
    EXPECT_EQ(RZ_TinyTree_Node_lastSibling(&tree_, n3), nullptr);
    EXPECT_EQ(RZ_TinyTree_Node_lastChild(&tree_, root_), n3);

    // Taking out the last child must hand its mark and the parent's index on to n2, or the chain
    // would no longer lead back to the root.
    RZ_TinyTree_Node_unlink(&tree_, n3);
    EXPECT_EQ(RZ_TinyTree_Node_nextSibling(&tree_, n2), nullptr) << "n2 is the last sibling now";
    EXPECT_EQ(RZ_TinyTree_Node_lastChild(&tree_, root_), n2);
    EXPECT_EQ(RZ_TinyTree_Node_parent(&tree_, n3), nullptr) << "an unlinked node has no parent";
    // n1 is the first child, so here it is the parent's `firstChild` that has to change and not a
    // sibling's link.
    RZ_TinyTree_Node_unlink(&tree_, n1);
    EXPECT_EQ(RZ_TinyTree_Node_firstChild(&tree_, root_), n2);
    RZ_TinyTree_Node_unlink(&tree_, root_);
    EXPECT_EQ(RZ_TinyTree_Node_firstChild(&tree_, root_), n2) << "the root is never unlinked";

    // Insertion before the first child and between children.
    ASSERT_EQ(RZ_TinyTree_Node_insertSiblingBefore(&tree_, n2, n1), RZ_STAT_SUCCESS);
    // n2 now has n1 in front of it, so n1's link must be turned to n3, giving n1, n3, n2.
    ASSERT_EQ(RZ_TinyTree_Node_insertSiblingBefore(&tree_, n2, n3), RZ_STAT_SUCCESS);
    EXPECT_EQ(Walk(root_), (std::vector<RZ_TinyTree_Node_t*>{root_, n1, n3, n2}));
    EXPECT_EQ(RZ_TinyTree_Node_insertSiblingBefore(&tree_, root_, n3), RZ_STAT_FAILURE) << "the root has no parent";
    RZ_TinyTree_Node_unlink(&tree_, n2);
    EXPECT_EQ(RZ_TinyTree_Node_lastChild(&tree_, root_), n3);
    RZ_TinyTree_Node_unlink(&tree_, n1);
    RZ_TinyTree_Node_unlink(&tree_, n3);
    // With the last remaining child gone, `firstChild` is back to 0, which reads as no node.
    EXPECT_EQ(RZ_TinyTree_Node_firstChild(&tree_, root_), nullptr);
}

TEST_F(TinyTree, PreOrderWalks) {
    RZ_TinyTree_Node_t* n1 = Child(root_, 10);
    RZ_TinyTree_Node_t* n11 = Child(n1, 11);
    RZ_TinyTree_Node_t* n2 = Child(root_, 20);
    EXPECT_EQ(Walk(root_), (std::vector<RZ_TinyTree_Node_t*>{root_, n1, n11, n2}));
    // n1 has a following sibling, yet the walk must end after n11: the start node's siblings are
    // outside its subtree.
    EXPECT_EQ(Walk(n1), (std::vector<RZ_TinyTree_Node_t*>{n1, n11}));
    EXPECT_EQ(Walk(n2), (std::vector<RZ_TinyTree_Node_t*>{n2}));
    // A deeper last branch climbs back past several last siblings.
    RZ_TinyTree_Node_t* n21 = Child(n2, 21);
    // Offset 211 lies past the 100 document bytes. That does no harm here, as the walks compare
    // nodes and offsets and never read the source.
    RZ_TinyTree_Node_t* n211 = Child(n21, 211);
    RZ_TinyTree_Node_t* n3 = Child(root_, 30);
    EXPECT_EQ(Walk(root_), (std::vector<RZ_TinyTree_Node_t*>{root_, n1, n11, n2, n21, n211, n3}));
    // From n211 the climb passes n21 and reaches n2, the start, where it must stop although n3
    // follows.
    EXPECT_EQ(Walk(n2), (std::vector<RZ_TinyTree_Node_t*>{n2, n21, n211}));

    std::vector<RZ_Uint16> visited;
    RZ_TinyTree_visit(
        &tree_, root_,
        [](RZ_TinyTree_t*, RZ_TinyTree_Node_t* n, void* out) {
            // The lambda captures nothing, so that it converts to the plain function pointer; the
            // vector comes in through the user data.
            static_cast<std::vector<RZ_Uint16>*>(out)->push_back(n->sourceOffset);
        },
        &visited);
    EXPECT_EQ(visited, (std::vector<RZ_Uint16>{0, 10, 11, 20, 21, 211, 30}));
}

// Indexes come from addresses: nodes with the same contents are told
// apart, and the root (equal to its copy at index 0) is index 1, so that
// its children have it as their parent.
TEST_F(TinyTree, IndexesAndTheTreeOfEveryNode) {
    std::vector<RZ_TinyTree_Node_t*> nodes;
    // All twenty children share offset 50 so that a search by contents could not tell them apart.
    for (int i = 0; i < 20; ++i) nodes.push_back(Child(root_, 50));
    EXPECT_EQ(RZ_TinyTree_Node_parent(&tree_, nodes[0]), root_);
    for (std::size_t i = 0; i < nodes.size(); ++i) {
        // Child 0 has index 2, after the root's copy at 0 and the root at 1; child 19 has index
        // 21.
        EXPECT_EQ(RZ_TinyTree_nodeIndex(&tree_, nodes[i]), i + 2);
        EXPECT_EQ(RZ_TinyTree_Node_findTree(nodes[i]), &tree_) << i;
        EXPECT_EQ(RZ_TinyTree_Node_parent(&tree_, nodes[i]), root_);
    }
    EXPECT_EQ(RZ_TinyTree_Node_findTree(root_), &tree_);
    EXPECT_EQ(RZ_TinyTree_Node_previousSibling(&tree_, nodes[19]), nodes[18]);
    // Twenty children, the root and its copy make 22 nodes, which at three a segment need eight
    // segments.
    EXPECT_GE(tree_.tree->super.numSegments, 7) << "the nodes spread over many segments";
    const RZ_TinyTree_Node_t stray{};
    EXPECT_EQ(RZ_TinyTree_nodeIndex(&tree_, &stray), RZ_TINYTREE_NO_INDEX);
}

TEST_F(TinyTree, BufferSegmentsGrowAsTheyAreNeeded) {
    RZ_TinyTree_EBuffer_t* e = tree_.ebuffer;
    RZ_Uint16 offset = 0;
    // The document fills segment 0, so even 10 bytes need a new segment. It starts at offset 100
    // and is rounded up to 256.
    ASSERT_NE(RZ_TinyTree_EBuffer_allocate(e, 10, &offset), nullptr);
    EXPECT_EQ(offset, 100);
    EXPECT_EQ(e->segments[1].size, 256);
    // The 246 bytes left in segment 1 are too few, and 300 rounds up to 512. The new segment
    // starts at 100 + 256 = 356 and ends before 868.
    ASSERT_NE(RZ_TinyTree_EBuffer_allocate(e, 300, &offset), nullptr);
    EXPECT_EQ(offset, 356);
    EXPECT_EQ(e->segments[2].size, 512);
    RZ_Uint8* address = RZ_TinyTree_EBuffer_allocate(e, 200, &offset);
    EXPECT_EQ(offset, 110) << "the first added segment has 246 bytes free";
    EXPECT_EQ(address, e->segments[1].address + 10);
    EXPECT_EQ(RZ_TinyTree_EBuffer_getAddress(e, 110), address);
    EXPECT_EQ(RZ_TinyTree_EBuffer_getAddress(e, 99), document_.data() + 99);
    EXPECT_EQ(RZ_TinyTree_EBuffer_getAddress(e, 868), nullptr) << "past the last segment";
    RZ_Uint16 back = 0;
    EXPECT_EQ(RZ_TinyTree_EBuffer_getOffset(e, e->segments[2].address, 5, &back), RZ_STAT_SUCCESS);
    EXPECT_EQ(back, 361);
    // Only a segment's start address identifies it; an address inside the document is refused.
    EXPECT_EQ(RZ_TinyTree_EBuffer_getOffset(e, document_.data() + 1, 0, &back), RZ_STAT_FAILURE);

    EXPECT_EQ(e->segmentListSize, 4);
    // Segments 1 and 2 have 46 and 212 bytes left, so this opens a fourth segment at 868, which
    // fills the list exactly.
    ASSERT_NE(RZ_TinyTree_EBuffer_allocate(e, 256, &offset), nullptr);
    EXPECT_EQ(e->numSegments, 4);
    EXPECT_EQ(e->segmentListSize, 4);
    ASSERT_NE(RZ_TinyTree_EBuffer_allocate(e, 256, &offset), nullptr);
    EXPECT_EQ(e->numSegments, 5);
    EXPECT_EQ(e->segmentListSize, 8) << "the fifth segment grows the list";
    EXPECT_EQ(RZ_TinyTree_EBuffer_segmentStart(e, 4), 1124u);
}

TEST_F(TinyTree, NoSegmentPassesTheLastOffset) {
    // 65,279 + 256 = 65,535, so one more segment just fits and offset 0xFFFF stays free to mean
    // none.
    std::vector<std::uint8_t> large(65279, 0);
    RZ_TinyTree_EBuffer_t* e = RZ_TinyTree_EBuffer_new(large.data(), 65279, 256, false);
    ASSERT_NE(e, nullptr);
    RZ_Uint16 offset = 0;
    EXPECT_NE(RZ_TinyTree_EBuffer_allocate(e, 256, &offset), nullptr);
    EXPECT_EQ(offset, 65279) << "the last 256 bytes up to offset 65,534";
    // The added segment is full, and a single byte would need another one starting at 65,535.
    EXPECT_EQ(RZ_TinyTree_EBuffer_allocate(e, 1, &offset), nullptr);
    EXPECT_EQ(offset, RZ_TINYTREE_NO_OFFSET);
    RZ_Object_Delete(e);
    // Without a document the buffer owns every segment.
    e = RZ_TinyTree_EBuffer_new(nullptr, 0, 256, false);
    ASSERT_NE(e, nullptr);
    EXPECT_NE(RZ_TinyTree_EBuffer_allocate(e, 4, &offset), nullptr);
    EXPECT_EQ(offset, 0);
    // The flag is 1 although false was passed: with no data given, segment 0 is one the buffer
    // allocated itself.
    EXPECT_EQ(e->ownsFirst, 1);
    RZ_Object_Delete(e);
}

}  // namespace

}  // namespace tinytree_test
