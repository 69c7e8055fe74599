// The composite content handler: only embeddable handlers become children,
// every life-cycle step reaches the children before the page, and a stale
// box tree is built anew with the children's trees kept.
#include <gtest/gtest.h>

#include <cstdarg>
#include <string>
#include <vector>

#include "hed_test_support.h"
#include "rz_hed_compositecontenthandler.h"
#include "rz_lmgr_container.h"

namespace composite_test {

namespace {

// The class slots are plain functions with no access to the fixture, so they reach the running
// test's log through this pointer. It is null outside SetUp and TearDown.
std::vector<std::string>* g_log = nullptr;

// The handler must stay the first member: the slots receive a node or handler pointer and cast it
// straight back to Child.
struct Child {
    RZ_HED_ContentHandler_t super;
    const char* name;
};

// The base constructor runs first and takes its own argument, the nullptr passed by NewChild, from
// the shared list. Only then do the next two reads yield the name and the embeddable flag, so the
// order here must match the order in NewChild.
RZ_Status_t ChildConstruct(RZ_Object_t* object, va_list* args) {
    const RZ_Status_t status = RZ_HED_ContentHandler_Construct(object, args);
    auto* child = reinterpret_cast<Child*>(object);
    child->name = reinterpret_cast<const char*>(va_arg(*args, RZ_Word));
    child->super.embeddable = va_arg(*args, RZ_Word) != 0;
    return status;
}
RZ_Status_t ChildInitialize(RZ_HED_DocumentNode_t* node, RZ_HED_UrlResponse_t* response) {
    g_log->push_back(std::string("initialize ") + reinterpret_cast<Child*>(node)->name +
                     (response ? " with response" : " without response"));
    return RZ_STAT_SUCCESS;
}
// Logs before calling the base, whose Suspend releases the child's box tree. Without that call the
// test's check for a null child tree would fail.
RZ_Status_t ChildSuspend(RZ_HED_DocumentNode_t* node) {
    g_log->push_back(std::string("suspend ") + reinterpret_cast<Child*>(node)->name);
    return RZ_HED_ContentHandler_Suspend(node);
}
// Serves both the page and its children. The class check has to come before the cast, because a
// page has no name field to read.
RZ_Status_t MakeTree(RZ_HED_ContentHandler_t* handler, RZ_LMgr_Box_t** tree) {
    g_log->push_back(std::string("tree ") + (RZ_Object_IsInstanceOf(handler, &RZ_HED_CompositeContentHandler_Class)
                                                 ? "page"
                                                 : reinterpret_cast<Child*>(handler)->name));
    *tree = reinterpret_cast<RZ_LMgr_Box_t*>(RZ_LMgr_ContainerBox_New(0));
    return RZ_STAT_SUCCESS;
}

// Starts from a copy of the base handler's table, so each slot not replaced here keeps its base
// behaviour. The instance size must grow to Child, or the name would lie beyond the allocated
// object.
const RZ_HED_ContentHandler_Class_t kChild = [] {
    RZ_HED_ContentHandler_Class_t cls = RZ_HED_ContentHandler_Class;
    cls.node.dynamic.base.core.superclass = RZ_Class(&RZ_HED_ContentHandler_Class);
    cls.node.dynamic.instanceSize = sizeof(Child);
    cls.node.dynamic.construct = ChildConstruct;
    cls.node.dynamic.destruct = nullptr;
    cls.node.initialize = ChildInitialize;
    cls.node.suspend = ChildSuspend;
    cls.createBoxTree = MakeTree;
    return cls;
}();

// Replaces only the tree-making slot, so attaching, suspending and rebuilding are the composite's
// own code under test.
const RZ_HED_CompositeContentHandler_Class_t kPage = [] {
    RZ_HED_CompositeContentHandler_Class_t cls = RZ_HED_CompositeContentHandler_Class;
    cls.handler.node.dynamic.base.core.superclass = RZ_Class(&RZ_HED_CompositeContentHandler_Class);
    cls.handler.node.dynamic.base.interfaceList = nullptr;
    cls.handler.createBoxTree = MakeTree;
    return cls;
}();

class HedComposite : public bt::BrowserLeakTest {
protected:
    void SetUp() override {
        bt::BrowserLeakTest::SetUp();
        g_log = &log_;
    }
    // The log pointer goes before the base's teardown, the reverse of the order in SetUp.
    void TearDown() override {
        g_log = nullptr;
        bt::BrowserLeakTest::TearDown();
    }
    static Child* NewChild(const char* name, bool embeddable) {
        return static_cast<Child*>(RZ_Object_New(&kChild, nullptr, name, embeddable ? 1 : 0));
    }
    std::vector<std::string> log_;
};

using Log = std::vector<std::string>;

TEST_F(HedComposite, OnlyEmbeddableHandlersBecomeChildren) {
    auto* page = static_cast<RZ_HED_CompositeContentHandler_t*>(RZ_Object_New(&kPage, nullptr));
    ASSERT_NE(page, nullptr);
    RZ_HED_DocumentNode_t* node = &page->super.super;
    // The calls go through the object's own class table, so they reach the composite's versions of
    // the slots. In attachChild the last argument is the key under which LookupChild later finds
    // the child.
    const auto& slots = *RZ_ClassOf<RZ_HED_DocumentNode_Class_t>(page);
    Child* pageLike = NewChild("page-like", false);
    EXPECT_EQ(slots.attachChild(node, &pageLike->super.super, 1, nullptr, 1), RZ_STAT_UNEXPECTED_ERROR);
    EXPECT_EQ(RZ_HED_CompositeNode_LookupChild(&page->composite, 1), nullptr);
    RZ_Object_Delete(pageLike);  // the root deletes a refused child

    Child* image = NewChild("image", true);
    RZ_Text_Abstract_t* url = ht::NewText("http://h/a.png");
    RZ_HED_UrlResponse_t* response = RZ_HED_UrlResponse_New(url);
    RZ_Object_Delete(url);
    EXPECT_EQ(slots.attachChild(node, &image->super.super, 1, response, 2), RZ_STAT_SUCCESS);
    RZ_Object_Delete(response);
    EXPECT_EQ(RZ_HED_CompositeNode_LookupChild(&page->composite, 2), &image->super.super);
    EXPECT_EQ(image->super.super.parent, node);
    // A placeholder is replaced when its image arrives under the same key.
    Child* arrived = NewChild("arrived", true);
    // Key 2 is already held by image, so this replaces it. The image pointer must not be used
    // afterwards.
    EXPECT_EQ(slots.attachChild(node, &arrived->super.super, 1, nullptr, 2), RZ_STAT_SUCCESS);
    EXPECT_EQ(RZ_HED_CompositeNode_LookupChild(&page->composite, 2), &arrived->super.super);
    // The exact match also shows what did not happen: the refused child was never initialized, and
    // the replaced one was not suspended.
    EXPECT_EQ(log_, (Log{"initialize image with response", "initialize arrived without response"}));
    RZ_Object_Delete(page);
}

TEST_F(HedComposite, ChildrenAreSuspendedFirstAndAStaleTreeIsBuiltAnew) {
    auto* page = static_cast<RZ_HED_CompositeContentHandler_t*>(RZ_Object_New(&kPage, nullptr));
    RZ_HED_DocumentNode_t* node = &page->super.super;
    const auto& slots = *RZ_ClassOf<RZ_HED_DocumentNode_Class_t>(page);
    Child* one = NewChild("one", true);
    Child* two = NewChild("two", true);
    slots.attachChild(node, &one->super.super, 1, nullptr, 1);
    slots.attachChild(node, &two->super.super, 1, nullptr, 2);
    RZ_LMgr_Box_t* tree = nullptr;
    RZ_LMgr_Box_t* childTree = nullptr;
    ASSERT_EQ(slots.getBoxTree(node, &tree), RZ_STAT_SUCCESS);
    ASSERT_EQ(RZ_HED_DocumentNode_CallGetBoxTree(&one->super.super, &childTree), RZ_STAT_SUCCESS);
    // MakeTree returns empty containers, so the test links the child's tree into the page's by
    // hand. That gives the rebuild below something to detach. Only child one gets a tree; child
    // two has none.
    ASSERT_EQ(RZ_LMgr_ContainerBox_AddChild(reinterpret_cast<RZ_LMgr_ContainerBox_t*>(tree), childTree),
              RZ_STAT_SUCCESS);
    log_.clear();

    // Marked stale: the page's tree is made again, the child's is kept.
    const std::uint32_t opened = RZ_UJXOptionList_OpenedForTest();
    // Setting the flag by hand stands for a change that outdates the tree. Without it getBoxTree
    // would return the existing tree and log nothing.
    page->rebuildBoxTree = 1;
    ASSERT_EQ(slots.getBoxTree(node, &tree), RZ_STAT_SUCCESS);
    // A second entry, such as "tree one", would mean that the child's tree had been thrown away
    // and made again.
    EXPECT_EQ(log_, Log{"tree page"});
    EXPECT_EQ(page->rebuildBoxTree, 0);
    EXPECT_EQ(one->super.boxTree, childTree);
    EXPECT_EQ(childTree->parent, nullptr) << "detached, not deleted";
    // Compared with the count taken just before the rebuild, so lists opened by earlier steps do
    // not matter: the rebuild opens exactly one.
    EXPECT_EQ(RZ_UJXOptionList_OpenedForTest(), opened + 1);
    log_.clear();

    // Without a document root the node's part of Suspend fails; the
    // children come first all the same, then the page lets its tree go.
    slots.suspend(node);
    // The children were attached under keys 1 and 2 but are visited as 2, then 1, so code must not
    // rely on the order of attachment.
    EXPECT_EQ(log_, (Log{"suspend two", "suspend one"})) << "in the map's order of the keys";
    EXPECT_EQ(page->super.boxTree, nullptr);
    EXPECT_EQ(one->super.boxTree, nullptr);
    // Attached children go with the page; only the refused child in the test above needs a delete
    // of its own.
    RZ_Object_Delete(page);
}

}  // namespace

}  // namespace composite_test
