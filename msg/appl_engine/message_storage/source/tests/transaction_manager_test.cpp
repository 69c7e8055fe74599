// The transaction manager: ids given 0 to 255 in a cycle and skipping the
// pending ones, every id pending refused as busy with the command deleted,
// ids of a refused command given back, cancelled owners completing into
// nothing.
#include <gtest/gtest.h>

#include <vector>

#include "engine_test_support.h"
#include "storage_requests.h"
#include "transaction_manager.h"

namespace transaction_manager_test {
namespace {

// A request that notes its id and its deletion; never completes.
class IdRequest : public StorageRequest {
public:
    IdRequest(std::vector<std::uint32_t>& ids, engine_test::DeletionLog& deleted) : ids_(ids), deleted_(deleted) {}
    ~IdRequest() override { deleted_.note(this); }
    void SetTransaction(std::uint32_t id) override { ids_.push_back(id); }
    void Run(FolderStoreInterface*, StorageReplyTarget*, StorageCompletionHook*) override {}

private:
    std::vector<std::uint32_t>& ids_;
    engine_test::DeletionLog& deleted_;
};

// Keeps the commands (deleting them at the end); refuses when told to.
class KeepingExecutor : public StorageCommandExecutor {
public:
    ~KeepingExecutor() override {
        for (StorageCommand* c : kept) delete c;
    }
    int execute(StorageReplyTarget* reply, StorageCommand* command) override {
        EXPECT_EQ(reply, runner);
        if (refuse) {
            delete command;
            return 1;
        }
        kept.push_back(command);
        return 0;
    }
    std::vector<StorageCommand*> kept;
    StorageReplyTarget* runner = nullptr;
    bool refuse = false;
};

class TransactionManagerTest : public engine_test::EngineHeapCase {
protected:
    void SetUp() override {
        EngineHeapCase::SetUp();
        executor_ = new KeepingExecutor;
        notifier_ = new ImmediateNotifier;
        executor_->runner = notifier_;
        manager_ = new TransactionManager(executor_, notifier_);
    }
    void TearDown() override {
        delete manager_;
        delete executor_;
        delete notifier_;
        EngineHeapCase::TearDown();
    }
    int Submit(const void* owner) { return manager_->submit(owner, last_ = new IdRequest(ids_, deleted_)); }

    KeepingExecutor* executor_ = nullptr;
    ImmediateNotifier* notifier_ = nullptr;
    TransactionManager* manager_ = nullptr;
    std::vector<std::uint32_t> ids_;
    engine_test::DeletionLog deleted_;
    IdRequest* last_ = nullptr;
    int owner_ = 0;
};

TEST_F(TransactionManagerTest, GivesIdsZeroTo255ThenTheFirstFreeOneAndIsBusyWhenAllArePending) {
    for (int i = 0; i < 256; ++i) ASSERT_EQ(Submit(&owner_), 0);
    std::vector<std::uint32_t> expected;
    for (std::uint32_t i = 0; i < 256; ++i) expected.push_back(i);
    EXPECT_EQ(ids_, expected);
    EXPECT_EQ(manager_->pending_count(), 256u);

    // All pending: refused, the command deleted and never handed on.
    ids_.clear();
    EXPECT_EQ(Submit(&owner_), TransactionManager::kBusy);
    EXPECT_EQ(deleted_.of(last_), 1);
    EXPECT_TRUE(ids_.empty());
    EXPECT_EQ(executor_->kept.size(), 256u);

    // With 0 still pending the next free id after it is taken.
    manager_->complete(7);
    manager_->complete(3);
    EXPECT_EQ(Submit(&owner_), 0);
    EXPECT_EQ(Submit(&owner_), 0);
    EXPECT_EQ(ids_, (std::vector<std::uint32_t>{3, 7}));
    EXPECT_EQ(manager_->next_id(), 8u);
}

TEST_F(TransactionManagerTest, ACancelledOwnersEntriesStayUntilCompletedButAreNoLongerPending) {
    int other = 0;
    ASSERT_EQ(Submit(&owner_), 0);
    ASSERT_EQ(Submit(&other), 0);
    manager_->cancel_owner(&owner_);
    EXPECT_FALSE(manager_->is_pending(0));
    EXPECT_TRUE(manager_->is_pending(1));
    EXPECT_EQ(manager_->pending_count(), 2u);
    manager_->complete(0);
    EXPECT_EQ(manager_->pending_count(), 1u);
    EXPECT_FALSE(manager_->is_pending(5));
}

TEST_F(TransactionManagerTest, ARefusedCommandGivesItsIdBack) {
    executor_->refuse = true;
    EXPECT_EQ(Submit(&owner_), 1);
    EXPECT_EQ(deleted_.of(last_), 1);
    EXPECT_EQ(manager_->pending_count(), 0u);
    EXPECT_EQ(manager_->submit(&owner_, nullptr), TransactionManager::kNoMemory);
}

}  // namespace

}  // namespace transaction_manager_test
