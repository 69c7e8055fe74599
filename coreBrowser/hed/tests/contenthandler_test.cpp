// The content handler base: the box tree made once and again after
// Suspend, URL resolution against the page's request, the reference held
// on the history entry, and the defaults of the slots.
#include <gtest/gtest.h>

#include <cstdarg>

#include "hed_test_support.h"
#include "rz_hed_contenthandler.h"
#include "rz_lmgr_container.h"

namespace contenthandler_test {

namespace {

// Adds a counter behind the base handler, which must stay first for the casts to hold. Nothing
// here sets the counter, so the expected value of 1 after one build relies on new objects starting
// out zeroed.
struct CountingHandler {
    RZ_HED_ContentHandler_t super;
    int created;
};

// Counts calls, not successes: the counter rises before the box is allocated, so a failed attempt
// would be counted too.
RZ_Status_t MakeTree(RZ_HED_ContentHandler_t* handler, RZ_LMgr_Box_t** tree) {
    ++reinterpret_cast<CountingHandler*>(handler)->created;
    *tree = reinterpret_cast<RZ_LMgr_Box_t*>(RZ_LMgr_ContainerBox_New(0));
    return *tree ? RZ_STAT_SUCCESS : RZ_STAT_OUT_OF_MEMORY;
}

// The constructor is inherited from the base table, which is why these handlers are created with
// the base's single argument.
const RZ_HED_ContentHandler_Class_t kCounting = [] {
    RZ_HED_ContentHandler_Class_t cls = RZ_HED_ContentHandler_Class;
    cls.node.dynamic.base.core.superclass = RZ_Class(&RZ_HED_ContentHandler_Class);
    cls.node.dynamic.instanceSize = sizeof(CountingHandler);
    cls.node.dynamic.destruct = nullptr;
    cls.createBoxTree = MakeTree;
    return cls;
}();

class HedContentHandler : public bt::BrowserLeakTest {
protected:
    // Builds a history entry whose request and response carry the same URL. The local text is
    // deleted once both exist; the entry itself is handed to the caller.
    static RZ_HED_HistoryEntry_t* Entry(const char* url) {
        RZ_Text_Abstract_t* text = ht::NewText(url);
        RZ_HED_HistoryEntry_t* entry = RZ_HED_HistoryEntry_New(
            RZ_HED_UrlRequest_New(text, 0, nullptr, nullptr, 1, 0), RZ_HED_UrlResponse_New(text));
        RZ_Object_Delete(text);
        return entry;
    }
};

TEST_F(HedContentHandler, TheBoxTreeIsMadeOnceAndAgainAfterSuspend) {
    auto* handler = static_cast<CountingHandler*>(RZ_Object_New(&kCounting, nullptr));
    ASSERT_NE(handler, nullptr);
    RZ_LMgr_Box_t* first = nullptr;
    RZ_LMgr_Box_t* second = nullptr;
    EXPECT_EQ(RZ_HED_DocumentNode_CallGetBoxTree(&handler->super.super, &first), RZ_STAT_SUCCESS);
    EXPECT_EQ(RZ_HED_DocumentNode_CallGetBoxTree(&handler->super.super, &second), RZ_STAT_SUCCESS);
    // Equal pointers and a count of 1 together show that the second call returned the stored tree
    // rather than building another.
    EXPECT_EQ(first, second);
    EXPECT_EQ(handler->created, 1);
    // Without a document root above it the base's part of Suspend fails,
    // but the tree goes all the same.
    RZ_ClassOf<RZ_HED_DocumentNode_Class_t>(handler)->suspend(&handler->super.super);
    EXPECT_EQ(handler->super.boxTree, nullptr);
    EXPECT_EQ(RZ_HED_DocumentNode_CallGetBoxTree(&handler->super.super, &second), RZ_STAT_SUCCESS);
    // The count goes from 1 to 2 because Suspend cleared the stored tree. Pointers are not
    // compared here, as a new box may land at the old address.
    EXPECT_EQ(handler->created, 2);
    RZ_Object_Delete(handler);
}

TEST_F(HedContentHandler, UrlsResolveAgainstThePagesRequest) {
    auto* handler = static_cast<RZ_HED_ContentHandler_t*>(RZ_Object_New(&RZ_HED_ContentHandler_Class, nullptr));
    EXPECT_EQ(RZ_HED_ContentHandler_GetUrl(handler), nullptr);
    EXPECT_EQ(RZ_HED_ContentHandler_GetUrlRequest(handler), nullptr);
    EXPECT_EQ(RZ_HED_ContentHandler_GetUrlResponse(handler), nullptr);
    RZ_Text_Abstract_t* relative = ht::NewText("img/a.png");
    // A failed resolution leaves the argument with the caller, and the same text is used again
    // below once the handler has a page URL.
    EXPECT_EQ(RZ_HED_ContentHandler_CallResolveUrl(handler, relative), nullptr) << "no page URL yet";

    RZ_HED_HistoryEntry_t* entry = Entry("http://h/dir/page.html?q");
    ASSERT_EQ(RZ_HED_ContentHandler_SetAssociatedHistoryEntry(handler, entry), RZ_STAT_SUCCESS);
    EXPECT_EQ(ht::Text(RZ_HED_ContentHandler_GetUrl(handler)), "http://h/dir/page.html?q");
    RZ_Text_Abstract_t* resolved = RZ_HED_ContentHandler_CallResolveUrl(handler, relative);
    ASSERT_NE(resolved, nullptr);
    EXPECT_NE(resolved, relative) << "a new text; the argument was deleted";
    EXPECT_EQ(ht::Text(resolved), "http://h/dir/img/a.png");
    RZ_Object_Delete(resolved);
    RZ_Text_Abstract_t* absolute = ht::NewText("http://other/x");
    // An absolute URL comes back as the very same object. Callers can therefore go on with the
    // returned pointer in both cases and delete it once.
    EXPECT_EQ(RZ_HED_ContentHandler_CallResolveUrl(handler, absolute), absolute);
    RZ_Object_Delete(absolute);

    EXPECT_EQ(RZ_HED_ContentHandler_HandleRequest(handler, entry->urlRequest), RZ_STAT_FAILURE)
        << "the base lets every load proceed";
    EXPECT_FALSE(RZ_HED_ContentHandler_SupportsFeature(handler, 1));
    // The result is a separate response that the caller must delete; the entry keeps its own.
    RZ_HED_UrlResponse_t* kept = RZ_HED_ContentHandler_CreateHistoryResponse(handler, entry->urlResponse);
    ASSERT_NE(kept, nullptr);
    EXPECT_EQ(bt::S(RZ_HED_UrlResponse_GetRawUrl(kept)), "http://h/dir/page.html?q");
    EXPECT_EQ(kept->header, nullptr);
    RZ_Object_Delete(kept);
    EXPECT_EQ(RZ_HED_ContentHandler_CloneHistoryEntry(handler, nullptr, nullptr), nullptr) << "no document root";
    RZ_Object_Delete(handler);  // its reference was the last: the entry goes too
}

TEST_F(HedContentHandler, OneReferenceOnTheHistoryEntry) {
    auto* handler = static_cast<RZ_HED_ContentHandler_t*>(RZ_Object_New(&RZ_HED_ContentHandler_Class, nullptr));
    RZ_HED_HistoryEntry_t* entry = Entry("http://h/");
    RZ_HED_HistoryEntry_Reserve(entry);  // the test's own
    EXPECT_EQ(RZ_HED_ContentHandler_SetAssociatedHistoryEntry(handler, entry), RZ_STAT_SUCCESS);
    EXPECT_EQ(RZ_HED_ContentHandler_SetAssociatedHistoryEntry(handler, entry), RZ_STAT_SUCCESS);
    // The two references are the test's and the handler's. Setting the same entry a second time
    // must add none, or the entry would outlive its holders.
    EXPECT_EQ(entry->sharingObject->refCount, 2);
    // Setting null is how a handler lets go of its entry: the count falls from 2 to 1, leaving the
    // test's reference.
    EXPECT_EQ(RZ_HED_ContentHandler_SetAssociatedHistoryEntry(handler, nullptr), RZ_STAT_SUCCESS);
    EXPECT_EQ(entry->sharingObject->refCount, 1);
    EXPECT_EQ(RZ_HED_ContentHandler_GetAssociatedHistoryEntry(handler), nullptr);
    // Release returns true because this was the last reference, so the entry must not be touched
    // afterwards. The handler no longer points to it and can be deleted after it.
    EXPECT_TRUE(RZ_HED_HistoryEntry_Release(entry));
    RZ_Object_Delete(handler);
}

}  // namespace

}  // namespace contenthandler_test
