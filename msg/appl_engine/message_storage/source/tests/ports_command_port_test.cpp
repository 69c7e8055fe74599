// The command port and queue: commands from request 16 run one at a time
// in the order they came, each answered with response 17 carrying its
// result in the order of the requests; a deleted queue deletes its
// commands unrun; bad requests are refused and run nothing.
#include "storage_command_port.h"

#include <functional>
#include <memory>

#include "engine_in_flight.h"
#include "engine_links.h"
#include "engine_task_support.h"
#include "kmf_msg.h"
#include "null_folder_store.h"
#include "ports_test_support.h"
#include "request_test_sink.h"
#include "task_dispatcher.h"

namespace ports_command_port_test {
namespace {

using namespace ports_test;
using engine_test::SentMessage;
using engine_test::SinkLog;
using engine_test::TestSink;

class TestCommand;

// The store: notes which command started an operation and keeps the
// operation open until the test completes it.
struct StoreLog {
    std::vector<int> started;
    bool deleted = false;
};
class TestStore : public NullFolderStore {
public:
    explicit TestStore(StoreLog& log) : log_(log) {}
    ~TestStore() override { log_.deleted = true; }

    // An operation of a command: its result goes to the reply target and
    // the hook is told when the test completes it (at once when `now`).
    void operation(int command, StorageNotification* result, StorageReplyTarget* reply, StorageCompletionHook* hook,
                   bool now) {
        log_.started.push_back(command);
        open_ = {result, reply, hook};
        if (now) complete();
    }
    void complete() {
        Open o = open_;
        open_ = {};
        ASSERT_NE(o.hook, nullptr) << "no operation open";
        if (o.reply) o.reply->deliver(o.result);
        o.hook->done();
    }

private:
    struct Open {
        StorageNotification* result = nullptr;
        StorageReplyTarget* reply = nullptr;
        StorageCompletionHook* hook = nullptr;
    };
    StoreLog& log_;
    Open open_;
};

// A command that starts one store operation with its number as the result
// (a notification's address stands for it); with `now` the store completes
// it within execute, and the command notes afterwards that its execute
// came back (a command deleted under its own execute is the address
// sanitizer's to report).
struct Notifications {
    int at[8];
    StorageNotification* of(int n) { return reinterpret_cast<StorageNotification*>(&at[n]); }
};
Notifications g_results;

class TestCommand : public StorageCommand {
public:
    TestCommand(int number, engine_test::DeletionLog& deleted, bool now = false)
        : number_(number), deleted_(deleted), now_(now) {}
    ~TestCommand() override { deleted_.note(this); }
    void execute(FolderStoreInterface* store, StorageReplyTarget* reply, StorageCompletionHook* hook) override {
        static_cast<TestStore*>(store)->operation(number_, g_results.of(number_), reply, hook, now_);
        returned_ = true;
    }
    bool returned() const { return returned_; }

private:
    int number_;
    engine_test::DeletionLog& deleted_;
    bool now_;
    bool returned_ = false;
};

// A reply target that notes the results.
struct Results : StorageReplyTarget {
    void deliver(StorageNotification* r) override { got.push_back(r); }
    std::vector<StorageNotification*> got;
};

class CommandPort : public PortsCase {
protected:
    void TearDown() override {
        EXPECT_EQ(engine_in_flight::count(), 0u) << "results left in flight";
        PortsCase::TearDown();
    }
    // The port over a test sink with a queue over a test store.
    void Make() {
        sink_ = new TestSink(sink_log_);
        port_ = new StorageCommandPort(sink_);
        queue_ = new StorageCommandQueue(new TestStore(store_log_));
        port_->set_executor(queue_);
    }
    void Destroy() {
        delete queue_;
        delete port_;
    }
    static void TakeOut(const SentMessage& m) { EXPECT_TRUE(engine_in_flight::take(pointer_of(m.data))); }

    SinkLog sink_log_;
    StoreLog store_log_;
    TestSink* sink_ = nullptr;
    StorageCommandPort* port_ = nullptr;
    StorageCommandQueue* queue_ = nullptr;
    engine_test::DeletionLog deleted_;
};

TEST_F(CommandPort, TwoRequestsAreAnsweredInTheirOrder) {
    Make();
    auto* first = new TestCommand(1, deleted_);
    auto* second = new TestCommand(2, deleted_);
    sink_->feed(16, 5, pointer_bytes(first));
    sink_->feed(16, 6, pointer_bytes(second));
    // The second waits for the first's store operation.
    EXPECT_EQ(store_log_.started, std::vector<int>{1});
    EXPECT_EQ(queue_->waiting(), 1u);
    EXPECT_TRUE(sink_log_.sent.empty());

    auto* store = static_cast<TestStore*>(queue_->store());
    store->complete();
    EXPECT_EQ(deleted_.of(first), 1);
    EXPECT_EQ(deleted_.of(second), 0);
    EXPECT_EQ(store_log_.started, (std::vector<int>{1, 2}));
    store->complete();
    EXPECT_EQ(deleted_.of(second), 1);
    EXPECT_FALSE(queue_->busy());
    EXPECT_EQ(sink_log_.sent, (std::vector<SentMessage>{{17, 5, pointer_bytes(g_results.of(1))},
                                                         {17, 6, pointer_bytes(g_results.of(2))}}));
    // The results travel in flight.
    EXPECT_EQ(engine_in_flight::count(), 2u);
    for (const auto& m : sink_log_.sent) TakeOut(m);
    EXPECT_EQ(port_->pending_count(), 0u);
    Destroy();
    EXPECT_TRUE(store_log_.deleted);
}

TEST_F(CommandPort, DeletingTheQueueWhileACommandRunsDeletesItAndRunsNoOther) {
    StoreLog store_log;
    auto* queue = new StorageCommandQueue(new TestStore(store_log));
    Results results;
    TestCommand* commands[3];
    for (int i = 0; i < 3; ++i) {
        commands[i] = new TestCommand(i + 1, deleted_);
        EXPECT_EQ(queue->execute(&results, commands[i]), 0);
    }
    EXPECT_TRUE(queue->busy());
    EXPECT_EQ(queue->waiting(), 2u);
    delete queue;
    EXPECT_EQ(store_log.started, std::vector<int>{1});
    for (auto* c : commands) EXPECT_EQ(deleted_.of(c), 1);
    EXPECT_TRUE(store_log.deleted);
    EXPECT_TRUE(results.got.empty());
}

TEST_F(CommandPort, DoneOnAnEmptyQueueLeavesItIdle) {
    StoreLog store_log;
    auto* queue = new StorageCommandQueue(new TestStore(store_log));
    queue->done();
    EXPECT_FALSE(queue->busy());
    EXPECT_EQ(queue->waiting(), 0u);
    // Not left busy: the next command runs at once.
    Results results;
    auto* command = new TestCommand(1, deleted_);
    queue->execute(&results, command);
    EXPECT_EQ(store_log.started, std::vector<int>{1});
    static_cast<TestStore*>(queue->store())->complete();
    EXPECT_EQ(results.got, std::vector<StorageNotification*>{g_results.of(1)});
    queue->done();
    EXPECT_FALSE(queue->busy());
    delete queue;
    EXPECT_EQ(deleted_.total(), 1);
}

// A store that reports within the operation: each command is deleted only
// once its execute has come back, and the backlog runs in order.
TEST_F(CommandPort, AStoreReportingWithinExecuteRunsTheBacklogInOrder) {
    StoreLog store_log;
    auto* queue = new StorageCommandQueue(new TestStore(store_log));
    Results results;
    auto* first = new TestCommand(1, deleted_);
    auto* second = new TestCommand(2, deleted_, true);
    auto* third = new TestCommand(3, deleted_, true);
    queue->execute(&results, first);
    queue->execute(&results, second);
    queue->execute(&results, third);
    EXPECT_EQ(store_log.started, std::vector<int>{1});
    static_cast<TestStore*>(queue->store())->complete();
    EXPECT_EQ(store_log.started, (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(results.got,
              (std::vector<StorageNotification*>{g_results.of(1), g_results.of(2), g_results.of(3)}));
    EXPECT_EQ(deleted_.total(), 3);
    EXPECT_FALSE(queue->busy());
    // A command alone that completes within execute as well.
    // (Counted in all: the fourth may take a deleted command's address.)
    queue->execute(&results, new TestCommand(4, deleted_, true));
    EXPECT_EQ(deleted_.total(), 4);
    EXPECT_FALSE(queue->busy());
    delete queue;
}

// Requests that carry no command, and messages that are no command
// requests, are logged and refused with the error response; nothing runs.
TEST_F(CommandPort, BadRequestsAreRefusedAndRunNothing) {
    Make();
    auto* command = new TestCommand(1, deleted_);
    Bytes longer = pointer_bytes(command);
    longer.push_back(0);
    // An object of its own for each message that carries one, with a log of
    // its own (a later object may take a deleted one's address): a message
    // of the router's object ids that is refused gives it up (deleted).
    engine_test::DeletionLog* case_log = nullptr;
    EngineObject* made = nullptr;
    auto object = [&] {
        made = new engine_test::CountedItem(*case_log);
        return pointer_bytes(made);
    };
    const struct {
        const char* what;
        std::uint32_t id;
        std::function<Bytes()> data;
        int deleted;
    } cases[] = {
        {"16 a byte short", 16, [] { return Bytes(sizeof(void*) - 1, 0x11); }, 0},
        {"16 a byte long", 16, [&] { return longer; }, 0},
        {"16 without data", 16, [] { return Bytes{}; }, 0},
        {"16 with a null address", 16, [] { return Bytes(sizeof(void*), 0); }, 0},
        {"17 arriving", 17, object, 1},
        {"the event request", 1, object, 1},
        {"an indication", 3, object, 1},
        {"an unknown id", 20, object, 0},
    };
    std::uint32_t transaction = 30;
    for (const auto& c : cases) {
        sink_log_.sent.clear();
        const int logged = static_cast<int>(lines().size());
        engine_test::DeletionLog deletions;
        case_log = &deletions;
        made = nullptr;
        sink_->feed(c.id, transaction, c.data());
        const std::uint8_t refused = static_cast<std::uint8_t>(c.id);
        EXPECT_EQ(sink_log_.sent, (std::vector<SentMessage>{{0xF001, transaction, {refused, 0, 0, 0, 0}}}))
            << c.what;
        EXPECT_GT(static_cast<int>(lines().size()), logged) << c.what << ": not logged";
        EXPECT_EQ(deletions.total(), c.deleted) << c.what;
        if (made && deletions.total() == 0) delete made;
        EXPECT_TRUE(store_log_.started.empty()) << c.what;
        EXPECT_EQ(port_->pending_count(), 0u) << c.what;
        ++transaction;
    }
    // An engine object that is no command: refused and deleted, not run.
    sink_log_.sent.clear();
    engine_test::DeletionLog other;
    auto* not_a_command = new engine_test::CountedItem(other);
    sink_->feed(16, 39, pointer_bytes(static_cast<EngineObject*>(not_a_command)));
    EXPECT_EQ(other.of(not_a_command), 1);
    EXPECT_EQ(sink_log_.sent, (std::vector<SentMessage>{{0xF001, 39, {16, 0, 0, 0, 0}}}));
    EXPECT_TRUE(store_log_.started.empty());
    // One step inside: exactly one address is taken.
    sink_log_.sent.clear();
    sink_->feed(16, 40, pointer_bytes(command));
    EXPECT_EQ(store_log_.started, std::vector<int>{1});
    static_cast<TestStore*>(queue_->store())->complete();
    ASSERT_EQ(sink_log_.sent.size(), 1u);
    EXPECT_EQ(sink_log_.sent[0].transaction_id, 40u);
    TakeOut(sink_log_.sent[0]);
    Destroy();
}

// Without an executor the command is deleted and the request refused; a
// result with no request pending goes nowhere.
TEST_F(CommandPort, NoExecutorAndAResultWithoutARequest) {
    SinkLog log;
    auto* sink = new TestSink(log);
    auto* port = new StorageCommandPort(sink);
    auto* command = new TestCommand(1, deleted_);
    sink->feed(16, 7, pointer_bytes(command));
    EXPECT_EQ(deleted_.of(command), 1);
    EXPECT_EQ(log.sent, (std::vector<SentMessage>{{0xF001, 7, {16, 0, 0, 0, 0}}}));
    log.sent.clear();
    // The result is the port's: with nowhere to go it is deleted.
    struct Dropped : StorageNotification {
        explicit Dropped(int& deletions) : deletions_(deletions) {}
        ~Dropped() override { ++deletions_; }
        void run() override {}
        int& deletions_;
    };
    int deletions = 0;
    port->deliver(new Dropped(deletions));
    EXPECT_EQ(deletions, 1);
    EXPECT_TRUE(log.sent.empty());
    EXPECT_EQ(lines_with("without a pending request"), 1);
    EXPECT_EQ(engine_in_flight::count(), 0u);
    delete port;
}

// On the storage router: only a command in flight from this device is run,
// and its result goes back to the requester with its own transaction id.
TEST(CommandPortOnTheRouter, RunsOnlyCommandsInFlightAndAnswersTheRequester) {
    engine_task::expect_passes(engine_task::run([](fwt::TestObj* entity) {
        auto* d = new TaskDispatcher(entity);
        static fwt::TestObj requester_mem;
        engine_task::make_peer(&requester_mem, engine_task::kOther);
        AddressLink* router = make_storage_router(d);
        auto* port = new StorageCommandPort(make_command_link(router));
        StoreLog store_log;
        auto* queue = new StorageCommandQueue(new TestStore(store_log));
        port->set_executor(queue);
        engine_test::DeletionLog deleted;
        auto* command = new TestCommand(1, deleted);
        auto request = [&](std::uint8_t transaction) {
            Bytes payload = {transaction, 16, 0xFF, 0x0F};
            const Bytes p = pointer_bytes(command);
            payload.insert(payload.end(), p.begin(), p.end());
            d->dispatch(engine_task::kmf(0xE1, 0, engine_task::kOther, payload));
        };
        // Not in flight: dropped by the router, nothing runs.
        request(3);
        EXPECT_TRUE(store_log.started.empty());
        // In flight: run, and answered when its store operation reports.
        ASSERT_TRUE(engine_in_flight::enter(command));
        request(4);
        EXPECT_EQ(store_log.started, std::vector<int>{1});
        static_cast<TestStore*>(queue->store())->complete();
        CM_ComMgr_DrainLocalQueue();
        EXPECT_EQ(deleted.of(command), 1);
        ASSERT_EQ(engine_task::arrivals().size(), 1u);
        const auto& answer = engine_task::arrivals()[0];
        EXPECT_EQ(answer.to, engine_task::kOther);
        Bytes want = {4, 17, 0xFF, 0x0F};
        const Bytes r = pointer_bytes(g_results.of(1));
        want.insert(want.end(), r.begin(), r.end());
        EXPECT_EQ(answer.payload, want);
        EXPECT_TRUE(engine_in_flight::take(g_results.of(1)));
        EXPECT_EQ(engine_in_flight::count(), 0u);
        delete queue;
        delete port;
        delete router;
        CM_ComMgr_Unregister(&requester_mem);
        delete d;
    }));
}

}  // namespace

}  // namespace ports_command_port_test
