// Document nodes, the composite aggregate and the tree walk: children kept
// by key, unlinked when deleted, the pre-order walk with leaves, and the
// edges of removal and lookup.
#include <gtest/gtest.h>

#include <cstddef>
#include <string>
#include <vector>

#include "AppServices.h"
#include "SimBrowserManager.h"
#include "BrowserMimeTable.h"
#include "rz_hed_documentroot.h"
#include "hed_test_support.h"
#include "rz_hed_documentnode.h"

namespace documentnode_test {

namespace {

// A node with a composite of its own and a name.
struct TestNode {
    // Must stay the first member: the tests cast between TestNode and RZ_HED_DocumentNode_t
    // pointers, which holds only while both start at the same address.
    RZ_HED_DocumentNode_t super;
    // Holds the children by key. It lies inside the node and not at its start, so its class
    // records the offset; the children pointer is null while there are none.
    RZ_HED_CompositeNode_t composite;
    // Not owned: the tests pass string literals, and nothing here frees the name.
    const char* name;
};

// The offsetof entry leads from the composite back to the node around it. It has to name the
// member of TestNode that really holds the composite.
const RZ_HED_CompositeNode_Class_t kTestComposite = {
    {{{RZ_Class(&RZ_HED_CompositeNode_Class), RZ_Object_Core_QuerySecondary}, offsetof(TestNode, composite)},
     nullptr,
     nullptr,
     nullptr},
    RZ_HED_CompositeNode_AddChild};
// The list ends with a null entry. The leaf class gives no list at all, and that alone makes its
// nodes leaves, although they have the same size and layout.
const RZ_Object_Class_t* const kTestInterfaces[] = {RZ_Class(&kTestComposite), nullptr};

// The base constructor runs first because it takes its own arguments, the parent among them, from
// the shared list; the next one is then the name. Reading the name earlier would take the parent
// for it.
RZ_Status_t TestConstruct(RZ_Object_t* object, va_list* args) {
    const RZ_Status_t status = RZ_HED_DocumentNode_Construct(object, args);
    reinterpret_cast<TestNode*>(object)->name = reinterpret_cast<const char*>(va_arg(*args, RZ_Word));
    return status;
}

// These tests never lay anything out. The out parameter is still set to null, so a caller does not
// read an uninitialized pointer.
RZ_Status_t NoTree(RZ_HED_DocumentNode_t*, RZ_LMgr_Box_t** tree) {
    *tree = nullptr;
    return RZ_STAT_FAILURE;
}
RZ_Status_t Done(RZ_HED_DocumentNode_t*) { return RZ_STAT_SUCCESS; }

// The entries are matched by position, so their order has to follow the class struct. The size is
// that of TestNode, which makes RZ_Object_New leave room for the composite and the name.
const RZ_HED_DocumentNode_Class_t kTestNodeClass = {
    {{{RZ_Class(&RZ_HED_DocumentNode_Class), RZ_Object_Core_QuerySecondary}, kTestInterfaces},
     sizeof(TestNode),
     TestConstruct,
     nullptr},
    RZ_HED_DocumentNode_Cancel,
    RZ_HED_DocumentNode_AttachChild,
    RZ_HED_DocumentNode_Initialize,
    RZ_HED_DocumentNode_NodeChanged,
    NoTree,
    RZ_HED_DocumentNode_HandleEvent,
    RZ_HED_DocumentNode_HandleError,
    RZ_HED_DocumentNode_Suspend,
    RZ_HED_DocumentNode_Resume,
    Done,
    RZ_HED_DocumentNode_ProcessingComplete};

// A node without the composite interface: always a leaf.
const RZ_HED_DocumentNode_Class_t kLeafClass = {
    {{{RZ_Class(&RZ_HED_DocumentNode_Class), RZ_Object_Core_QuerySecondary}, nullptr},
     sizeof(TestNode),
     TestConstruct,
     nullptr},
    RZ_HED_DocumentNode_Cancel,
    RZ_HED_DocumentNode_AttachChild,
    RZ_HED_DocumentNode_Initialize,
    RZ_HED_DocumentNode_NodeChanged,
    NoTree,
    RZ_HED_DocumentNode_HandleEvent,
    RZ_HED_DocumentNode_HandleError,
    RZ_HED_DocumentNode_Suspend,
    RZ_HED_DocumentNode_Resume,
    Done,
    RZ_HED_DocumentNode_ProcessingComplete};

class HedTree : public bt::BrowserLeakTest {
protected:
    // A child is tied in twice: the constructor gets the parent pointer, and AddChild puts the
    // child into the parent's map under the key. Without a parent the key is ignored and the
    // caller deletes the node.
    static TestNode* Node(const char* name, TestNode* parent = nullptr, RZ_Word key = 0, bool leaf = false) {
        auto* node = static_cast<TestNode*>(
            RZ_Object_New(leaf ? &kLeafClass : &kTestNodeClass, parent ? &parent->super : nullptr, name));
        if (parent) EXPECT_EQ(RZ_HED_CompositeNode_AddChild(&parent->composite, &node->super, key), RZ_STAT_SUCCESS);
        return node;
    }
    static std::vector<std::string> Walk(TestNode* start) {
        std::vector<std::string> names;
        RZ_HED_TreeVisitor_t visitor;
        EXPECT_EQ(RZ_HED_TreeVisitor_Initialize(&visitor, &start->super), RZ_STAT_SUCCESS);
        RZ_HED_DocumentNode_t* node = nullptr;
        while (RZ_HED_TreeVisitor_HasMore(&visitor)) {
            EXPECT_EQ(RZ_HED_TreeVisitor_Next(&visitor, &node), RZ_STAT_SUCCESS);
            // The cast is valid only in trees built wholly from TestNode, so a tree with a
            // document root cannot go through Walk.
            names.push_back(reinterpret_cast<TestNode*>(node)->name);
        }
        // Asking once more after HasMore said no must give NOT_FOUND, not a node.
        EXPECT_EQ(RZ_HED_TreeVisitor_Next(&visitor, &node), RZ_STAT_NOT_FOUND) << "the end";
        RZ_Object_Terminate(&visitor);
        return names;
    }
};

using Names = std::vector<std::string>;

TEST_F(HedTree, TheVisitorWalksEveryNodeInPreOrder) {
    // Children come in the map's order of their keys (the greater first).
    TestNode* root = Node("root");
    TestNode* a = Node("a", root, 2);
    TestNode* b = Node("b", a, 2);
    Node("d", b, 8);
    Node("leaf", b, 7, true);
    Node("c", a, 1);
    Node("e", root, 1);
    // Under root, a (2) comes before e (1); under a, b (2) before c (1); under b, d (8) before
    // leaf (7). Each subtree is finished before the next sibling, so c follows leaf and e comes
    // last.
    EXPECT_EQ(Walk(root), (Names{"root", "a", "b", "d", "leaf", "c", "e"}));
    // Here b has a parent and a following sibling c, and the walk must still end with b's own
    // subtree.
    EXPECT_EQ(Walk(b), (Names{"b", "d", "leaf"})) << "never above the start";
    TestNode* lone = Node("lone");
    EXPECT_EQ(Walk(lone), Names{"lone"});
    RZ_Object_Delete(lone);
    RZ_HED_TreeVisitor_t visitor;
    // A plain object cast to a node pointer: Initialize has to find out its class and refuse it
    // before using it as a node.
    RZ_Object_t* other = static_cast<RZ_Object_t*>(RZ_Object_New(&RZ_Object_Dynamic_Class));
    EXPECT_NE(RZ_HED_TreeVisitor_Initialize(&visitor, reinterpret_cast<RZ_HED_DocumentNode_t*>(other)),
              RZ_STAT_SUCCESS)
        << "not a document node";
    RZ_Object_Delete(other);
    RZ_Object_Delete(root);
}

TEST_F(HedTree, AVisitorFromTheDocumentRootHandsOutTheRootThenItsChild) {
    // The root tells the phone's browser of its history.
    SimBrowserManagerGet()->ResetForTest();
    SimBrowserManagerGet()->AddBrowser(0);
    RZ_HED_DocumentRoot_t* root = RZ_HED_DocumentRoot_New(&RZ_Browser_MimeTable, &RZ_HED_RecordingAppServices, nullptr);
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(RZ_HED_DocumentNode_GetRootNode(&root->super), &root->super);
    RZ_HED_TreeVisitor_t visitor;
    ASSERT_EQ(RZ_HED_TreeVisitor_Initialize(&visitor, &root->super), RZ_STAT_SUCCESS);
    RZ_HED_DocumentNode_t* node = nullptr;
    EXPECT_EQ(RZ_HED_TreeVisitor_Next(&visitor, &node), RZ_STAT_SUCCESS);
    EXPECT_EQ(node, &root->super);
    // No page was loaded, so the root has no child and the second step is already the end.
    EXPECT_EQ(RZ_HED_TreeVisitor_Next(&visitor, &node), RZ_STAT_NOT_FOUND);
    RZ_Object_Terminate(&visitor);
    RZ_Object_Delete(root);
    // Comes after the root's deletion, because the root still tells the browser about its history
    // while it is being deleted.
    SimBrowserManagerGet()->ResetForTest();
}

TEST_F(HedTree, DeletingAChildUnlinksItFromItsParent) {
    TestNode* root = Node("root");
    TestNode* a = Node("a", root, 10);
    Node("b", root, 20);
    EXPECT_EQ(RZ_HED_DocumentNode_GetRootNode(&a->super), &root->super);
    RZ_Object_Delete(a);
    EXPECT_EQ(RZ_HED_CompositeNode_LookupChild(&root->composite, 10), nullptr);
    EXPECT_EQ(Walk(root), (Names{"root", "b"}));
    EXPECT_EQ(RZ_HED_CompositeNode_DeleteChild(&root->composite, 10), RZ_STAT_NOT_FOUND);
    // DeleteChild deletes the node as well as its entry, so b needs no deletion of its own.
    EXPECT_EQ(RZ_HED_CompositeNode_DeleteChild(&root->composite, 20), RZ_STAT_SUCCESS);
    EXPECT_EQ(Walk(root), Names{"root"});

    // A second child under one key replaces the stored pointer.
    TestNode* first = Node("first", root, 5);
    TestNode* second = Node("second", root, 5);
    EXPECT_EQ(RZ_HED_CompositeNode_LookupChild(&root->composite, 5), &second->super);
    // The map now holds second under key 5, but first still points to root as its parent. Clearing
    // that pointer keeps its deletion away from root's map; root no longer reaches first, so the
    // test deletes it.
    first->super.parent = nullptr;
    RZ_Object_Delete(first);
    RZ_Object_Delete(root);
}

TEST_F(HedTree, RemovalEdges) {
    TestNode* never = Node("never");
    TestNode* stranger = Node("stranger");
    // A node that never had children has no map to search and answers NOT_FOUND. Below, a parent
    // that has children answers SUCCESS for the same stranger and keeps its child.
    EXPECT_EQ(RZ_HED_CompositeNode_RemoveChild(&never->composite.composite, &stranger->super), RZ_STAT_NOT_FOUND)
        << "never had children";
    EXPECT_EQ(RZ_HED_CompositeNode_DeleteChildren(&never->composite), RZ_STAT_SUCCESS);
    EXPECT_EQ(never->composite.children, nullptr);
    EXPECT_EQ(RZ_HED_CompositeNode_LookupChild(&never->composite, 1), nullptr);

    TestNode* parent = Node("parent");
    Node("child", parent, 3);
    EXPECT_EQ(RZ_HED_ICompositeNode_RemoveChild(parent, &stranger->super), RZ_STAT_SUCCESS) << "not a child";
    EXPECT_EQ(Walk(parent), (Names{"parent", "child"}));
    EXPECT_EQ(RZ_HED_CompositeNode_DeleteChildren(&parent->composite), RZ_STAT_SUCCESS);
    // Deleting all the children drops the map too, which returns the composite to the state of a
    // node that never had any.
    EXPECT_EQ(parent->composite.children, nullptr);
    EXPECT_EQ(Walk(parent), Names{"parent"});
    RZ_Object_Delete(never);
    RZ_Object_Delete(stranger);
    RZ_Object_Delete(parent);
}

}  // namespace

}  // namespace documentnode_test
