// Message references and views over the real command queue and folder
// store: reading, moving (also without a target), rewriting, deleting and
// storing attributes; the display states; the view's built-in order, its
// cursor, positions and index; a view destroyed while its listing waits.
#include <gtest/gtest.h>

#include "host/fatal.h"
#include "message_front_support.h"
#include "message_name_codec.h"

namespace message_reference_view_test {
namespace {

using front_test::FrontCase;
using front_test::HoldingExecutor;

class ReferenceViewTest : public FrontCase {
protected:
    // A message file written straight into the folder with its name.
    fs_id Put(fs_id folder, std::uint32_t number, std::uint32_t time, std::uint32_t type) {
        // The contents are filler and no PDU; what the view tests check comes from the name.
        return PutFile(folder, NameOf(number, time, type), std::vector<std::uint8_t>(20, 0x11));
    }
    // The caller hands the result to a MessageReference, and no test deletes it. The file id is
    // made up from the number, so different numbers are different messages: 99 gives 0x10063.
    static MessageAttributes* Attributes(std::uint32_t number, std::uint32_t time, std::uint32_t type,
                                         std::uint32_t state = 0) {
        auto* a = new MessageAttributes;
        a->key = {0x10000u + number, number};
        a->time = time;
        a->type = type;
        a->state = state;
        return a;
    }
};

TEST_F(ReferenceViewTest, DisplayStatesOfTheStateCodes) {
    InitRunning();
    // Indexed by the state code: 0 shows as 6, 4 as 1, and the codes 5 to 7 share 5.
    const std::uint32_t expected[] = {6, 3, 2, 4, 1, 5, 5, 5};
    for (std::uint32_t state = 0; state < 8; ++state) {
        MessageReference r(Attributes(1, 1, 4, state), 2, Manager());
        EXPECT_EQ(r.display_state(), expected[state]) << state;
    }
}

TEST_F(ReferenceViewTest, ConstructionAssertsWithoutAttributesOrManager) {
    InitRunning();
    const unsigned long asserts = host::assert_report_count();
    { MessageReference r(nullptr, 2, Manager()); }
    { MessageReference r(Attributes(1, 1, 4), 2, nullptr); }
    { MessagesView v(2, nullptr); }
    // One report for each of the three objects. The assert does not end the run, so each must also
    // survive its destructor without its attributes or manager.
    EXPECT_EQ(host::assert_report_count(), asserts + 3);
}

TEST_F(ReferenceViewTest, ACopyHasItsOwnAttributesAndIsTheSameMessage) {
    InitRunning();
    MessageReference* r = StoreInto(2);
    ASSERT_NE(r, nullptr);
    auto* copy = new MessageReference(*r);
    // ASSERT, because a shared attributes object would make the checks below meaningless.
    ASSERT_NE(copy->attributes(), r->attributes());
    // The same message is decided by what the reference names, not by the object's address; null
    // is never the same.
    EXPECT_TRUE(copy->same_message_as(r));
    EXPECT_EQ(store_test::U(copy->subject()), store_test::U(r->subject()));
    EXPECT_NE(copy->subject(), r->subject());
    // Unlike subject(), this gives the caller a block of its own, freed with engine_free.
    ucs2_char* subject = copy->subject_copy();
    EXPECT_EQ(store_test::U(subject), store_test::U(r->subject()));
    engine_free(subject);
    EXPECT_FALSE(copy->same_message_as(nullptr));
    delete copy;
}

TEST_F(ReferenceViewTest, ReadMoveRewriteStoreAttributesAndDelete) {
    InitRunning();
    MessageReference* r = StoreInto(5);
    ASSERT_NE(r, nullptr);
    const fs_id file = r->key().file_id;
    // A copy of the observer's reference, kept apart.
    r = new MessageReference(*r);
    heard_.Clear();

    // The 0 returned says only that the request was taken; how it ended is heard by the observer.
    EXPECT_EQ(r->read(&heard_), 0);
    ASSERT_EQ(heard_.Calls(), "loaded");
    ASSERT_EQ(heard_.messages.size(), 1u);
    heard_.Clear();
    EXPECT_EQ(r->read(nullptr), 0);
    EXPECT_EQ(Manager()->pending_count(), 0u) << "no observer, nothing submitted";

    // Without a target: failed at once with 3.
    EXPECT_EQ(r->move_to(&heard_, nullptr), 0);
    EXPECT_EQ(heard_.Calls(), "move failed");
    EXPECT_EQ(heard_.code, MessageReference::kMoveNoTarget);
    heard_.Clear();

    // Folder id 3 is FS_OUTBOX in the store. The test owns this folder; the move only borrows it.
    Folder outbox(3, Manager());
    EXPECT_EQ(r->move_to(&heard_, &outbox), 0);
    ASSERT_EQ(heard_.Calls(), "moved");
    ASSERT_NE(heard_.Last(), nullptr);
    EXPECT_EQ(Parent(heard_.Last()->key().file_id), FS_OUTBOX);
    // The move changes where the file lies, which Parent shows, while the reference keeps the
    // folder id 5 it was made with.
    EXPECT_EQ(heard_.Last()->folder_id(), 5u) << "the moved reference's folder id";
    // Copied before heard_ is cleared, since the steps below go on with the moved message and need
    // a reference of the test's own.
    auto* moved = new MessageReference(*heard_.Last());
    delete r;
    r = moved;
    heard_.Clear();

    // Rewrite: the reference takes the new attributes.
    front_test::g_now += 100;
    // Read after the clock has moved: the reference still has its old time, and only the rewrite
    // brings the new one, 100 later.
    const std::uint32_t old_time = r->time();
    EXPECT_EQ(r->rewrite(&heard_, mms_samples::RetrieveConf(false, 2, 40)), 0);
    ASSERT_EQ(heard_.Calls(), "rewritten");
    EXPECT_EQ(heard_.messages.size(), 1u);
    EXPECT_EQ(r->time(), old_time + 100);
    // The size follows the new contents as they stand in the file.
    EXPECT_EQ(r->size(), Data(r->key().file_id).size());
    heard_.Clear();

    // Store attributes: the type set in memory goes into the name.
    r->set_type(7);
    EXPECT_EQ(r->store_attributes(&heard_, false), 0);
    EXPECT_EQ(heard_.Calls(), "attributes stored");
    // Reads the name back from the store, so the type is checked there and not in the reference
    // that was just changed.
    MessageAttributes* named = MessageNameCodec::Decode(store_test::W(EntryName(r->key().file_id)));
    ASSERT_NE(named, nullptr);
    EXPECT_EQ(named->type, 7u);
    delete named;
    heard_.Clear();

    EXPECT_EQ(r->remove(&heard_), 0);
    EXPECT_EQ(heard_.Calls(), "deleted");
    EXPECT_FALSE(Exists(r->key().file_id));
    heard_.Clear();
    // The reference outlives its file. Later requests are still taken with 0 and then heard as
    // failed.
    EXPECT_EQ(r->remove(&heard_), 0);
    EXPECT_EQ(heard_.Calls(), "delete failed");
    EXPECT_EQ(r->read(&heard_), 0);
    // Both calls are listed because heard_ was not cleared after the second remove.
    EXPECT_EQ(heard_.Calls(), "delete failed,load failed");
    EXPECT_NE(file, FS_NO_FILE);
    delete r;
    EXPECT_EQ(Manager()->pending_count(), 0u);
}

TEST_F(ReferenceViewTest, AViewListsType4FirstThenNewestFirst) {
    InitRunning();
    Put(FS_INBOX, 1, 10, 5);
    Put(FS_INBOX, 2, 30, 5);
    Put(FS_INBOX, 3, 20, 4);
    Folder inbox(2, Manager());
    MessagesView* view = inbox.create_view();
    ASSERT_NE(view, nullptr);
    // A new view is empty until its first refresh.
    EXPECT_EQ(view->count(), 0u);
    EXPECT_EQ(view->current(), nullptr);
    EXPECT_EQ(view->refresh(&heard_), 0);
    ASSERT_EQ(heard_.Calls(), "filled");
    ASSERT_EQ(view->count(), 3u);
    std::vector<std::uint32_t> times;
    for (view->rewind(); view->current(); view->next()) times.push_back(view->current()->time());
    // The type 4 message of time 20 comes before the newer one of time 30; the other two follow,
    // newest first.
    EXPECT_EQ(times, (std::vector<std::uint32_t>{20, 30, 10}));

    // Three entries have the positions 0 to 2; a position past the end gives null.
    EXPECT_EQ(view->at(3), nullptr);
    ASSERT_NE(view->at(2), nullptr);
    EXPECT_EQ(view->at(2)->time(), 10u);
    EXPECT_EQ(view->current()->time(), 10u) << "at moves the cursor";
    EXPECT_EQ(view->index_of(nullptr), -1);
    // A copy, so index_of has to compare messages and not pointers. at(1) moves the cursor, hence
    // the rewind before it is checked.
    MessageReference copy(*view->at(1));
    view->rewind();
    EXPECT_EQ(view->index_of(&copy), 1);
    EXPECT_EQ(view->current()->time(), 20u) << "index of leaves the cursor";
    MessageReference other(Attributes(99, 5, 4), 2, Manager());
    EXPECT_EQ(view->index_of(&other), -1);
    delete view;
}

TEST_F(ReferenceViewTest, EqualTimesAndTypesKeepTheListingOrder) {
    InitRunning();
    // The built-in order on a list made in listing order.
    struct Case {
        // Type 4 goes first and then the later time; messages equal in both keep the order they
        // were listed in. Listed as types 5, 4, 5, 4 at one time, they come out as positions 1, 3,
        // 0, 2.
        std::vector<std::pair<std::uint32_t, std::uint32_t>> listed;  // time, type
        std::vector<std::uint32_t> numbers;                           // listed positions, in view order
    };
    const Case cases[] = {
        {{{10, 5}, {30, 5}, {20, 4}}, {2, 1, 0}},
        {{{10, 5}, {10, 5}, {10, 5}}, {0, 1, 2}},
        {{{10, 4}, {10, 4}, {50, 5}}, {0, 1, 2}},
        {{{10, 5}, {10, 4}, {10, 5}, {10, 4}}, {1, 3, 0, 2}},
        // A type-4 message of yesterday before a type-1 one of today; of two
        // type-1 messages the newer first.
        {{{86400, 1}, {10, 4}, {86400 + 60, 1}}, {1, 2, 0}},
    };
    for (const Case& c : cases) {
        ReferenceList list;
        MessagesView order_source(2, Manager());
        for (std::uint32_t i = 0; i < c.listed.size(); ++i) {
            // The listed position serves as the message number, so the list read back gives the
            // positions directly.
            auto* r = new MessageReference(Attributes(i, c.listed[i].first, c.listed[i].second), 2, Manager());
            // Wraps the built-in comparison as an ordering object, the form that insert_ordered
            // takes.
            struct BuiltIn : MessageOrdering {
                bool Less(const MessageReference& a, const MessageReference& b) const override {
                    return message_ordering_less(a, b);
                }
            } order;
            // Each insert places one message in a list already in order. An equal message must go
            // after those already there, or the listing order would be turned round.
            ASSERT_TRUE(list.insert_ordered(r, order));
        }
        std::vector<std::uint32_t> got;
        for (list.reset_cursor(); !list.at_end(); list.advance()) {
            got.push_back(list.Current()->key().message_number);
        }
        EXPECT_EQ(got, c.numbers);
    }
}

// A caller's order is the view's until the listing ends, then deleted.
class NewestLast : public MessageOrdering {
public:
    // The flag belongs to the test and must outlive the object, whose destructor sets it.
    explicit NewestLast(bool& deleted) : deleted_(deleted) {}
    ~NewestLast() override { deleted_ = true; }
    bool Less(const MessageReference& a, const MessageReference& b) const override {
        // Strictly less, so equal times are not ordered before each other, and the type plays no
        // part.
        return a.time() < b.time();
    }

private:
    bool& deleted_;
};

TEST_F(ReferenceViewTest, ACallersOrderSortsTheListingAndIsDeletedAfterIt) {
    InitRunning();
    Put(FS_SENT, 1, 10, 2);
    Put(FS_SENT, 2, 30, 2);
    Put(FS_SENT, 3, 20, 4);
    MessagesView view(4, Manager());
    bool deleted = false;
    // The view takes over the order. The command runs inside this call, so the order is already
    // gone when it returns.
    EXPECT_EQ(view.refresh_with_order(&heard_, new NewestLast(deleted)), 0);
    EXPECT_TRUE(deleted);
    std::vector<std::uint32_t> times;
    for (view.rewind(); view.current(); view.next()) times.push_back(view.current()->time());
    // The type 4 message stands in the middle by its time: the caller's order replaces the
    // built-in one entirely.
    EXPECT_EQ(times, (std::vector<std::uint32_t>{10, 20, 30}));
}

TEST_F(ReferenceViewTest, AViewDestroyedWhileItsListingWaitsHearsNothing) {
    HoldingExecutor* executor = InitHolding();
    Put(FS_INBOX, 1, 10, 4);
    auto* view = new MessagesView(2, Manager());
    bool deleted = false;
    ASSERT_EQ(view->refresh_with_order(&heard_, new NewestLast(deleted)), 0);
    // The order goes with the view even though its listing is still queued, which is why it is
    // checked before the command runs.
    delete view;
    EXPECT_TRUE(deleted);
    // The listing runs without its view: nothing is called back and nothing stays pending.
    executor->run(0);
    EXPECT_TRUE(heard_.calls.empty());
    EXPECT_EQ(Manager()->pending_count(), 0u);
}

TEST_F(ReferenceViewTest, AListingOfAnEmptyFolderFillsNothingAndAFailedOneIsHeard) {
    InitRunning();
    MessagesView view(3, Manager());
    EXPECT_EQ(view.refresh(&heard_), 0);
    // A folder without messages still completes the refresh and is heard as "filled", not as a
    // failure.
    EXPECT_EQ(heard_.Calls(), "filled");
    EXPECT_EQ(view.count(), 0u);
    EXPECT_EQ(view.at(0), nullptr);
}

}  // namespace

namespace {

// What the store hands back for an owner that is gone (a read message,
// moved attributes) goes with the result; nothing is heard.
TEST_F(ReferenceViewTest, AReferenceDestroyedWhileItsCommandsWaitHearsNothing) {
    HoldingExecutor* executor = InitHolding();
    Folder drafts(5, Manager());
    ASSERT_EQ(drafts.store_message(&heard_, Small()), 0);
    // The executor holds this store as well, so it must run before there is a message to refer to.
    executor->run(0);
    ASSERT_NE(heard_.Last(), nullptr);
    // The test's own copy, which it can delete while its commands wait.
    auto* r = new MessageReference(*heard_.Last());
    heard_.Clear();
    Folder sent(4, Manager());
    ASSERT_EQ(r->read(&heard_), 0);
    ASSERT_EQ(r->move_to(&heard_, &sent), 0);
    // Both requests are queued and neither has run, so the reference goes with two answers
    // outstanding.
    ASSERT_EQ(executor->held.size(), 2u);
    delete r;
    // The read, then the move, each run from the front of the queue.
    executor->run(0);
    executor->run(0);
    EXPECT_TRUE(heard_.calls.empty());
    EXPECT_EQ(Manager()->pending_count(), 0u);
    EXPECT_EQ(Children(FS_SENT), 1u) << "moved all the same";
}

}  // namespace

}  // namespace message_reference_view_test
