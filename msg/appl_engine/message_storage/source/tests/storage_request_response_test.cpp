// The storage requests and their responses: what each request hands the
// store, the store's failure codes as each client hears them, the waits and
// reply routes of the responses, what requests and responses delete when
// they never reach a client, and a save into a full folder of the real
// store.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "engine_test_support.h"
#include "message_folder.h"
#include "message_front_support.h"
#include "message_reference.h"
#include "messages_view.h"
#include "mms_message.h"
#include "storage_command_port.h"
#include "storage_requests.h"
#include "storage_responses.h"
#include "transaction_manager.h"

namespace storage_request_response_test {
namespace {

using front_test::Heard;

// A store that notes each call with its arguments and reports the outcome
// it is set to: success, or failure with `code`. What the interface gives
// it to own (keys, attributes) it deletes; a message is handed back.
class ScriptedStore : public FolderStoreInterface {
public:
    // These three fields script the outcome of later calls and stay set until a test changes them.
    // The code is read only on failure, and the shortfall only when a save or a replace fails.
    bool succeed = true;
    std::uint8_t code = 0;
    std::uint32_t shortfall = 0;
    std::vector<std::string> calls;

    void StoreNew(StoreCompletionHook* hook, StoreMessageReceiver* r, MmsMessage* message, std::uint32_t type,
                  std::uint32_t folder, OocWord user) override {
        Note("save", {type, folder}, user);
        // The message goes back to the receiver on both branches, so whoever hears the result owns
        // it from then on. Success adds new attributes, which also pass to the receiver.
        if (succeed) {
            r->Stored(new MessageAttributes, message, user);
        } else {
            r->NotStored(message, code, shortfall, user);
        }
        End(hook, r);
    }
    void Find(StoreCompletionHook* hook, StoreAttributesReceiver* r, std::uint32_t type, std::uint32_t filter,
              std::uint32_t choice, std::uint32_t folder, OocWord user) override {
        Note("find", {type, filter, choice, folder}, user);
        Attributes(hook, r, user);
    }
    void CountType(StoreCompletionHook* hook, StoreCountReceiver* r, std::uint32_t type, std::uint32_t filter,
                   std::uint32_t folder, OocWord user) override {
        Note("count type", {type, filter, folder}, user);
        Count(hook, r, user);
    }
    void CountAll(StoreCompletionHook* hook, StoreCountReceiver* r, std::uint32_t folder, OocWord user) override {
        Note("count", {folder}, user);
        Count(hook, r, user);
    }
    void DeleteType(StoreCompletionHook* hook, StoreDoneReceiver* r, std::uint32_t folder, std::uint32_t type,
                    OocWord user) override {
        Note("delete type", {folder, type}, user);
        DoneOrNot(hook, r, user);
    }
    void DeleteAll(StoreCompletionHook* hook, StoreDoneReceiver* r, std::uint32_t folder, OocWord user) override {
        Note("delete all", {folder}, user);
        DoneOrNot(hook, r, user);
    }
    void List(StoreCompletionHook* hook, StoreListReceiver* r, std::uint32_t folder, OocWord user) override {
        Note("list", {folder}, user);
        if (succeed) {
            // Success is reported with a null list and a count of 0, so a refresh that finds an
            // empty folder still counts as filled.
            r->Listed(nullptr, 0, user);
        } else {
            r->NotListed(code, user);
        }
        End(hook, r);
    }
    void Update(StoreCompletionHook* hook, StoreDoneReceiver* r, MessageAttributes* attributes, bool touch,
                OocWord user) override {
        // The number is copied into the note before the attributes are deleted on the next line.
        // The operations that are given a key keep the same order, since the key is gone once they
        // report their result.
        Note("update", {attributes->key.message_number, touch ? 1u : 0u}, user);
        delete attributes;
        DoneOrNot(hook, r, user);
    }
    void Delete(StoreCompletionHook* hook, StoreDoneReceiver* r, OwnedMessageKey* key, OocWord user) override {
        Note("delete", {key->message_number}, user);
        delete key;
        DoneOrNot(hook, r, user);
    }
    void Read(StoreCompletionHook* hook, StoreReadReceiver* r, OwnedMessageKey* key, OocWord user) override {
        Note("read", {key->message_number}, user);
        delete key;
        if (succeed) {
            r->Read(new MmsMessage, user);
        } else {
            r->NotRead(code, user);
        }
        End(hook, r);
    }
    void Replace(StoreCompletionHook* hook, StoreMessageReceiver* r, MmsMessage* message, OwnedMessageKey* key,
                 OocWord user) override {
        Note("replace", {key->message_number}, user);
        delete key;
        if (succeed) {
            r->Stored(new MessageAttributes, message, user);
        } else {
            r->NotStored(message, code, shortfall, user);
        }
        End(hook, r);
    }
    void Move(StoreCompletionHook* hook, StoreAttributesReceiver* r, OwnedMessageKey* key, std::uint32_t folder,
              OocWord user) override {
        Note("move", {key->message_number, folder}, user);
        delete key;
        Attributes(hook, r, user);
    }

private:
    // Joins the operation, its arguments and the transaction id into one comparable line. A save
    // of type 2 into folder 4 under transaction 0 becomes "save 2 4 #0"; the part before " #" is
    // what Operation::store_call holds.
    void Note(const char* what, std::vector<std::uint32_t> args, OocWord user) {
        std::string s = what;
        for (std::uint32_t a : args) s += " " + std::to_string(a);
        s += " #" + std::to_string(static_cast<unsigned long long>(user));
        calls.push_back(s);
    }
    void Attributes(StoreCompletionHook* hook, StoreAttributesReceiver* r, OocWord user) {
        if (succeed) {
            r->Found(new MessageAttributes, user);
        } else {
            r->NotFound(code, user);
        }
        End(hook, r);
    }
    void Count(StoreCompletionHook* hook, StoreCountReceiver* r, OocWord user) {
        if (succeed) {
            r->Counted(3, user);
        } else {
            r->NotCounted(code, user);
        }
        End(hook, r);
    }
    void DoneOrNot(StoreCompletionHook* hook, StoreDoneReceiver* r, OocWord user) {
        if (succeed) {
            r->Done(user);
        } else {
            r->NotDone(code, user);
        }
        End(hook, r);
    }
    // As the folder store ends an operation.
    static void End(StoreCompletionHook* hook, StoreReceiverBase* r) {
        // Runs after the result has been reported. The completion is marked finished before its
        // owner, if it has one, gets it back, and it is not touched after Release. The hook comes
        // last, so whoever waits on it sees an operation that is already reported and released.
        StoreCompletion* c = r->Completion();
        c->Finished();
        if (StoreCompletion* owner = c->Owner()) owner->Release(c);
        if (hook) hook->Done();
    }
};

// Holds the responses that come back instead of running them.
class HoldingRoute : public StorageReplyTarget {
public:
    ~HoldingRoute() override {
        // The route owns what is delivered to it. A test that deletes held responses itself must
        // empty the list afterwards, or they would be deleted a second time here.
        for (StorageNotification* n : held) delete n;
    }
    void deliver(StorageNotification* result) override { held.push_back(result); }
    std::vector<StorageNotification*> held;
};

MessageAttributes* AttributesOf(std::uint32_t number) {
    auto* a = new MessageAttributes;
    a->key = {FS_NO_FILE, number};
    return a;
}

// A message and attributes that note their deletion.
struct NotedMessage : MmsMessage {
    explicit NotedMessage(engine_test::DeletionLog& log) : log_(log) {}
    ~NotedMessage() override { log_.note(this); }
    // Only a reference is kept, and the destructor writes through it, so the log must be declared
    // before anything that may still hold the object when the scope ends.
    engine_test::DeletionLog& log_;
};
struct NotedAttributes : MessageAttributes {
    explicit NotedAttributes(engine_test::DeletionLog& log) : log_(log) {}
    ~NotedAttributes() override { log_.note(this); }
    engine_test::DeletionLog& log_;
};

// The requests of a folder, a view and a reference (message number 9 in
// folder 2) run at once through the command queue over the scripted store.
class RequestCase : public engine_test::EngineHeapCase {
protected:
    void SetUp() override {
        EngineHeapCase::SetUp();
        // Built from the bottom up: the queue works on the store, the manager submits to the queue
        // and replies through the notifier, and the three clients submit to the manager. Because
        // the notifier is immediate, a request has been answered by the time the issuing call
        // returns.
        store_ = new ScriptedStore;
        queue_ = new StorageCommandQueue(store_);
        manager_ = new TransactionManager(queue_, &notifier_);
        folder_ = new Folder(4, manager_);
        view_ = new MessagesView(7, manager_);
        reference_ = new MessageReference(AttributesOf(9), 2, manager_);
    }
    void TearDown() override {
        // The observer's messages are let go first, before the base class ends the case. The
        // clients then go before the manager and the manager before the queue, the reverse of how
        // they were built. The store was handed to the queue and gets no delete here.
        heard_.Clear();
        delete reference_;
        delete view_;
        delete folder_;
        delete manager_;
        delete queue_;
        EngineHeapCase::TearDown();
    }

    struct Operation {
        const char* name;
        std::function<int(RequestCase&)> issue;
        const char* store_call;  // without the transaction id
        const char* heard_ok;
        const char* heard_failed;
        // Chooses the table that the failure codes are checked against: true for the two counts
        // and the find, which use the brief one, false for the rest, which use the full one.
        bool short_codes;
    };
    // The order of the rows is relied on: transaction ids are counted along it and the table of
    // waits is indexed by it. Arguments appear as the store receives them, not as the client gives
    // them: deleting type 1 from folder 4 reads "delete type 4 1", with the folder first, and the
    // view made with 7 asks for folder 5.
    static std::vector<Operation> Operations() {
        return {
            {"save", [](RequestCase& c) { return c.folder_->store_message(&c.heard_, new MmsMessage); }, "save 2 4",
             "stored", "store failed", false},
            {"count", [](RequestCase& c) { return c.folder_->count_messages(&c.heard_); }, "count 4", "counted",
             "failed", true},
            {"count matching",
             [](RequestCase& c) { return c.folder_->count_messages_of_type(&c.heard_, 6, STORE_FILTER_OF_TYPE); },
             "count type 6 2 4", "counted", "failed", true},
            {"find",
             [](RequestCase& c) { return c.folder_->find_message(&c.heard_, 6, 3, STORE_CHOICE_OLDEST); },
             "find 6 3 2 4", "found", "failed", true},
            {"delete all", [](RequestCase& c) { return c.folder_->delete_all(&c.heard_); }, "delete all 4", "deleted",
             "failed", false},
            {"delete of type", [](RequestCase& c) { return c.folder_->delete_all_of_type(&c.heard_, 1); },
             "delete type 4 1", "deleted", "failed", false},
            {"list", [](RequestCase& c) { return c.view_->refresh(&c.heard_); }, "list 5", "filled", "failed", false},
            {"delete one", [](RequestCase& c) { return c.reference_->remove(&c.heard_); }, "delete 9", "deleted",
             "delete failed", false},
            {"read", [](RequestCase& c) { return c.reference_->read(&c.heard_); }, "read 9", "loaded", "load failed",
             false},
            {"move", [](RequestCase& c) { return c.reference_->move_to(&c.heard_, c.folder_); }, "move 9 4", "moved",
             "move failed", false},
            {"write attributes", [](RequestCase& c) { return c.reference_->store_attributes(&c.heard_, true); },
             "update 9 1", "attributes stored", "storing failed", false},
            // Last: its success gives the reference new attributes.
            {"replace", [](RequestCase& c) { return c.reference_->rewrite(&c.heard_, new MmsMessage); },
             "replace 9", "rewritten", "rewrite failed", false},
        };
    }

    ImmediateNotifier notifier_;
    ScriptedStore* store_ = nullptr;
    StorageCommandQueue* queue_ = nullptr;
    TransactionManager* manager_ = nullptr;
    Folder* folder_ = nullptr;
    MessagesView* view_ = nullptr;
    MessageReference* reference_ = nullptr;
    Heard heard_;
};

TEST_F(RequestCase, EachOperationHandsTheStoreItsArgumentsAndTheTransactionId) {
    // A new manager starts at id 0 and moves on with each request, even though the previous id is
    // already free again. The twelve operations therefore use 0 to 11; the third one, for example,
    // is noted as "count type 6 2 4 #2".
    std::uint32_t id = 0;
    for (const Operation& op : Operations()) {
        heard_.Clear();
        store_->calls.clear();
        ASSERT_EQ(op.issue(*this), 0) << op.name;
        EXPECT_EQ(store_->calls, std::vector<std::string>{std::string(op.store_call) + " #" + std::to_string(id)})
            << op.name;
        EXPECT_EQ(heard_.Calls(), op.heard_ok) << op.name;
        EXPECT_EQ(manager_->pending_count(), 0u) << op.name;
        ++id;
    }
}

TEST_F(RequestCase, TheStoresFailureCodesReachEachClientThroughItsTable) {
    // store code -> client code.
    const std::uint8_t store_codes[] = {0, 1, 2, 3, 4, 5, 6, 7, 200};
    // Both tables are read by the position of the store code. They differ in two places: store
    // code 3 becomes 2 in the full table but 1 in the brief one, and store code 6 stays 6 in the
    // full one but becomes 1 in the brief one. The codes 7 and 200 have no entry of their own and
    // become 1 in both.
    const std::uint8_t full[] = {7, 8, 4, 2, 3, 5, 6, 1, 1};
    const std::uint8_t brief[] = {7, 8, 4, 1, 3, 5, 1, 1, 1};
    store_->succeed = false;
    store_->shortfall = 77;
    for (const Operation& op : Operations()) {
        for (std::size_t i = 0; i < sizeof store_codes; ++i) {
            heard_.Clear();
            store_->code = store_codes[i];
            ASSERT_EQ(op.issue(*this), 0) << op.name;
            ASSERT_EQ(heard_.Calls(), op.heard_failed) << op.name << " store code " << int(store_codes[i]);
            EXPECT_EQ(heard_.code, op.short_codes ? brief[i] : full[i])
                << op.name << " store code " << int(store_codes[i]);
        }
    }
    // The message of a failed save or replace is handed back, with the
    // missing bytes.
    heard_.Clear();
    store_->code = STORE_NO_SPACE;
    // Both failures are collected without a clear in between, so the observer ends up holding two
    // messages, one from each request. The detail is the shortfall of 77 set above, passed on
    // unchanged.
    ASSERT_EQ(folder_->store_message(&heard_, new MmsMessage), 0);
    ASSERT_EQ(reference_->rewrite(&heard_, new MmsMessage), 0);
    EXPECT_EQ(heard_.Calls(), "store failed,rewrite failed");
    EXPECT_EQ(heard_.messages.size(), 2u);
    EXPECT_EQ(heard_.detail, 77u);
    EXPECT_EQ(heard_.code, 5);
    EXPECT_EQ(manager_->pending_count(), 0u);
}

TEST_F(RequestCase, ResponsesWaitByKindAndGoBackThroughTheRoute) {
    HoldingRoute route;
    // The reply target is fixed when a manager is made, and the clients keep their manager, so all
    // four are rebuilt to bring in the holding route. The queue and its store stay in use.
    delete reference_;
    delete view_;
    delete folder_;
    delete manager_;
    manager_ = new TransactionManager(queue_, &route);
    folder_ = new Folder(4, manager_);
    view_ = new MessagesView(7, manager_);
    reference_ = new MessageReference(AttributesOf(9), 2, manager_);
    // The requests that change the store have a wait and those that only look have none: 5000 for
    // the two that empty a folder or a type, 1000 for save, delete one, move, write attributes and
    // replace, and 0 for count, find, list and read.
    const std::uint32_t waits[] = {1000, 0, 0, 0, 5000, 5000, 0, 1000, 0, 1000, 1000, 1000};  // in Operations() order
    std::size_t i = 0;
    for (const Operation& op : Operations()) {
        ASSERT_EQ(op.issue(*this), 0) << op.name;
        // The response is already in the route when the issuing call returns, one more for each
        // operation, so back() is the response to the request just made.
        ASSERT_EQ(route.held.size(), i + 1) << op.name;
        auto* response = dynamic_cast<StorageResponse*>(route.held.back());
        ASSERT_NE(response, nullptr) << op.name;
        EXPECT_EQ(response->GetWait(), waits[i]) << op.name;
        EXPECT_EQ(response->GetReplyRoute(), &route) << op.name;
        ++i;
    }
    // Completed in the order they came back, each once.
    EXPECT_TRUE(heard_.calls.empty());
    // Complete notifies the client and frees the id but does not delete the response, which stays
    // with the route. That is why the first response can be completed again below: its transaction
    // is no longer pending, so it returns false and the observer hears nothing more.
    for (StorageNotification* n : route.held) EXPECT_TRUE(static_cast<StorageResponse*>(n)->Complete());
    EXPECT_EQ(heard_.calls.size(), route.held.size());
    EXPECT_EQ(manager_->pending_count(), 0u);
    EXPECT_FALSE(static_cast<StorageResponse*>(route.held[0])->Complete()) << "a second time";
    EXPECT_EQ(heard_.calls.size(), route.held.size());
}

TEST_F(RequestCase, ACancelledTransactionsResponseNotifiesNobodyAndDeletesWhatItCarries) {
    // Declared before the route and the manager, so it is destroyed after them; a response still
    // held at the end can note the deletion of its message.
    engine_test::DeletionLog deleted;
    HoldingRoute route;
    TransactionManager manager(queue_, &route);
    {
        // The block ends the life of both clients while their three responses are still held,
        // which cancels the transactions. Cancelling does not free the ids: the count stays at 3
        // until each response has been completed.
        Folder inbox(2, &manager);
        MessageReference one(AttributesOf(3), 2, &manager);
        ASSERT_EQ(inbox.store_message(&heard_, new NotedMessage(deleted)), 0);
        ASSERT_EQ(inbox.find_message(&heard_, 4, STORE_FILTER_OF_TYPE, 1), 0);
        ASSERT_EQ(one.read(&heard_), 0);
        ASSERT_EQ(route.held.size(), 3u);
        EXPECT_EQ(manager.pending_count(), 3u);
    }
    EXPECT_EQ(manager.pending_count(), 3u) << "cancelled, not yet answered";
    // Completing a cancelled transaction returns false and calls no observer, yet it still gives
    // the id back, so it must be done for these responses too.
    for (StorageNotification* n : route.held) EXPECT_FALSE(static_cast<StorageResponse*>(n)->Complete());
    EXPECT_TRUE(heard_.calls.empty());
    EXPECT_EQ(manager.pending_count(), 0u) << "the ids are free again";
    EXPECT_EQ(deleted.total(), 0) << "the responses still hold the message";
    // Deleting the responses is what deletes their contents. Only the saved message is a noted
    // one, so the total goes from 0 to 1. The list is then cleared so that the route's destructor
    // does not delete the same pointers again.
    for (StorageNotification* n : route.held) delete n;
    route.held.clear();
    EXPECT_EQ(deleted.total(), 1);
    // The references (attributes) and the read message went with them; the
    // case's heap check sees anything left.

    // Without a client the response notifies nobody and deletes its objects.
    auto* lone = new SaveMessageResponse(nullptr, &heard_, &route, &manager);
    // The response takes both objects over although it has no client. Deleting it adds the
    // attributes and the message to the one deletion noted so far, which makes 3.
    lone->Stored(new NotedAttributes(deleted), new NotedMessage(deleted), 0);
    EXPECT_FALSE(lone->Complete()) << "no transaction 0 pending";
    delete lone;
    EXPECT_EQ(deleted.total(), 3);
    EXPECT_TRUE(heard_.calls.empty());
}

// Requests that own a message or attributes (made with noted ones), and
// those that own only a copy of the key.
struct OwningCase {
    const char* name;
    std::function<StorageRequest*(engine_test::DeletionLog&)> make;
    // The number of noted objects one request deletes: 1 for a message or attributes, 0 where it
    // holds just a key, whose deletion is not noted.
    int owned;
};

std::vector<OwningCase> Owning() {
    // The lambdas capture the key by value, so they can still be called after this function has
    // returned and its local is gone.
    const MessageKey key{FS_NO_FILE, 4};
    return {
        {"save",
         [](engine_test::DeletionLog& log) -> StorageRequest* {
             return new SaveMessageRequest(nullptr, nullptr, 5, new NotedMessage(log), 6, nullptr);
         },
         1},
        {"replace",
         [key](engine_test::DeletionLog& log) -> StorageRequest* {
             return new ReplaceMessageRequest(nullptr, nullptr, key, new NotedMessage(log), nullptr);
         },
         1},
        {"write attributes",
         [](engine_test::DeletionLog& log) -> StorageRequest* {
             return new WriteAttributesRequest(nullptr, nullptr, false, new NotedAttributes(log), nullptr);
         },
         1},
        {"read",
         [key](engine_test::DeletionLog&) -> StorageRequest* {
             return new ReadMessageRequest(nullptr, nullptr, key, nullptr);
         },
         0},
        {"move",
         [key](engine_test::DeletionLog&) -> StorageRequest* {
             return new MoveMessageRequest(nullptr, nullptr, key, 3, nullptr);
         },
         0},
        {"delete one",
         [key](engine_test::DeletionLog&) -> StorageRequest* {
             return new DeleteMessagesRequest(static_cast<DeleteMessageCompletion*>(nullptr), nullptr, key, nullptr);
         },
         0},
    };
}

using OwnedParameterTest = RequestCase;

TEST_F(OwnedParameterTest, ARequestThatNeverRunsDeletesWhatItOwns) {
    for (const OwningCase& c : Owning()) {
        engine_test::DeletionLog log;
        // Deleted unrun.
        delete c.make(log);
        EXPECT_EQ(log.total(), c.owned) << c.name;

        // Run without a store: nothing runs, the sequencer hears the end,
        // and the owned parameter goes with the request.
        struct Sequencer : StorageCompletionHook {
            // The sequencer is made anew for each case, so exactly one end is expected every time:
            // a second done() would show up as much as a missing one.
            int ends = 0;
            void done() override { ++ends; }
        } sequencer;
        StorageRequest* request = c.make(log);
        request->Run(nullptr, &notifier_, &sequencer);
        EXPECT_EQ(sequencer.ends, 1) << c.name;
        // Not counting as executed is what leaves the parameter with the request. After a real run
        // it belongs to the store, and deleting it here as well would be a double deletion.
        EXPECT_FALSE(static_cast<RequestBase*>(request)->executed()) << c.name;
        delete request;
        // The log covers both requests of the case, the one deleted unrun and this one. For a save
        // that is 1 and then 2; for a read it stays 0.
        EXPECT_EQ(log.total(), 2 * c.owned) << c.name;
    }
}

TEST_F(OwnedParameterTest, ARanRequestLeavesItsParameterToTheStore) {
    engine_test::DeletionLog log;
    // The message travels from the request to the store, back with the result and into the
    // observer, and the request is finished by then. Clearing the observer is the single deletion
    // that the log then shows.
    ASSERT_EQ(folder_->store_message(&heard_, new NotedMessage(log)), 0);
    ASSERT_EQ(heard_.Calls(), "stored");
    ASSERT_EQ(heard_.messages.size(), 1u);
    EXPECT_EQ(log.total(), 0) << "handed back to the observer, not deleted by the request";
    heard_.Clear();
    EXPECT_EQ(log.total(), 1);
}

TEST_F(OwnedParameterTest, WithEveryIdPendingTheRefusedRequestDeletesWhatItOwns) {
    // Outlives the kept commands, which are deleted with the executor.
    engine_test::DeletionLog log;
    HoldingRoute route;
    // Holds the commands so that their ids stay pending.
    struct Keeping : StorageCommandExecutor {
        ~Keeping() override {
            for (StorageCommand* c : kept) delete c;
        }
        int execute(StorageReplyTarget*, StorageCommand* command) override {
            // The command is accepted but not run, so no response arrives and its id stays taken.
            // Returning 0 matters: a refusal would give the id back, and the ids would not run
            // out.
            kept.push_back(command);
            return 0;
        }
        std::vector<StorageCommand*> kept;
    } keeping;
    TransactionManager manager(&keeping, &route);
    int owner = 0;
    // The loop stops one short of the limit: with 256 ids it submits 255 counts, and the noted
    // save that follows takes the last one.
    for (std::uint32_t i = 0; i + 1 < TransactionManager::kIds; ++i) {
        ASSERT_EQ(manager.submit(&owner, new CountMessagesRequest(nullptr, nullptr, 2, &manager)), 0);
    }
    // One step inside the limit: the last free id is given.
    ASSERT_EQ(manager.submit(&owner, new SaveMessageRequest(nullptr, nullptr, 2, new NotedMessage(log), 4, &manager)),
              0);
    EXPECT_EQ(log.total(), 0);
    EXPECT_EQ(manager.pending_count(), TransactionManager::kIds);
    // Outside: every owning request is refused and deletes what it owns.
    for (const OwningCase& c : Owning()) {
        engine_test::DeletionLog refused;
        // Submit takes the request over even when it refuses it, so the caller must not delete it
        // after kBusy. The log belongs to this pass of the loop, so the deletion has to happen
        // inside the call.
        EXPECT_EQ(manager.submit(&owner, c.make(refused)), TransactionManager::kBusy) << c.name;
        EXPECT_EQ(refused.total(), c.owned) << c.name;
    }
    // The refused requests did not reach the executor: it holds the 255 counts and the one save.
    EXPECT_EQ(keeping.kept.size(), TransactionManager::kIds);
}

}  // namespace

// A save into a folder store that holds its 150 messages: the client's
// failure operation with the message handed back and client code 6; the
// 150th message was still stored.
class FullStoreTest : public front_test::FrontCase {};

TEST_F(FullStoreTest, ASaveIntoAFullStoreIsHeardAsFullWithTheMessageHandedBack) {
    InitRunning();
    // Fills the store to one short of the limit, alternating between two folders: of 149 messages,
    // 75 go to folder 4 and 74 to folder 5. The later refusal thus depends on the total over both
    // folders and not on what one of them holds.
    for (std::uint32_t i = 0; i + 1 < MESSAGE_STORE_LIMIT; ++i) ASSERT_NE(StoreInto(i % 2 ? 5 : 4), nullptr) << i;
    heard_.Clear();
    ASSERT_NE(StoreInto(4), nullptr) << "the 150th";
    // Drops what was heard of the successful save, so that the calls, messages and references
    // checked below come from the refused one alone.
    heard_.Clear();
    Folder sent(4, Manager());
    ASSERT_EQ(sent.store_message(&heard_, Small()), 0);
    EXPECT_EQ(heard_.Calls(), "store failed");
    EXPECT_EQ(heard_.code, 6);
    EXPECT_EQ(heard_.messages.size(), 1u);
    // A reference comes only with a stored message. The refused save yields none, but its
    // transaction is completed like any other and leaves nothing pending.
    EXPECT_TRUE(heard_.references.empty());
    EXPECT_EQ(Manager()->pending_count(), 0u);
}

}  // namespace storage_request_response_test
