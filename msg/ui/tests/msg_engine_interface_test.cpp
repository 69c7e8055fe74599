// The function interface's own helpers (memory, texts, MMS addresses) and
// the event adapters, each driven by the engine call it stands for and
// heard at a test target.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "engine_event_adapters.h"
#include "engine_heap.h"
#include "engine_test_support.h"
#include "message_attributes.h"
#include "mms_message.h"
#include "msg_engine_interface.h"
#include "transaction_manager.h"
#include "ui_event_target.h"
#include "ui_text_support.h"

namespace msg_engine_interface_test {
namespace {

using ui_test::Event;
using ui_test::EventTarget;

using ui_test::Take;
using ui_test::U;
using ui_test::W;

class MsgEngineHelpers : public engine_test::EngineHeapCase {};

// The result is size / 1024 + 1, so an exact multiple counts one more: 1023 gives 1, 1024 gives 2
// and 2048 gives 3. The largest size gives 0x3FFFFF + 1 = 0x400000, which rules out rounding up by
// an addition to the 32-bit size before the division, as that would wrap.
TEST_F(MsgEngineHelpers, KbytesCountsStartedKilobytes) {
    const struct {
        std::uint32_t size, kbytes;
    } cases[] = {{0, 1}, {1, 1}, {1023, 1}, {1024, 2}, {1025, 2}, {2047, 2}, {2048, 3}, {0xFFFFFFFF, 0x400000}};
    for (const auto& c : cases) EXPECT_EQ(msgeng_kbytes(c.size), c.kbytes) << c.size;
}

TEST_F(MsgEngineHelpers, ZallocClearsAndWstrFreeEndsAsNone) {
    // An odd size, so a clear that works in whole words and misses the last bytes would show.
    auto* block = static_cast<std::uint8_t*>(msgeng_zalloc(37));
    ASSERT_NE(block, nullptr);
    for (int i = 0; i < 37; ++i) EXPECT_EQ(block[i], 0) << i;
    engine_free(block);

    // Three inputs are covered: a variable that is already null, no variable at all, and a real
    // text. The function takes the variable's address so that it can null it after freeing, which
    // leaves the caller no dangling pointer.
    ucs2_char* none = nullptr;
    msgeng_wstr_free(&none);
    EXPECT_EQ(none, nullptr);
    msgeng_wstr_free(nullptr);
    ucs2_char* text = mms_address_add_type(W(u"1"));
    ASSERT_NE(text, nullptr);
    msgeng_wstr_free(&text);
    EXPECT_EQ(text, nullptr);
}

TEST_F(MsgEngineHelpers, ConcatJoinsTheTextsUpToTheFirstNone) {
    // The end marker is a typed variable so that it is passed as a pointer; a bare 0 would be an
    // int.
    const ucs2_char* none = nullptr;
    EXPECT_EQ(Take(ucs2_concat_alloc(W(u"Re: "), W(u"Grüße"), W(u" ☺"), none)), u"Re: Grüße ☺");
    // The text after the first null is not read, so "b" doesn't appear.
    EXPECT_EQ(Take(ucs2_concat_alloc(W(u"a"), none, W(u"b"), none)), u"a");
    EXPECT_EQ(Take(ucs2_concat_alloc(W(u""), W(u""), none)), u"");
    // A null in first place gives no text at all, unlike the two empty texts above, which give an
    // allocated empty one.
    EXPECT_EQ(ucs2_concat_alloc(none, W(u"b"), none), nullptr);
}

TEST_F(MsgEngineHelpers, MmsAddressesAndTheirTypeSuffix) {
    const struct {
        std::u16string address;
        bool plmn, email;
        std::u16string stripped;
    } cases[] = {
        // 14 characters and the suffix: the 14 characters.
        {u"+3584012345678/TYPE=PLMN", true, false, u"+3584012345678"},
        {u"+3584012345678_TYPE=PLMN", true, false, u"+3584012345678"},
        {u"/TYPE=PLMN", true, false, u""},
        {u"+3584012345678/TYPE=PLM", false, false, u"<none>"},
        {u"+3584012345678/type=plmn", false, false, u"<none>"},
        {u"+3584012345678", false, false, u"<none>"},
        {u"anna@example.org", false, true, u"<none>"},
        {u"", false, false, u"<none>"},
    };
    for (const auto& c : cases) {
        // Narrowing unit by unit is enough for the trace, as the addresses in the table are all
        // ASCII.
        SCOPED_TRACE(std::string(c.address.begin(), c.address.end()));
        EXPECT_EQ(mms_address_is_plmn(W(c.address)), c.plmn);
        EXPECT_EQ(mms_address_is_email(W(c.address)), c.email);
        EXPECT_EQ(Take(mms_address_strip_type(W(c.address))), c.stripped);
    }
    EXPECT_FALSE(mms_address_is_plmn(nullptr));
    EXPECT_FALSE(mms_address_is_email(nullptr));
    EXPECT_EQ(mms_address_strip_type(nullptr), nullptr);

    // The suffix is added without a look at the address, so even an empty text gets it; only null
    // gives null.
    EXPECT_EQ(Take(mms_address_add_type(W(u"+3584012345678"))), u"+3584012345678/TYPE=PLMN");
    EXPECT_EQ(Take(mms_address_add_type(W(u""))), u"/TYPE=PLMN");
    EXPECT_EQ(mms_address_add_type(nullptr), nullptr);
    // The round trip of a number.
    ucs2_char* typed = mms_address_add_type(W(u"0401234567"));
    // Stripping returns a text of its own, which Take consumes; typed is still the caller's and is
    // freed below.
    EXPECT_EQ(Take(mms_address_strip_type(typed)), u"0401234567");
    msgeng_wstr_free(&typed);
}

// ---- Adapters ----

constexpr std::uint16_t kE1 = 0x4101, kE2 = 0x4102, kE3 = 0x4103, kE4 = 0x4104;

// A message reference, which the storage events hand over as its binding
// (a base at an offset of its own): notes its deletion.
TransactionManager g_probe_manager(nullptr, nullptr);
// The flag is held by reference and written in the destructor, so it must outlive the probe. The
// tests declare it first for that reason: locals are destroyed in reverse order.
struct ReferenceProbe : MessageReference {
    explicit ReferenceProbe(bool& deleted) : MessageReference(new MessageAttributes, 2, &g_probe_manager), deleted_(deleted) {}
    ~ReferenceProbe() override { deleted_ = true; }
    bool& deleted_;
};
// The binding the storage events pass, and the reference the target gets.
ReferenceBinding* B(ReferenceProbe* p) { return p; }
// The cast comes before the conversion to a word because the two bases lie at different addresses.
// The word must be the MessageReference address that the target is given, not the binding's
// address that went into the adapter.
OocWord R(ReferenceProbe* p) { return ooc_ptr(static_cast<MessageReference*>(p)); }

// Values that stand for objects the target receives and does not touch.
MessageReference* const kReference = reinterpret_cast<MessageReference*>(0x5100);
// Compared by address only. Dereferencing or deleting it would crash, so these values fit only
// cases in which the adapter has a target.
MmsMessage* const kMessage = reinterpret_cast<MmsMessage*>(0x5200);
OocWord W_(const void* p) { return ooc_ptr(p); }

// The target is a fixture member, so each test starts with a fresh one.
class EventAdapters : public engine_test::EngineHeapCase {
protected:
    EventTarget target;
};

// Each one-shot completion: the one event it sends, and the adapter gone
// afterwards (no engine block is left).
TEST_F(EventAdapters, OneShotCompletionsSendOneEventAndEnd) {
    void* t = target.as_target();
    bool sent_deleted = false;
    // This probe lives on the stack, so the "send 1" case also relies on the adapter leaving the
    // reference alone when it has a target.
    ReferenceProbe sent(sent_deleted);
    // Each run creates its adapter when it is called, not when the table is built, so the
    // adapter's block falls inside the heap comparison below. An expected event is its number and
    // three words, with 0 for those the completion doesn't fill.
    const struct {
        const char* name;
        std::function<void()> run;
        Event sent;
    } cases[] = {
        {"folder stored", [&] { (new FolderEventAdapter(t, kE1, kE2))->stored(kReference, kMessage); },
         {kE1, W_(kReference), W_(kMessage), 0}},
        {"folder store failed",
         [&] { (new FolderEventAdapter(t, kE1, kE2))->store_failed(kMessage, 6, 20480); },
         {kE2, W_(kMessage), 6, 20480}},
        {"folder deleted", [&] { (new FolderEventAdapter(t, kE1, kE2))->deleted(); }, {kE1, 0, 0, 0}},
        {"folder delete failed", [&] { (new FolderEventAdapter(t, kE1, kE2))->failed(3); }, {kE2, 3, 0, 0}},
        {"loaded", [&] { (new ReferenceEventAdapter(t, kE1, kE2))->loaded(kMessage); }, {kE1, W_(kMessage), 0, 0}},
        {"load failed", [&] { (new ReferenceEventAdapter(t, kE1, kE2))->load_failed(2); }, {kE2, 2, 0, 0}},
        {"moved", [&] { (new ReferenceEventAdapter(t, kE1, kE2))->moved(kReference); },
         {kE1, W_(kReference), 0, 0}},
        {"move failed", [&] { (new ReferenceEventAdapter(t, kE1, kE2))->move_failed(3); }, {kE2, 3, 0, 0}},
        {"delete failed", [&] { (new ReferenceEventAdapter(t, kE1, kE2))->delete_failed(4); }, {kE2, 4, 0, 0}},
        {"deleted", [&] { (new ReferenceEventAdapter(t, kE1, kE2))->deleted(); }, {kE1, 0, 0, 0}},
        {"rewrite failed",
         [&] { (new ReferenceEventAdapter(t, kE1, kE2))->rewrite_failed(kMessage, 6, 99); },
         {kE2, W_(kMessage), 6, 99}},
        {"rewritten", [&] { (new ReferenceEventAdapter(t, kE1, kE2))->rewritten(kMessage); },
         {kE1, W_(kMessage), 0, 0}},
        {"attributes stored", [&] { (new ReferenceEventAdapter(t, kE1, kE2))->attributes_stored(); },
         {kE1, 0, 0, 0}},
        {"storing failed", [&] { (new ReferenceEventAdapter(t, kE1, kE2))->storing_failed(5); }, {kE2, 5, 0, 0}},
        {"view filled", [&] { (new ViewEventAdapter(t, kE1, kE2))->filled(); }, {kE1, 0, 0, 0}},
        {"view failed", [&] { (new ViewEventAdapter(t, kE1, kE2))->failed(7); }, {kE2, 7, 0, 0}},
        {"send 1",
         [&] {
             (new SendEventAdapter(t, kE1, kE2, kE3, kE4))
                 ->event1(B(&sent), 0x1234);
         },
         {kE1, R(&sent), 0x1234, 0}},
        {"send 2", [&] { (new SendEventAdapter(t, kE1, kE2, kE3, kE4))->event2(); }, {kE2, 0, 0, 0}},
        {"send 3", [&] { (new SendEventAdapter(t, kE1, kE2, kE3, kE4))->event3(11, 12); }, {kE3, 11, 12, 0}},
        {"send 4", [&] { (new SendEventAdapter(t, kE1, kE2, kE3, kE4))->event4(13); }, {kE4, 13, 0, 0}},
    };
    // The baseline is taken before the first run; since every case must return to it, one figure
    // serves the whole loop.
    const std::uint64_t live = engine_heap_figures_get().live_blocks;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Events pile up in the target, so it is emptied before each case.
        target.clear();
        c.run();
        // Comparing the whole list checks the count as well as the content: a second event would
        // fail the case too.
        EXPECT_EQ(target.events(), std::vector<Event>{c.sent});
        EXPECT_EQ(engine_heap_figures_get().live_blocks, live) << "adapter left behind";
    }
}

// The send adapter without a target deletes the reference of its first
// operation instead of sending; with a target the reference is the
// target's.
TEST_F(EventAdapters, SendAdapterWithoutTargetDeletesTheReference) {
    bool deleted = false;
    // Allocated with new because the adapter is expected to delete it; a probe on the stack would
    // be destroyed twice.
    auto* reference = new ReferenceProbe(deleted);
    // The call still reports 1, although nothing was sent.
    EXPECT_EQ((new SendEventAdapter(nullptr, kE1, kE2, kE3, kE4))->event1(B(reference), 9), 1);
    EXPECT_TRUE(deleted);

    deleted = false;
    // Its destructor sets the flag again at the end of the test, after the check below.
    ReferenceProbe kept(deleted);
    (new SendEventAdapter(target.as_target(), kE1, kE2, kE3, kE4))->event1(B(&kept), 9);
    EXPECT_FALSE(deleted);
    EXPECT_EQ(target.events(), (std::vector<Event>{{kE1, R(&kept), 9, 0}}));
}

// Without a target the handed-over objects go with the completion (the
// address sanitizer's leak check holds the case to it).
TEST_F(EventAdapters, OneShotAdaptersWithoutTargetDeleteWhatTheyAreHanded) {
    (new FolderEventAdapter(nullptr, kE1, kE2))->stored(nullptr, mms_message_new());
    (new FolderEventAdapter(nullptr, kE1, kE2))->store_failed(mms_message_new(), 6, 1);
    (new ReferenceEventAdapter(nullptr, kE1, kE2))->loaded(mms_message_new());
    (new ReferenceEventAdapter(nullptr, kE1, kE2))->rewritten(mms_message_new());
    (new ReferenceEventAdapter(nullptr, kE1, kE2))->rewrite_failed(mms_message_new(), 6, 1);
    (new ViewEventAdapter(nullptr, kE1, kE2))->failed(1);
    // The lasting adapter treats the reference the same way, but it doesn't end with the event and
    // has to be deleted explicitly.
    bool deleted = false;
    Indication3Adapter* lasting = msgeng_observer3_new(nullptr, kE1, kE2, kE3);
    EXPECT_EQ(lasting->event2(B(new ReferenceProbe(deleted))), 1);
    EXPECT_TRUE(deleted);
    msgeng_observer3_delete(lasting);
    EXPECT_TRUE(target.events().empty());
}

// The lasting adapters send every call's event and stay until deleted.
TEST_F(EventAdapters, IndicationAdaptersLastUntilDeleted) {
    void* t = target.as_target();
    bool deleted = false;
    // The same probe is passed in both rounds, which works only because the adapter doesn't delete
    // it while there is a target.
    ReferenceProbe reference(deleted);
    // Taken before the four adapters are created and compared after they are deleted, so a block
    // left by any of them shows.
    const std::uint64_t live = engine_heap_figures_get().live_blocks;
    Indication3Adapter* a3 = msgeng_observer3_new(t, kE1, kE2, kE3);
    // The offsets give each adapter numbers of its own, so an event tells which adapter sent it:
    // kE1 is 0x4101 for a3, 0x4111 for a4, 0x4121 for a5 and 0x4131 for a6.
    Indication4Adapter* a4 = msgeng_observer4_new(t, kE1 + 0x10, kE2 + 0x10);
    Indication5Adapter* a5 = msgeng_observer5_new(t, kE1 + 0x20);
    Indication6Adapter* a6 = msgeng_observer6_new(t, kE1 + 0x30, kE2 + 0x30);
    ASSERT_TRUE(a3 && a4 && a5 && a6);
    // The second round shows that sending an event doesn't use an adapter up.
    for (int round = 0; round < 2; ++round) {
        EXPECT_EQ(a3->event1(), 1);
        EXPECT_EQ(a3->event2(B(&reference)), 1);
        EXPECT_EQ(a3->event3(21, 22), 1);
        EXPECT_EQ(a4->event1(), 1);
        EXPECT_EQ(a4->event2(), 1);
        EXPECT_EQ(a5->event1(), 1);
        EXPECT_EQ(a6->event1(), 1);
        EXPECT_EQ(a6->event2(), 1);
    }
    // Listed in the order of the calls in the loop, since the comparison is by position. Two
    // rounds of 8 calls give 16 events.
    const std::vector<Event> once = {{kE1, 0, 0, 0},        {kE2, R(&reference), 0, 0}, {kE3, 21, 22, 0},
                                     {kE1 + 0x10, 0, 0, 0}, {kE2 + 0x10, 0, 0, 0},        {kE1 + 0x20, 0, 0, 0},
                                     {kE1 + 0x30, 0, 0, 0}, {kE2 + 0x30, 0, 0, 0}};
    std::vector<Event> twice = once;
    twice.insert(twice.end(), once.begin(), once.end());
    EXPECT_EQ(target.events(), twice);
    EXPECT_FALSE(deleted);
    msgeng_observer3_delete(a3);
    msgeng_observer4_delete(a4);
    msgeng_observer5_delete(a5);
    msgeng_observer6_delete(a6);
    // Deleting null is allowed for all four kinds, so an owner need not check whether its adapter
    // was ever created.
    msgeng_observer3_delete(nullptr);
    msgeng_observer4_delete(nullptr);
    msgeng_observer5_delete(nullptr);
    msgeng_observer6_delete(nullptr);
    EXPECT_EQ(engine_heap_figures_get().live_blocks, live);
}

// Without a published message storage there is no inbox to count.
TEST_F(EventAdapters, InboxCounterNeedsThePublishedStorage) {
    // The precondition of this test: a storage left published by another test would make the null
    // result below meaningless, so the test stops here in that case.
    ASSERT_EQ(msgeng_storage_get(), nullptr);
    // The refusal shows only in the null result; the target is sent no failure event, as the last
    // check confirms.
    EXPECT_EQ(msgeng_inbox_counter_new(target.as_target(), kE1, kE2), nullptr);
    msgeng_inbox_counter_delete(nullptr);
    EXPECT_TRUE(target.events().empty());
}

}  // namespace

}  // namespace msg_engine_interface_test
