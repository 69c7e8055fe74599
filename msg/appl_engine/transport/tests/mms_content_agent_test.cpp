// The MMS content agent over a transport context of a push subscription on
// a receiver of the test's and a WAP settings client on a sink (no URL
// loader): when it subscribes and enters the client engine's initial
// state, what its transfers hand to the state or report, the services'
// events on the current state, the flag, what it leaves at destruction,
// and which received PDUs reach the client engine's receiver.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "MmsClientEngine.h"
#include "engine_contexts.h"
#include "engine_test_support.h"
#include "mms_content_agent.h"
#include "mms_pdu_samples.h"
#include "mms_push_receiver.h"
#include "os_mem.h"
#include "request_test_sink.h"
#include "wap_conn_settings_client.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// What the push receiver is asked; it outlives the receiver.
struct ReceiverLog {
    std::vector<std::string> calls;
};
class Receiver final : public MmsPushReceiverInterface {
public:
    explicit Receiver(ReceiverLog& log) : log_(log) {}
    void remove_listener(PushSubscriptionBaseB*) override {}
    void* source() override { return this; }
    void add_listener(PushSubscriptionBaseB*) override {}
    void subscribe(PushSubscriptionBaseA*, const char* type, const std::uint8_t* code, std::uint8_t n) override {
        log_.calls.push_back("subscribe " + std::string(type) + " " + std::to_string(n ? code[0] : 0) + " " +
                             std::to_string(n));
    }
    void unsubscribe(PushSubscriptionBaseA*, const char* type) override {
        log_.calls.push_back("unsubscribe " + std::string(type));
    }
    void dispatch_response(std::uint32_t) override {}
    std::uint8_t* take_data(std::uint32_t& length) override {
        length = 0;
        return nullptr;
    }
    std::uint32_t status() const override { return 0; }

private:
    ReceiverLog& log_;
};

struct Observer : MmsAgentObserver {
    std::vector<std::uint32_t> results;
    std::vector<std::uint8_t> flags;
    void transfer_result(std::uint32_t code) override { results.push_back(code); }
    void flag_changed(std::uint8_t value) override { flags.push_back(value); }
};

std::vector<MmsClientCall> Calls() {
    std::vector<MmsClientCall> calls;
    for (const MmsClientRecord& r : mms_client_record()) calls.push_back(r.call);
    return calls;
}

std::uint8_t* PhoneBlock(const Bytes& bytes) {
    auto* block = static_cast<std::uint8_t*>(os_block_alloc(static_cast<std::uint32_t>(bytes.size())));
    std::memcpy(block, bytes.data(), bytes.size());
    return block;
}

class MmsContentAgentTest : public engine_test::EngineHeapCase {
protected:
    void SetUp() override {
        EngineHeapCase::SetUp();
        os_block_init(os_block_set_table);
        os_heap_init();
        os_heap_b_init();
        mms_client_record_clear();
        mms_client_prepare_answer_set(MMS_TRANSFER_READY);
        auto* subscription = new MmsPushSubscription(new Receiver(receiver_log));
        wap_settings = new WapConnSettingsClient(new engine_test::TestSink(wap_log));
        context = new TransportEngineContext(subscription, nullptr, wap_settings);
        agent = new MmsContentAgent(context);
        context->set_content_agent(agent);
    }
    void TearDown() override {
        delete context;
        mms_client_record_clear();
        mms_client_prepare_answer_set(MMS_TRANSFER_READY);
        EngineHeapCase::TearDown();
    }
    // Observer set, started: subscribed, in the initial state.
    void Started() {
        agent->set_observer(&observer);
        agent->start();
        ASSERT_EQ(agent->current_state(), mms_client_initial_state());
        mms_client_record_clear();
    }
    ReceiverLog receiver_log;
    engine_test::SinkLog wap_log;
    WapConnSettingsClient* wap_settings = nullptr;
    TransportEngineContext* context = nullptr;
    MmsContentAgent* agent = nullptr;
    Observer observer;
};

const char* const kSubscribe = "subscribe application/vnd.wap.mms-message 62 1";

// A start before the observer is set subscribes nothing, nor does the
// observer set then (there is no state yet); the next start subscribes
// the MMS type at the push subscription, takes the WAP settings client and
// enters the initial state.
TEST_F(MmsContentAgentTest, SubscribesOnlyOnceStartedWithAnObserver) {
    EXPECT_EQ(mms_content_agent_current(), agent);
    agent->start();
    agent->set_observer(&observer);
    EXPECT_TRUE(receiver_log.calls.empty());
    EXPECT_EQ(agent->current_state(), nullptr);
    EXPECT_EQ(wap_settings->owner(), nullptr);
    EXPECT_TRUE(mms_client_record().empty());

    agent->start();
    EXPECT_EQ(receiver_log.calls, std::vector<std::string>{kSubscribe});
    EXPECT_EQ(context->push_subscription()->owner(), static_cast<MmsPushOwner*>(agent));
    EXPECT_EQ(wap_settings->owner(), static_cast<WapConnSettingsOwner*>(agent));
    EXPECT_EQ(agent->current_state(), mms_client_initial_state());
    ASSERT_EQ(mms_client_record().size(), 1u);
    EXPECT_EQ(mms_client_record()[0].call, MmsClientCall::Enter);
    EXPECT_EQ(mms_client_record()[0].agent, agent);

    // With a state, a new observer subscribes and enters again; the
    // subscription already held keeps its one request.
    Observer other;
    agent->set_observer(&other);
    EXPECT_EQ(agent->observer(), &other);
    EXPECT_EQ(receiver_log.calls.size(), 1u);
    EXPECT_EQ(Calls(), (std::vector<MmsClientCall>{MmsClientCall::Enter, MmsClientCall::Enter}));
}

// Each transfer operation prepared with the arguments; ready (16), it goes
// to the current state; otherwise the observer hears 18 and the agent
// returns to the initial state.
TEST_F(MmsContentAgentTest, TransfersGoToTheStateOrAreReportedNotReady) {
    Started();
    const struct {
        MmsTransferOperation::Kind kind;
        void (*call)(MmsContentAgent*);
    } kinds[] = {
        {MmsTransferOperation::Kind::Send, [](MmsContentAgent* a) { a->send(11, 12); }},
        {MmsTransferOperation::Kind::Retrieve, [](MmsContentAgent* a) { a->retrieve(21, 22); }},
        {MmsTransferOperation::Kind::Post, [](MmsContentAgent* a) { a->post(31, 32, 33, 34, 35); }},
    };
    for (const auto& k : kinds) {
        SCOPED_TRACE(static_cast<int>(k.kind));
        mms_client_record_clear();
        mms_client_prepare_answer_set(MMS_TRANSFER_READY);
        k.call(agent);
        ASSERT_EQ(Calls(), (std::vector<MmsClientCall>{MmsClientCall::Prepared, MmsClientCall::Transfer}));
        EXPECT_EQ(mms_client_record()[0].a, static_cast<OocWord>(k.kind));
        EXPECT_EQ(mms_client_record()[1].b, static_cast<OocWord>(k.kind));
        EXPECT_EQ(mms_client_record()[1].agent, agent);
        EXPECT_TRUE(observer.results.empty());

        mms_client_record_clear();
        mms_client_prepare_answer_set(MMS_TRANSFER_NOT_READY);
        k.call(agent);
        EXPECT_EQ(Calls(), (std::vector<MmsClientCall>{MmsClientCall::Prepared, MmsClientCall::Reported,
                                                       MmsClientCall::Enter}));
        EXPECT_EQ(mms_client_record()[1].a, MMS_TRANSFER_NOT_READY);
        EXPECT_EQ(observer.results, std::vector<std::uint32_t>{MMS_TRANSFER_NOT_READY});
        observer.results.clear();
        // Another answer than 16 is not ready either.
        mms_client_prepare_answer_set(17);
        k.call(agent);
        EXPECT_EQ(observer.results, std::vector<std::uint32_t>{MMS_TRANSFER_NOT_READY});
        observer.results.clear();
    }
}

// Before start there is no state to hand a ready operation to: it is
// reported 18 and deleted, and the agent stays without a state.
TEST_F(MmsContentAgentTest, ATransferBeforeStartIsReportedNotReady) {
    agent->set_observer(&observer);
    agent->send(1, 2);
    EXPECT_EQ(Calls(), (std::vector<MmsClientCall>{MmsClientCall::Prepared, MmsClientCall::Reported}));
    EXPECT_EQ(observer.results, std::vector<std::uint32_t>{MMS_TRANSFER_NOT_READY});
    EXPECT_EQ(agent->current_state(), nullptr);
}

// The services' events reach the current state (or the client engine's
// handlers with it), the agent given first; what they carry passes on.
TEST_F(MmsContentAgentTest, TheServicesEventsReachTheCurrentState) {
    Started();
    int object = 0;
    UrlLoaderListener* loader_side = agent;
    MmsPushOwner* push_side = agent;
    WapConnSettingsOwner* settings_side = agent;
    loader_side->stopped();
    loader_side->loaded(0x10, PhoneBlock({1, 2, 3, 4, 5}), 5);
    loader_side->bearer_lost();
    push_side->pushed(PhoneBlock({9, 9}), 2, 0);
    push_side->subscribed(3);
    push_side->unsubscribed(4);
    auto* text = static_cast<ucs2_char*>(engine_alloc(4 * sizeof(ucs2_char)));
    text[0] = 'a', text[1] = 'p', text[2] = 'n', text[3] = 0;
    settings_side->result(text, 1);
    agent->set_last_object(&object);
    agent->state_operation(9);
    const std::vector<MmsClientCall> expected = {
        MmsClientCall::Stopped,    MmsClientCall::Loaded,     MmsClientCall::BearerLost,
        MmsClientCall::Pushed,     MmsClientCall::Subscribed, MmsClientCall::Unsubscribed,
        MmsClientCall::Settings,   MmsClientCall::LastObject, MmsClientCall::StateEvent,
    };
    ASSERT_EQ(Calls(), expected);
    const auto& r = mms_client_record();
    for (const MmsClientRecord& c : r) {
        EXPECT_EQ(c.agent, agent);
        EXPECT_EQ(c.state, mms_client_initial_state());
    }
    EXPECT_EQ(r[1].a, 0x10u);
    EXPECT_EQ(r[1].b, 5u);
    EXPECT_EQ(r[3].a, 2u);
    EXPECT_EQ(r[4].a, 3u);
    EXPECT_EQ(r[5].a, 4u);
    EXPECT_EQ(r[6].b, 1u);
    EXPECT_EQ(r[7].a, reinterpret_cast<OocWord>(&object));
    EXPECT_EQ(agent->last_object(), &object);
    EXPECT_EQ(r[8].a, 9u);
}

// Without a state the loader's body and the settings' text are freed (the
// leak check is the sanitizer's).
TEST_F(MmsContentAgentTest, EventsBeforeStartReleaseWhatTheyCarry) {
    agent->loaded(0x10, PhoneBlock({1, 2}), 2);
    agent->result(static_cast<ucs2_char*>(engine_alloc(2)), 1);
    agent->stopped();
    agent->bearer_lost();
    EXPECT_TRUE(mms_client_record().empty());
}

TEST_F(MmsContentAgentTest, TheFlagIsToldWhenItChanges) {
    agent->set_observer(&observer);
    agent->set_flag(0);
    agent->set_flag(1);
    agent->set_flag(1);
    agent->set_flag(0);
    EXPECT_EQ(observer.flags, (std::vector<std::uint8_t>{1, 0}));
    EXPECT_EQ(agent->flag(), 0);
}

// Deleted with the context: the MMS type unsubscribed, the WAP settings
// client let go; the pending object and the buffer go with it.
TEST_F(MmsContentAgentTest, DestructionLeavesTheServices) {
    Started();
    agent->set_pending_object(new EngineObject);
    agent->set_buffer(static_cast<ucs2_char*>(engine_alloc(8)));
    delete agent;
    context->set_content_agent(nullptr);
    EXPECT_EQ(receiver_log.calls,
              (std::vector<std::string>{kSubscribe, "unsubscribe application/vnd.wap.mms-message"}));
    EXPECT_EQ(wap_settings->owner(), nullptr);
    EXPECT_EQ(context->push_subscription()->owner(), nullptr);
    EXPECT_EQ(mms_content_agent_current(), nullptr);
}

// A retrieve confirmation of exactly `size` PDU octets.
Bytes RetrieveConfOf(std::uint32_t size) {
    for (std::uint32_t body = size > 200 ? size - 200 : 1; body < size; ++body) {
        std::unique_ptr<MmsMessage> m(mms_samples::RetrieveConf(false, 1, body));
        const mms_samples::Encoded e = mms_samples::Encode(*m, false);
        EXPECT_EQ(e.result, MMS_OK);
        if (e.octets.size() == size) return e.octets;
        if (e.octets.size() > size) break;
    }
    ADD_FAILURE() << "no retrieve confirmation of " << size << " octets";
    return {};
}

// What reaches the receiver: retrieve confirmations of up to 46080 octets.
// (No storage engine here: the receiver drops what it is given, counting
// it.)
TEST_F(MmsContentAgentTest, ReceivedPdusUpToTheLimitThatAreRetrieveConfirmationsReachTheReceiver) {
    std::unique_ptr<MmsMessage> notification(mms_samples::Notification());
    const Bytes notification_pdu = mms_samples::Encode(*notification, false).octets;
    ASSERT_FALSE(notification_pdu.empty());
    Bytes damaged = RetrieveConfOf(300);
    damaged.resize(40);
    const struct {
        const char* what;
        Bytes pdu;
        bool reaches;
    } cases[] = {
        {"46080 octets", RetrieveConfOf(46080), true},
        {"46081 octets", RetrieveConfOf(46081), false},
        {"small", RetrieveConfOf(300), true},
        {"a notification", notification_pdu, false},
        {"cut short", damaged, false},
        {"no PDU", {0x01, 0x02, 0x03}, false},
        {"empty", {}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const Bytes caller_copy = c.pdu;
        MmsReceiver* receiver = mms_receiver_get();
        ASSERT_NE(receiver, nullptr);
        const std::uint32_t before = receiver->failed_count() + receiver->stored_count();
        agent->pdu_received(0, c.pdu.data(), static_cast<std::uint32_t>(c.pdu.size()));
        EXPECT_EQ(receiver->failed_count() + receiver->stored_count() - before, c.reaches ? 1u : 0u);
        // The caller's bytes are left as they were.
        EXPECT_EQ(c.pdu, caller_copy);
    }
}

}  // namespace
