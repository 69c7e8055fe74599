// The message storage and its folders over the real command queue and
// folder store on a fresh data folder: the folder accessors and their
// assertion before initialisation, the type and folder a store gets from
// the folder id, the counts, finds and deletes with their observers, a
// folder destroyed while its command waits, and a submit refused as busy.
#include <gtest/gtest.h>

#include "host/fatal.h"
#include "message_front_support.h"

namespace message_storage_front_test {
namespace {

using front_test::FrontCase;
using front_test::Heard;
using front_test::HoldingExecutor;

// An executor that notes its deletion.
class NotedExecutor : public StorageCommandExecutor {
public:
    // The flag is held by reference and set in the destructor, so the bool has to outlive the
    // executor.
    explicit NotedExecutor(bool& deleted) : deleted_(deleted) {}
    ~NotedExecutor() override { deleted_ = true; }
    int execute(StorageReplyTarget*, StorageCommand* command) override {
        delete command;
        return 1;
    }

private:
    bool& deleted_;
};

using MessageStorageTest = FrontCase;

TEST_F(MessageStorageTest, AccessorsGiveDistinctFoldersSharingTheManagerAndAssertBeforeInit) {
    using Accessor = Folder* (*)(MessageStorage*);
    // One function pointer type lets the four accessors run through the same checks, each with the
    // folder id it has to give.
    struct Case {
        Accessor accessor;
        std::uint32_t folder;
    };
    const Case cases[] = {{MessageStorage_InboxFolder, 2},
                          {MessageStorage_OutboxFolder, 3},
                          {MessageStorage_SentFolder, 4},
                          {MessageStorage_DraftsFolder, 5}};
    EXPECT_EQ(storage_->transaction_manager(), nullptr);
    for (const Case& c : cases) {
        // The count is read anew for each accessor, so each call has to add exactly one report of
        // its own and still return null.
        const unsigned long asserts = host::assert_report_count();
        EXPECT_EQ(c.accessor(storage_), nullptr);
        EXPECT_EQ(host::assert_report_count(), asserts + 1) << c.folder;
    }
    bool deleted = false;
    // The executor is handed over with a bare new and not deleted here; the flag at the end shows
    // that it goes with the storage.
    MessageStorage_Init(storage_, new NotedExecutor(deleted));
    ASSERT_NE(Manager(), nullptr);
    EXPECT_EQ(Manager()->runner(), storage_->notifier());
    for (const Case& c : cases) {
        Folder* a = c.accessor(storage_);
        Folder* b = c.accessor(storage_);
        ASSERT_NE(a, nullptr);
        ASSERT_NE(b, nullptr);
        // Two calls give two objects that the caller deletes, while both point to the one manager
        // of the storage.
        EXPECT_NE(a, b);
        EXPECT_EQ(a->folder_id(), c.folder);
        EXPECT_EQ(b->folder_id(), c.folder);
        EXPECT_EQ(a->transaction_manager(), Manager());
        EXPECT_EQ(b->transaction_manager(), Manager());
        delete a;
        delete b;
    }
    // The folders are deleted before this, since they refer to the storage's manager. The pointer
    // is then cleared so that it no longer refers to a deleted object.
    delete storage_;
    storage_ = nullptr;
    EXPECT_TRUE(deleted);
}

TEST_F(MessageStorageTest, AFolderWithoutManagerAssertsAndFailsItsOperations) {
    const unsigned long asserts = host::assert_report_count();
    // The constructor alone makes the one report. The operations after it fail by their nonzero
    // result, and the observer hears nothing of them.
    Folder folder(2, nullptr);
    EXPECT_EQ(host::assert_report_count(), asserts + 1);
    EXPECT_NE(folder.store_message(&heard_, Small()), 0);
    EXPECT_NE(folder.count_messages(&heard_), 0);
    EXPECT_TRUE(heard_.calls.empty());
}

TEST_F(MessageStorageTest, AStoreGetsTheTypeAndFolderOfTheFolderId) {
    InitRunning();
    struct Case {
        std::uint32_t folder_id;
        fs_id folder;
        std::uint32_t type;
    };
    // Ids 2 to 5 have a folder and a type of their own. Ids 7 and 0 are stored in the drafts
    // folder with type 1, not with the type 6 of id 5, and the reference still carries the id that
    // was asked for.
    const Case cases[] = {{2, FS_INBOX, 4}, {3, FS_OUTBOX, 1}, {4, FS_SENT, 2}, {5, FS_DRAFTS, 6},
                          {7, FS_DRAFTS, 1}, {0, FS_DRAFTS, 1}};
    for (const Case& c : cases) {
        heard_.Clear();
        MessageReference* r = StoreInto(c.folder_id);
        ASSERT_EQ(heard_.Calls(), "stored") << c.folder_id;
        ASSERT_NE(r, nullptr);
        ASSERT_EQ(heard_.messages.size(), 1u) << "the message is handed back";
        EXPECT_EQ(r->type(), c.type) << c.folder_id;
        EXPECT_EQ(r->folder_id(), c.folder_id);
        EXPECT_EQ(r->transaction_manager(), Manager());
        EXPECT_EQ(Parent(r->key().file_id), c.folder) << c.folder_id;
        // The type is checked a second time from the name of the stored file, so the reference and
        // the name have to agree. The decoded attributes belong to the caller and are deleted
        // below.
        MessageAttributes* named = MessageNameCodec::Decode(store_test::W(EntryName(r->key().file_id)));
        ASSERT_NE(named, nullptr);
        EXPECT_EQ(named->type, c.type);
        delete named;
    }
    EXPECT_EQ(Manager()->pending_count(), 0u);
}

TEST_F(MessageStorageTest, CountsFindsAndDeletesReachTheirObservers) {
    InitRunning();
    StoreInto(2);
    // The clock moves on between the two inbox stores, so that one of them is clearly the newest
    // for the find below.
    front_test::g_now += 10;
    MessageReference* newer = StoreInto(2);
    StoreInto(5);
    ASSERT_NE(newer, nullptr);
    // The key is copied before the recorder is cleared, and the reference itself is not used after
    // that.
    const MessageKey newest = newer->key();
    heard_.Clear();

    Folder inbox(2, Manager());
    EXPECT_EQ(inbox.count_messages(&heard_), 0);
    EXPECT_EQ(heard_.Calls(), "counted");
    EXPECT_EQ(heard_.count, 2u);
    heard_.Clear();
    EXPECT_EQ(inbox.count_messages_of_type(&heard_, 4, STORE_FILTER_OF_TYPE), 0);
    // The same type with filter value 1 counts the messages of other types. The inbox holds two
    // messages of type 4, so this later count is 0.
    EXPECT_EQ(inbox.count_messages_of_type(&heard_, 4, 1), 0);
    EXPECT_EQ(heard_.Calls(), "counted,counted");
    EXPECT_EQ(heard_.count, 0u) << "none of another type";
    heard_.Clear();

    EXPECT_EQ(inbox.find_message(&heard_, 4, STORE_FILTER_OF_TYPE, 1), 0);
    ASSERT_EQ(heard_.Calls(), "found");
    ASSERT_NE(heard_.Last(), nullptr);
    EXPECT_EQ(heard_.Last()->key().file_id, newest.file_id) << "the newest";
    heard_.Clear();
    // A find without a match still returns 0 and still calls the observer, but with no reference.
    EXPECT_EQ(inbox.find_message(&heard_, 6, STORE_FILTER_OF_TYPE, STORE_CHOICE_OLDEST), 0);
    EXPECT_EQ(heard_.Calls(), "found");
    EXPECT_TRUE(heard_.references.empty()) << "none matches";
    heard_.Clear();

    // Without observers nothing is heard and nothing is left behind.
    EXPECT_EQ(inbox.count_messages(nullptr), 0);
    EXPECT_EQ(inbox.find_message(nullptr, 4, STORE_FILTER_OF_TYPE, 1), 0);
    // This store has no observer but does take effect: it is the third message in the inbox, which
    // the child count below relies on.
    EXPECT_EQ(inbox.store_message(nullptr, Small()), 0);

    // The only message of type 6 lies in drafts, so deleting that type from the inbox removes
    // nothing and all 3 files stay. The observer is told all the same, which gives the first of
    // the two "deleted" calls.
    EXPECT_EQ(inbox.delete_all_of_type(&heard_, 6), 0);
    EXPECT_EQ(Children(FS_INBOX), 3u);
    EXPECT_EQ(inbox.delete_all(&heard_), 0);
    EXPECT_EQ(heard_.Calls(), "deleted,deleted");
    EXPECT_EQ(Children(FS_INBOX), 0u);
    EXPECT_EQ(Children(FS_DRAFTS), 1u);
    EXPECT_EQ(Manager()->pending_count(), 0u);
}

TEST_F(MessageStorageTest, AFolderDestroyedWhileItsCountWaitsHearsNothingAndTheIdIsFreed) {
    HoldingExecutor* executor = InitHolding();
    Folder* inbox = MessageStorage_InboxFolder(storage_);
    ASSERT_NE(inbox, nullptr);
    ASSERT_EQ(inbox->count_messages(&heard_), 0);
    ASSERT_EQ(executor->held.size(), 1u);
    EXPECT_TRUE(Manager()->is_pending(0));
    delete inbox;
    // Destroying the folder ends the transaction, but its command is still held. The id is thus no
    // longer pending, yet it stays counted until the command has run.
    EXPECT_FALSE(Manager()->is_pending(0));
    EXPECT_EQ(Manager()->pending_count(), 1u);
    executor->run(0);
    EXPECT_TRUE(heard_.calls.empty());
    EXPECT_EQ(Manager()->pending_count(), 0u);

    // The id is given out again once the cycle comes round.
    Folder outbox(3, Manager());
    // Id 0 was used above, so the rounds take 1 to 255 and the 256th takes 0 again, which leaves 1
    // as the next. Each command runs at once, so no id stays taken.
    for (int i = 1; i <= 256; ++i) {
        ASSERT_EQ(outbox.count_messages(&heard_), 0);
        executor->run(0);
    }
    EXPECT_EQ(heard_.calls.size(), 256u);
    EXPECT_EQ(Manager()->next_id(), 1u);
}

TEST_F(MessageStorageTest, WithEveryIdPendingAStoreIsBusyAndItsMessageDeleted) {
    HoldingExecutor* executor = InitHolding();
    Folder drafts(5, Manager());
    // The held commands keep all 256 ids taken. The store after them is refused without reaching
    // the executor, so the held count stays at 256.
    for (int i = 0; i < 256; ++i) ASSERT_EQ(drafts.count_messages(&heard_), 0);
    EXPECT_EQ(drafts.store_message(&heard_, Small()), TransactionManager::kBusy);
    EXPECT_EQ(executor->held.size(), 256u);
    // The held commands go with the executor; the message went with its
    // command (the heap check of the case sees what is left).
    EXPECT_TRUE(heard_.calls.empty());
}

}  // namespace

}  // namespace message_storage_front_test
