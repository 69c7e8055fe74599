// What the tests of the message store's front share: a message storage
// whose commands run through the real command queue over the real folder
// store on a fresh data folder; an executor that holds commands back until
// the case lets them run; and observers that record what they hear.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "message_folder.h"
#include "message_folder_store.h"
#include "message_reference.h"
#include "message_storage.h"
#include "message_store_fs_support.h"
#include "messages_view.h"
#include "mms_message.h"
#include "mms_pdu_samples.h"
#include "mms_time.h"
#include "storage_command_port.h"
#include "transaction_manager.h"

namespace front_test {

inline std::uint32_t g_now = 0;
inline std::uint32_t TestClock() { return g_now; }

// Holds the commands it is given; run(i) hands one to the queue.
class HoldingExecutor : public StorageCommandExecutor {
public:
    explicit HoldingExecutor(StorageCommandQueue* queue) : queue_(queue) {}
    ~HoldingExecutor() override {
        for (auto& [reply, command] : held) delete command;
        delete queue_;
    }
    int execute(StorageReplyTarget* reply, StorageCommand* command) override {
        held.emplace_back(reply, command);
        return 0;
    }
    // Runs the held command i (and forgets it).
    void run(std::size_t i) {
        auto [reply, command] = held.at(i);
        held.erase(held.begin() + static_cast<std::ptrdiff_t>(i));
        EXPECT_EQ(queue_->execute(reply, command), 0);
    }
    std::vector<std::pair<StorageReplyTarget*, StorageCommand*>> held;

private:
    StorageCommandQueue* queue_;
};

// Every observer of the front in one, noting each call.
class Heard : public FolderStoreObserver,
              public FolderCountObserver,
              public FolderFindObserver,
              public FolderDeleteObserver,
              public MessageReferenceObserver,
              public MessagesViewObserver {
public:
    ~Heard() override { Clear(); }

    void stored(MessageReference* r, MmsMessage* m) override { Note("stored", r, m); }
    void store_failed(MmsMessage* m, std::uint8_t c, std::uint32_t d) override {
        Note("store failed", nullptr, m, c);
        detail = d;
    }
    void counted(std::uint32_t n) override {
        Note("counted");
        count = n;
    }
    void failed(std::uint8_t c) override { Note("failed", nullptr, nullptr, c); }
    void found(MessageReference* r) override { Note("found", r); }
    void deleted() override { Note("deleted"); }
    void loaded(MmsMessage* m) override { Note("loaded", nullptr, m); }
    void load_failed(std::uint8_t c) override { Note("load failed", nullptr, nullptr, c); }
    void moved(MessageReference* r) override { Note("moved", r); }
    void move_failed(std::uint8_t c) override { Note("move failed", nullptr, nullptr, c); }
    void delete_failed(std::uint8_t c) override { Note("delete failed", nullptr, nullptr, c); }
    void rewrite_failed(MmsMessage* m, std::uint8_t c, std::uint32_t d) override {
        Note("rewrite failed", nullptr, m, c);
        detail = d;
    }
    void rewritten(MmsMessage* m) override { Note("rewritten", nullptr, m); }
    void attributes_stored() override { Note("attributes stored"); }
    void storing_failed(std::uint8_t c) override { Note("storing failed", nullptr, nullptr, c); }
    void filled() override { Note("filled"); }

    // Deletes what was handed over and forgets the calls.
    void Clear() {
        for (MessageReference* r : references) delete r;
        for (MmsMessage* m : messages) delete m;
        references.clear();
        messages.clear();
        calls.clear();
        code = 0xFF;
        count = 0;
        detail = 0;
    }
    std::string Calls() const {
        std::string s;
        for (const std::string& c : calls) s += (s.empty() ? "" : ",") + c;
        return s;
    }
    MessageReference* Last() const { return references.empty() ? nullptr : references.back(); }

    std::vector<std::string> calls;
    std::vector<MessageReference*> references;
    std::vector<MmsMessage*> messages;
    std::uint8_t code = 0xFF;
    std::uint32_t count = 0;
    std::uint32_t detail = 0;

private:
    void Note(const char* what, MessageReference* r = nullptr, MmsMessage* m = nullptr, std::uint8_t c = 0xFF) {
        calls.push_back(what);
        if (r) references.push_back(r);
        if (m) messages.push_back(m);
        code = c;
    }
};

// A message storage of the storage engine's task on a fresh data folder:
// its commands run at once through the queue over the folder store.
class FrontCase : public store_test::StoreFsCase {
protected:
    void SetUp() override {
        StoreFsCase::SetUp();
        g_now = mms_time_from_unix(mms_samples::kSummerUnix);
        MessageFolderStore::SetClockForTest(TestClock);
        MessageFolderStore::SetLastMessageNumberForTest(0);
        storage_ = new MessageStorage;
        ASSERT_NE(storage_, nullptr);
    }
    void TearDown() override {
        heard_.Clear();
        delete storage_;
        MessageFolderStore::SetClockForTest(nullptr);
        StoreFsCase::TearDown();
    }
    // The queue over a new folder store as the executor.
    void InitRunning() { MessageStorage_Init(storage_, new StorageCommandQueue(new MessageFolderStore)); }
    // An executor that holds the commands back.
    HoldingExecutor* InitHolding() {
        auto* executor = new HoldingExecutor(new StorageCommandQueue(new MessageFolderStore));
        MessageStorage_Init(storage_, executor);
        return executor;
    }
    TransactionManager* Manager() const { return storage_->transaction_manager(); }

    static MmsMessage* Small() { return mms_samples::RetrieveConf(false, 1, 10); }
    // Stores a small message into the folder id; its reference (the
    // observer's, kept in heard_).
    MessageReference* StoreInto(std::uint32_t folder_id) {
        Folder folder(folder_id, Manager());
        const std::size_t before = heard_.references.size();
        EXPECT_EQ(folder.store_message(&heard_, Small()), 0);
        return heard_.references.size() > before ? heard_.references.back() : nullptr;
    }

    MessageStorage* storage_ = nullptr;
    Heard heard_;
};

}  // namespace front_test
