// History entries and the history stack: the 12-entry limit, cutting the
// forward part, going back entry by entry, references held elsewhere, and
// what the host is told through the runtime's history hooks.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "SimBrowserManager.h"
#include "hed_test_support.h"
#include "host_bridge_fake.h"
#include "rz_hed_history.h"

namespace history_test {

namespace {

// Fixture that makes history entries, lets a test push, move or remove them on a stack, and
// compares what the fake bridge was told. Told() empties the bridge as it reads, so a comparison
// covers just the calls since the previous read. A test has to delete its stacks and release the
// references it took itself.
class HedHistory : public bt::BrowserLeakTest {
protected:
    void SetUp() override {
        bt::BrowserLeakTest::SetUp();
        // Reset first, so that browser 0 is added to an empty manager and not to what an earlier
        // test left there.
        SimBrowserManagerGet()->ResetForTest();
        SimBrowserManagerGet()->AddBrowser(0);
        bridge_ = std::make_unique<FakeHostBridge>();
    }
    void TearDown() override {
        // Reverse order of SetUp: the bridge goes while the manager still has its browser, and the
        // base class finishes last.
        bridge_.reset();
        SimBrowserManagerGet()->ResetForTest();
        bt::BrowserLeakTest::TearDown();
    }

    // Request and response are built from the same text, which is deleted before the entry is
    // made. No reference is taken here: a stack takes one when it accepts the entry, and an entry
    // that no stack accepts needs a Reserve and Release pair to go away.
    static RZ_HED_HistoryEntry_t* Entry(const std::string& url, RZ_Uint8 reason = 1) {
        RZ_Text_Abstract_t* text = ht::NewText(url);
        RZ_HED_UrlRequest_t* request = RZ_HED_UrlRequest_New(text, 0, nullptr, nullptr, reason, 0);
        RZ_HED_UrlResponse_t* response = RZ_HED_UrlResponse_New(text);
        RZ_Object_Delete(text);
        return RZ_HED_HistoryEntry_New(request, response);
    }
    static std::string Url(RZ_HED_HistoryEntry_t* entry) {
        return entry ? bt::S(RZ_HED_UrlResponse_GetRawUrl(entry->urlResponse)) : "<none>";
    }
    // What the host was told, in order; forgotten then.
    std::vector<std::string> Told() { return ht::HostTold(*bridge_); }

    std::unique_ptr<FakeHostBridge> bridge_;
};

using Says = std::vector<std::string>;

// Pushes 1 to 12 fill indexes 0 to 11. The thirteenth drops index 0, so h/2 moves to the front and
// the current index stays 11 instead of reaching 12.
TEST_F(HedHistory, TheThirteenthPushTrimsTheOldest) {
    RZ_HED_HistoryStack_t* stack = RZ_HED_HistoryStack_New();
    ASSERT_NE(stack, nullptr);
    for (int i = 1; i <= 12; ++i)
        ASSERT_EQ(RZ_HED_HistoryStack_PushEntry(stack, Entry("http://h/" + std::to_string(i))), RZ_STAT_SUCCESS);
    EXPECT_EQ(RZ_HED_HistoryStack_GetCount(stack), 12u);
    EXPECT_EQ(stack->currentIndex, 11);
    // Reading the twelve pushes also empties the bridge, which leaves the next comparison with the
    // thirteenth push alone.
    EXPECT_EQ(Told().size(), 12u) << "twelve pushes, no trim";
    ASSERT_EQ(RZ_HED_HistoryStack_PushEntry(stack, Entry("http://h/13")), RZ_STAT_SUCCESS);
    // The order matters here: the trim is told before the push.
    EXPECT_EQ(Told(), (Says{"trimmed", "pushed http://h/13"}));
    EXPECT_EQ(RZ_HED_HistoryStack_GetCount(stack), 12u);
    EXPECT_EQ(stack->currentIndex, 11);
    EXPECT_EQ(Url(RZ_HED_HistoryStack_GetEntryAt(stack, 0)), "http://h/2");
    EXPECT_EQ(Url(RZ_HED_HistoryStack_GetEntry(stack, RZ_HED_HISTORY_CURRENT)), "http://h/13");
    RZ_Object_Delete(stack);
    // Deleting a full stack is told once, not once for each of its twelve entries.
    EXPECT_EQ(Told(), Says{"cleared"});
}

// The host's mirror holds the entries it heard of: the trim of an oldest
// entry it never heard of (a failed load's, pushed untold) is not told, and
// an untold entry told later is pushed once.
TEST_F(HedHistory, TheHostIsToldOfTrimsAndPushesOfEntriesItHeardOfOnly) {
    RZ_HED_HistoryStack_t* stack = RZ_HED_HistoryStack_New();
    ASSERT_NE(stack, nullptr);
    // The untold entry takes index 0, so the eleven told pushes after it bring the stack exactly
    // to its limit.
    ASSERT_EQ(RZ_HED_HistoryStack_PushEntryUntold(stack, Entry("http://h/failed")), RZ_STAT_SUCCESS);
    for (int i = 2; i <= 12; ++i)
        ASSERT_EQ(RZ_HED_HistoryStack_PushEntry(stack, Entry("http://h/" + std::to_string(i))), RZ_STAT_SUCCESS);
    EXPECT_EQ(Told().size(), 11u);
    ASSERT_EQ(RZ_HED_HistoryStack_PushEntry(stack, Entry("http://h/13")), RZ_STAT_SUCCESS);
    EXPECT_EQ(Told(), Says{"pushed http://h/13"}) << "the untold oldest entry went without a trim";
    // With the failed entry gone, the oldest is now h/2, which the host was told of, so this push
    // does report a trim.
    ASSERT_EQ(RZ_HED_HistoryStack_PushEntry(stack, Entry("http://h/14")), RZ_STAT_SUCCESS);
    EXPECT_EQ(Told(), (Says{"trimmed", "pushed http://h/14"}));
    RZ_HED_HistoryEntry_t* late = Entry("http://h/late");
    // An untold push still makes room: h/3 is dropped and reported, while the new entry itself
    // stays unreported until TellPushed.
    ASSERT_EQ(RZ_HED_HistoryStack_PushEntryUntold(stack, late), RZ_STAT_SUCCESS);
    EXPECT_EQ(Told(), Says{"trimmed"}) << "the oldest entry the host heard of went";
    RZ_HED_HistoryStack_TellPushed(stack, late);
    // The second call adds nothing, so a caller may repeat it without the host getting the entry
    // twice.
    RZ_HED_HistoryStack_TellPushed(stack, late);
    EXPECT_EQ(Told(), Says{"pushed http://h/late"});
    RZ_Object_Delete(stack);
    EXPECT_EQ(Told(), Says{"cleared"});
}

// Four pushes leave the index at 3 and two steps back bring it to 1. The push of e then cuts c and
// d and lands at index 2, which makes three entries.
TEST_F(HedHistory, BackTwiceThenAPushDropsTheNewerEntries) {
    RZ_HED_HistoryStack_t* stack = RZ_HED_HistoryStack_New();
    for (const char* url : {"http://h/a", "http://h/b", "http://h/c", "http://h/d"})
        RZ_HED_HistoryStack_PushEntry(stack, Entry(url));
    // The page of c still holds its entry.
    RZ_HED_HistoryEntry_t* held = RZ_HED_HistoryStack_GetEntryAt(stack, 2);
    // Without this reference the cut would free c, and reading its URL through held afterwards
    // would touch freed memory.
    RZ_HED_HistoryEntry_Reserve(held);
    EXPECT_EQ(RZ_HED_HistoryStack_SetCurrent(stack, RZ_HED_HISTORY_BACK), RZ_STAT_SUCCESS);
    EXPECT_EQ(RZ_HED_HistoryStack_SetCurrent(stack, RZ_HED_HISTORY_BACK), RZ_STAT_SUCCESS);
    EXPECT_EQ(Url(RZ_HED_HistoryStack_GetEntry(stack, RZ_HED_HISTORY_CURRENT)), "http://h/b");
    // Throws away the four pushes and two steps back.
    Told();
    RZ_HED_HistoryStack_PushEntry(stack, Entry("http://h/e"));
    EXPECT_EQ(Told(), Says{"pushed http://h/e"}) << "cutting the forward part is not reported";
    EXPECT_EQ(RZ_HED_HistoryStack_GetCount(stack), 3u);
    EXPECT_EQ(stack->currentIndex, 2);
    EXPECT_EQ(Url(RZ_HED_HistoryStack_GetEntryAt(stack, 2)), "http://h/e");
    EXPECT_EQ(Url(held), "http://h/c") << "kept alive by its other holder";
    // The cut already took the stack's reference, so this one is the last and the release returns
    // true.
    EXPECT_TRUE(RZ_HED_HistoryEntry_Release(held));
    RZ_Object_Delete(stack);
}

TEST_F(HedHistory, GoingBackIsReportedOnceAStepAndForwardNotAtAll) {
    RZ_HED_HistoryStack_t* stack = RZ_HED_HistoryStack_New();
    for (const char* url : {"http://h/a", "http://h/b", "http://h/c", "http://h/d"})
        RZ_HED_HistoryStack_PushEntry(stack, Entry(url));
    Told();
    RZ_HED_HistoryEntry_t* first = RZ_HED_HistoryStack_GetEntryAt(stack, 0);
    // Moving from index 3 to index 0 is told as three single steps, not as one jump.
    EXPECT_EQ(RZ_HED_HistoryStack_SetCurrentEntry(stack, first), RZ_STAT_SUCCESS);
    EXPECT_EQ(Told(), (Says{"back", "back", "back"}));
    EXPECT_EQ(RZ_HED_HistoryStack_SetCurrentEntry(stack, RZ_HED_HistoryStack_GetEntryAt(stack, 3)), RZ_STAT_SUCCESS);
    EXPECT_TRUE(Told().empty());
    RZ_HED_HistoryEntry_t* stranger = Entry("http://h/x");
    // An entry that is not in the stack is refused and not taken over, so it still belongs to the
    // test.
    EXPECT_EQ(RZ_HED_HistoryStack_SetCurrentEntry(stack, stranger), RZ_STAT_FAILURE);
    // Nobody holds the stranger yet; taking one reference and giving it back is what frees it.
    RZ_HED_HistoryEntry_Reserve(stranger);
    RZ_HED_HistoryEntry_Release(stranger);
    RZ_Object_Delete(stack);
}

TEST_F(HedHistory, DirectionsWithoutEntriesAndRefusedInsertions) {
    RZ_HED_HistoryStack_t* stack = RZ_HED_HistoryStack_New();
    EXPECT_EQ(RZ_HED_HistoryStack_GetEntry(stack, RZ_HED_HISTORY_FORWARD), nullptr) << "empty, index 0";
    EXPECT_EQ(RZ_HED_HistoryStack_SetCurrent(stack, RZ_HED_HISTORY_FORWARD), RZ_STAT_FAILURE);
    RZ_HED_HistoryEntry_t* entry = Entry("http://h/a");
    // Position 1 is refused while the stack is empty. The refused entry stays usable, which is why
    // the same one can be inserted next.
    EXPECT_EQ(RZ_HED_HistoryStack_InsertEntry(stack, entry, 1), RZ_STAT_FAILURE);
    EXPECT_EQ(RZ_HED_HistoryStack_GetCount(stack), 0u);
    EXPECT_EQ(RZ_HED_HistoryStack_InsertEntry(stack, entry, RZ_HED_HISTORY_FRONT), RZ_STAT_SUCCESS);
    EXPECT_EQ(RZ_HED_HistoryStack_InsertEntry(stack, Entry("http://h/b"), RZ_HED_HISTORY_FRONT), RZ_STAT_SUCCESS);
    // The index stays 0 while a shifts to index 1, so the current entry is now b although nobody
    // navigated.
    EXPECT_EQ(stack->currentIndex, 0);
    EXPECT_EQ(Url(RZ_HED_HistoryStack_GetEntry(stack, RZ_HED_HISTORY_CURRENT)), "http://h/b");
    EXPECT_EQ(RZ_HED_HistoryStack_GetEntry(stack, RZ_HED_HISTORY_BACK), nullptr);
    // The second argument is not a plain index: 3 finds nothing, yet 4 finds a, which sits at
    // index 1. GetEntryAt is the call that takes an index.
    EXPECT_EQ(RZ_HED_HistoryStack_GetEntry(stack, 3), nullptr);
    EXPECT_EQ(Url(RZ_HED_HistoryStack_GetEntry(stack, 4)), "http://h/a");
    EXPECT_TRUE(Told().empty()) << "insertions are not pushes";

    // One entry: no entry back.
    RZ_HED_HistoryStack_t* one = RZ_HED_HistoryStack_New();
    RZ_HED_HistoryStack_PushEntry(one, Entry("http://h/only"));
    EXPECT_EQ(RZ_HED_HistoryStack_GetEntry(one, RZ_HED_HISTORY_BACK), nullptr);
    RZ_Object_Delete(one);
    RZ_Object_Delete(stack);
    Told();
    RZ_Object_Delete(RZ_HED_HistoryStack_New());
    EXPECT_EQ(Told(), Says{"cleared"}) << "even an empty history";
}

TEST_F(HedHistory, RemovingAndCloningWithContentData) {
    RZ_HED_HistoryStack_t* stack = RZ_HED_HistoryStack_New();
    RZ_HED_HistoryStack_PushEntry(stack, Entry("http://h/a", 4));
    RZ_HED_HistoryStack_PushEntry(stack, Entry("http://h/b"));
    RZ_HED_HistoryEntry_t* a = RZ_HED_HistoryStack_GetEntryAt(stack, 0);
    RZ_Object_Shared_t* data = RZ_HED_HistoryEntry_GetContentData(a);
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(RZ_HED_HistoryEntry_GetContentData(a), data) << "made once";
    RZ_Object_t* saved = static_cast<RZ_Object_t*>(RZ_Object_New(&RZ_Object_Dynamic_Class));
    // The shared holder takes the object over; the test never deletes it itself.
    RZ_ClassOf<RZ_Object_Shared_Class_t>(data)->setObject(data, saved);

    RZ_HED_HistoryEntry_t* clone = RZ_HED_HistoryEntry_Clone(a);
    ASSERT_NE(clone, nullptr);
    EXPECT_EQ(clone->contentData, data);
    EXPECT_EQ(RZ_HED_UrlRequest_GetReason(clone->urlRequest), 4);
    EXPECT_TRUE(clone->urlResponse->clone);
    // No stack holds the clone, so the test needs a reference of its own to release later.
    RZ_HED_HistoryEntry_Reserve(clone);

    // Nobody else holds b: removing it deletes it.
    EXPECT_EQ(RZ_HED_HistoryStack_RemoveEntry(stack, RZ_HED_HISTORY_CURRENT), nullptr);
    // An index past the end also returns null, so null alone does not tell a removal from a miss.
    EXPECT_EQ(RZ_HED_HistoryStack_RemoveEntryAt(stack, 5), nullptr);
    // The clone keeps the content data when the stack lets a go; the clone
    // shares a's response parts, so it goes first.
    EXPECT_TRUE(RZ_HED_HistoryEntry_Release(clone));
    EXPECT_EQ(RZ_HED_HistoryStack_RemoveEntryAt(stack, 0), nullptr);
    RZ_Object_Delete(stack);
}

}  // namespace

}  // namespace history_test
