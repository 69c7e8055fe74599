// The MMS content agent as the MMS client, over a transport context of a
// push subscription on a receiver of the test's and a WAP settings client
// on a sink, without a URL loader (its bearer then answers at once): when
// it subscribes and enters Idle, how its requests become transactions that
// reach the transfer states or fail at once, where the services' events
// go (the loader's results turned into client statuses), what it leaves
// at destruction, and which injected PDUs reach the saver.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "engine_contexts.h"
#include "engine_in_flight.h"
#include "kmf_msg.h"
#include "mms_inject_link.h"
#include "engine_test_support.h"
#include "mms_client_states.h"
#include "mms_content_agent.h"
#include "mms_message.h"
#include "mms_pdu_samples.h"
#include "mms_push_receiver.h"
#include "mms_transactions.h"
#include "os_mem.h"
#include "request_test_sink.h"
#include "wap_conn_settings_client.h"
#include "zn.h"

namespace mms_content_agent_test {
namespace {

using Bytes = std::vector<std::uint8_t>;
using Log = std::vector<std::string>;

// What the push receiver is asked; it outlives the receiver.
struct ReceiverLog {
    Log calls;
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

// The client's listener: every callback, with the state the agent is in.
class Listener final : public CMmsClientObserver {
public:
    void OnSendResult(OocWord cookie, std::uint8_t status, char* text, char* charset, MmsMessage* held) override {
        Note("send " + std::to_string(cookie) + " " + std::to_string(status));
        engine_free(text);
        engine_free(charset);
        delete held;
    }
    void OnPushReceived(MmsMessage* message, std::uint8_t status) override {
        Note("push " + std::to_string(message->MessageType()) + " " + std::to_string(status));
        delete message;
    }
    void OnRetrieveResult(OocWord cookie, MmsMessage* message, std::uint8_t status, MmsMessage* held,
                          std::uint8_t extra) override {
        Note("retrieve " + std::to_string(cookie) + " " + std::to_string(status) + (message ? " message" : "") +
             (held ? " held" : "") + (extra ? " extra" : ""));
        delete message;
        delete held;
    }
    void OnNotifyResult(OocWord cookie, std::uint8_t status, MmsMessage* held) override {
        Note("notify " + std::to_string(cookie) + " " + std::to_string(status));
        delete held;
    }
    void OnDisconnected(void* request) override { Note(std::string("disconnected ") + static_cast<char*>(request)); }
    void OnConnectionState(std::uint32_t value) override { Note("connection " + std::to_string(value)); }
    void Notify(std::uint32_t value) override { Note("value " + std::to_string(value)); }

    void Note(const std::string& what) {
        const CMmsStateERROR* state = agent ? agent->CurrentState() : nullptr;
        log.push_back(what + " @" + (state ? state->Name() + 9 : "-"));
    }
    MmsContentAgent* agent = nullptr;
    Log log;
};

class Saver final : public MmsReceivedSaver {
public:
    void SaveReceived(MmsMessage* message) override {
        types.push_back(message->MessageType());
        delete message;
    }
    std::vector<std::uint8_t> types;
};

std::uint8_t* PhoneBlock(const Bytes& bytes) {
    auto* block = static_cast<std::uint8_t*>(os_block_alloc(bytes.empty() ? 1 : static_cast<std::uint32_t>(bytes.size())));
    if (!bytes.empty()) std::memcpy(block, bytes.data(), bytes.size());
    return block;
}

ucs2_char* Wide(const char* text) {
    const std::size_t n = std::strlen(text);
    auto* out = static_cast<ucs2_char*>(engine_alloc((n + 1) * sizeof(ucs2_char)));
    for (std::size_t i = 0; i < n; ++i) out[i] = static_cast<unsigned char>(text[i]);
    out[n] = 0;
    return out;
}

Bytes Encoded(MmsMessage* message) {
    std::unique_ptr<MmsMessage> m(message);
    return mms_samples::Encode(*m, false).octets;
}

char kToken[] = "T";

class MmsContentAgentTest : public engine_test::EngineHeapCase {
protected:
    void SetUp() override {
        EngineHeapCase::SetUp();
        os_block_init(os_block_set_table);
        os_heap_init();
        os_heap_b_init();
        auto* subscription = new MmsPushSubscription(new Receiver(receiver_log));
        wap_settings = new WapConnSettingsClient(new engine_test::TestSink(wap_log));
        context = new TransportEngineContext(subscription, nullptr, wap_settings);
        agent = new MmsContentAgent(context->push_subscription(), context->url_loader(), context->wap_settings_client());
        context->set_content_agent(agent);
        listener.agent = agent;
    }
    void TearDown() override {
        delete context;
        EngineHeapCase::TearDown();
    }
    // Listener set, activated: subscribed, in Idle, the logs cleared.
    void Active() {
        agent->SetListener(&listener);
        agent->Activate();
        ASSERT_EQ(agent->CurrentState(), mms_state_idle());
        listener.log.clear();
        wap_log.sent.clear();
    }
    ReceiverLog receiver_log;
    engine_test::SinkLog wap_log;
    WapConnSettingsClient* wap_settings = nullptr;
    TransportEngineContext* context = nullptr;
    MmsContentAgent* agent = nullptr;
    Listener listener;
};

const char* const kSubscribe = "subscribe application/vnd.wap.mms-message 62 1";

// Activate before a listener is set does nothing, nor does setting it then
// (there is no state yet); the next Activate subscribes the MMS type, takes
// the WAP settings client and enters Idle. With a state, a new listener
// registers again (the subscription held keeps its one request) and
// re-enters Idle.
TEST_F(MmsContentAgentTest, ActivationNeedsAListenerAndEntersIdle) {
    EXPECT_EQ(mms_content_agent_current(), agent);
    agent->Activate();
    agent->SetListener(&listener);
    EXPECT_TRUE(receiver_log.calls.empty());
    EXPECT_EQ(agent->CurrentState(), nullptr);
    EXPECT_EQ(wap_settings->owner(), nullptr);

    agent->Activate();
    EXPECT_EQ(receiver_log.calls, Log{kSubscribe});
    EXPECT_EQ(context->push_subscription()->owner(), static_cast<MmsPushOwner*>(agent));
    EXPECT_EQ(wap_settings->owner(), static_cast<WapConnSettingsOwner*>(agent));
    EXPECT_EQ(agent->CurrentState(), mms_state_idle());
    EXPECT_EQ(agent->Listener(), &listener);
    EXPECT_EQ(agent->Bearer(), agent->Bearer());
    EXPECT_NE(agent->SettingsProvider(), nullptr);

    Listener other;
    agent->SetListener(&other);
    EXPECT_EQ(agent->Listener(), &other);
    EXPECT_EQ(receiver_log.calls.size(), 1u);
    EXPECT_EQ(agent->CurrentState(), mms_state_idle());
}

// A retrieval: the transaction goes to Idle, which asks the WAP settings
// client (its register request); the settings' answer takes the agent to
// WaitForWap, whose request the bearer, without a loader, cannot make: it
// answers 17 at once, and the listener hears it with the client Idle.
TEST_F(MmsContentAgentTest, ARequestGoesThroughTheSettingsClientAndTheBearer) {
    Active();
    agent->Retrieve(7, mms_samples::Notification());
    EXPECT_EQ(agent->CurrentState(), mms_state_wait_for_settings());
    ASSERT_EQ(wap_log.sent.size(), 1u);
    EXPECT_EQ(wap_log.sent[0].message_id, WapConnSettingsClient::kRegisterRequest);
    EXPECT_TRUE(wap_settings->active());

    WapConnSettingsOwner* settings_side = agent;
    settings_side->result(Wide("http://mmsc.example/"), 1);
    EXPECT_EQ(listener.log, (Log{"connection 1 @WaitForWap", "connection 0 @Idle", "retrieve 7 17 held @Idle"}));
    EXPECT_EQ(agent->CurrentState(), mms_state_idle());
    EXPECT_EQ(agent->PendingTransaction(), nullptr);
    EXPECT_EQ(agent->ServerAddress(), nullptr);
}

// The loader's results reach WaitForWap as client statuses: a 2xx answer
// 16, a refusal 18, any other failure 17; a cancelled load is not
// reported and the transaction stays pending.
TEST_F(MmsContentAgentTest, TheLoadersResultsBecomeClientStatuses) {
    Active();
    const Bytes conf = Encoded(mms_samples::RetrieveConf(false, 1, 40));
    const struct {
        std::uint8_t code;
        const char* heard;  // null: nothing
    } cases[] = {
        {MmsUrlLoader::kLoaded, "retrieve 9 16 message held @Idle"},
        {MmsUrlLoader::kRefused, "retrieve 9 18 held @Idle"},
        {MmsUrlLoader::kFailed, "retrieve 9 17 held @Idle"},
        {0x13, "retrieve 9 17 held @Idle"},
        {MmsUrlLoader::kCancelled, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(int{c.code});
        // A retrieval in WaitForWap, its request out.
        agent->ChangeState(mms_state_wait_for_wap());
        auto* retrieve = new CMmsRetrieveTransaction;
        ASSERT_EQ(retrieve->Init(mms_samples::Notification(), 9), MMS_TRANS_OK);
        agent->SetPendingTransaction(retrieve);
        listener.log.clear();

        UrlLoaderListener* loader_side = agent;
        loader_side->loaded(c.code, PhoneBlock(conf), static_cast<std::uint32_t>(conf.size()));
        if (!c.heard) {
            EXPECT_TRUE(listener.log.empty());
            EXPECT_EQ(agent->PendingTransaction(), retrieve);
            EXPECT_EQ(agent->CurrentState(), mms_state_wait_for_wap());
            delete agent->TakePendingTransaction();
            continue;
        }
        EXPECT_EQ(listener.log, (Log{"connection 0 @Idle", c.heard}));
        EXPECT_EQ(agent->PendingTransaction(), nullptr);
    }
    std::uint8_t status = 0;
    EXPECT_FALSE(MmsLoaderBearer::ResponseStatus(MmsUrlLoader::kCancelled, status));
}

// A request that cannot be prepared fails with 18 at once: at rest the
// client stays Idle; while a transaction is in progress it keeps its state
// and the transaction in progress ends as it would have; before Activate
// there is no state to hand even a prepared one to.
TEST_F(MmsContentAgentTest, ARequestThatCannotBePreparedFails18AtOnce) {
    agent->SetListener(&listener);
    agent->Send(1, mms_samples::SendRequest(mms_samples::MakeJpeg(4, 4)));
    EXPECT_EQ(listener.log, (Log{"send 1 18 @-"}));
    EXPECT_EQ(agent->CurrentState(), nullptr);

    Active();
    agent->Retrieve(2, nullptr);
    agent->NotifyResponse(3, MMS_RESPONSE_RETRIEVED, nullptr, 0, 0);
    EXPECT_EQ(listener.log, (Log{"retrieve 2 18 @Idle", "notify 3 18 @Idle"}));
    EXPECT_EQ(agent->CurrentState(), mms_state_idle());

    // A send in WaitForSettings; a notification response without
    // transaction id fails, the send goes on.
    agent->Send(4, mms_samples::SendRequest(mms_samples::MakeJpeg(4, 4)));
    ASSERT_EQ(agent->CurrentState(), mms_state_wait_for_settings());
    MmsMessage* no_id = mms_samples::Notification();
    ASSERT_EQ(no_id->RemoveField("X-Mms-Transaction-Id"), 1);
    listener.log.clear();
    agent->NotifyResponse(5, MMS_RESPONSE_RETRIEVED, no_id, 0, 0);
    EXPECT_EQ(listener.log, (Log{"notify 5 18 @WaitForSettings"}));
    EXPECT_EQ(agent->CurrentState(), mms_state_wait_for_settings());
    ASSERT_NE(agent->PendingTransaction(), nullptr);
    agent->result(nullptr, 0);
    EXPECT_EQ(listener.log.back(), "send 4 25 @Idle");

    // A second request while one is in progress is refused busy.
    agent->Send(6, mms_samples::SendRequest(mms_samples::MakeJpeg(4, 4)));
    listener.log.clear();
    agent->Retrieve(7, mms_samples::Notification());
    EXPECT_EQ(listener.log, (Log{"retrieve 7 22 held @WaitForSettings"}));
}

// A disconnect at rest: the bearer closes (without a loader at once) and
// the listener gets the request back with the client Idle. Forward's value
// reaches the listener unchanged.
TEST_F(MmsContentAgentTest, DisconnectAndForward) {
    Active();
    agent->Disconnect(kToken);
    EXPECT_EQ(listener.log, (Log{"disconnected T @Idle"}));
    EXPECT_EQ(agent->DisconnectRequest(), nullptr);
    agent->Forward(0xA5A5A5A5u);
    EXPECT_EQ(listener.log.back(), "value 2779096485 @Idle");
}

// Pushed content reaches the states' push handling; the subscription's two
// results are ignored; before Activate a push is released.
TEST_F(MmsContentAgentTest, PushesReachTheStatesAndTheSubscriptionsResultsAreIgnored) {
    const Bytes notification = Encoded(mms_samples::Notification());
    MmsPushOwner* push_side = agent;
    push_side->pushed(PhoneBlock(notification), static_cast<std::uint32_t>(notification.size()), 0);
    agent->SetListener(&listener);
    push_side->pushed(PhoneBlock(notification), static_cast<std::uint32_t>(notification.size()), 0);
    EXPECT_TRUE(listener.log.empty());

    Active();
    push_side->subscribed(3);
    push_side->unsubscribed(4);
    push_side->pushed(PhoneBlock(notification), static_cast<std::uint32_t>(notification.size()), 0);
    const Bytes delivery = Encoded(mms_samples::DeliveryInd());
    push_side->pushed(PhoneBlock(delivery), static_cast<std::uint32_t>(delivery.size()), 0);
    EXPECT_EQ(listener.log, (Log{"push 130 0 @Idle", "push 134 0 @Idle"}));
}

// Before Activate the loader's and settings' events release what they
// carry (the leak check is the sanitizer's).
TEST_F(MmsContentAgentTest, EventsBeforeActivationReleaseWhatTheyCarry) {
    agent->loaded(MmsUrlLoader::kLoaded, PhoneBlock({1, 2}), 2);
    agent->result(Wide("x"), 1);
    agent->stopped();
    agent->bearer_lost();
    EXPECT_EQ(agent->CurrentState(), nullptr);
}

TEST_F(MmsContentAgentTest, TheConnectionActiveFlagIsToldWhenItChanges) {
    agent->SetListener(&listener);
    agent->SetActive(0);
    agent->SetActive(1);
    agent->SetActive(1);
    agent->SetActive(0);
    EXPECT_EQ(listener.log, (Log{"connection 1 @-", "connection 0 @-"}));
    EXPECT_EQ(agent->Active(), 0);
}

// Deleted with the context: the MMS type unsubscribed, the WAP settings
// client let go; the pending transaction and the server address go with
// it.
TEST_F(MmsContentAgentTest, DestructionLeavesTheServices) {
    Active();
    auto* retrieve = new CMmsRetrieveTransaction;
    ASSERT_EQ(retrieve->Init(mms_samples::Notification(), 1), MMS_TRANS_OK);
    agent->SetPendingTransaction(retrieve);
    agent->SetServerAddress(Wide("http://mmsc/"));
    delete agent;
    context->set_content_agent(nullptr);
    EXPECT_EQ(receiver_log.calls, (Log{kSubscribe, "unsubscribe application/vnd.wap.mms-message"}));
    EXPECT_EQ(wap_settings->owner(), nullptr);
    EXPECT_EQ(context->push_subscription()->owner(), nullptr);
    EXPECT_EQ(mms_content_agent_current(), nullptr);
    EXPECT_TRUE(listener.log.empty()) << "a pending transaction goes without a result";
}

// A retrieve confirmation of exactly `size` PDU octets.
Bytes RetrieveConfOf(std::uint32_t size) {
    for (std::uint32_t body = size > 200 ? size - 200 : 1; body < size; ++body) {
        const Bytes octets = Encoded(mms_samples::RetrieveConf(false, 1, body));
        if (octets.size() == size) return octets;
        if (octets.size() > size) break;
    }
    ADD_FAILURE() << "no retrieve confirmation of " << size << " octets";
    return {};
}

// What reaches the saver: retrieve confirmations of up to 46080 octets that
// decode; without a saver they are dropped.
TEST_F(MmsContentAgentTest, InjectedRetrieveConfirmationsUpToTheLimitReachTheSaver) {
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
        {"a notification", Encoded(mms_samples::Notification()), false},
        {"a send request", Encoded(mms_samples::SendRequest(mms_samples::MakeJpeg(4, 4))), false},
        {"cut short", damaged, false},
        {"no PDU", {0x01, 0x02, 0x03}, false},
        {"empty", {}, false},
    };
    Saver saver;
    agent->SetReceivedSaver(&saver);
    EXPECT_EQ(agent->ReceivedSaver(), &saver);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        saver.types.clear();
        agent->InjectPdu(PhoneBlock(c.pdu), static_cast<std::uint32_t>(c.pdu.size()));
        EXPECT_EQ(saver.types, c.reaches ? std::vector<std::uint8_t>{MMS_M_RETRIEVE_CONF} : std::vector<std::uint8_t>{});
    }
    agent->InjectPdu(nullptr, 0);
    agent->SetReceivedSaver(nullptr);
    const Bytes small = RetrieveConfOf(300);
    agent->InjectPdu(PhoneBlock(small), static_cast<std::uint32_t>(small.size()));
    EXPECT_TRUE(saver.types.empty());
}

// The inject link takes only PDU messages of this device whose block is in
// flight (entered by the posting side): anything else is dropped and its
// block, which may be no block of the road at all, left alone.
TEST_F(MmsContentAgentTest, TheInjectLinkTakesOnlyBlocksInFlightFromThisDevice) {
    Saver saver;
    agent->SetReceivedSaver(&saver);
    MmsInjectLink link(nullptr, agent);
    const Bytes conf = RetrieveConfOf(300);
    const auto length = static_cast<std::uint32_t>(conf.size());
    const struct {
        const char* what;
        bool in_flight;
        std::uint8_t device;
        std::uint8_t id;
        std::uint32_t payload;  // octets of the message
        bool taken;
    } cases[] = {
        {"a block in flight", true, ZN_DEV_OWN, MMS_INJECT_MESSAGE, 2 + sizeof(void*) + 4, true},
        {"a longer message", true, ZN_DEV_OWN, MMS_INJECT_MESSAGE, 2 + sizeof(void*) + 5, true},
        {"a block not in flight", false, ZN_DEV_OWN, MMS_INJECT_MESSAGE, 2 + sizeof(void*) + 4, false},
        {"from another device", true, 0x10, MMS_INJECT_MESSAGE, 2 + sizeof(void*) + 4, false},
        {"another message", true, ZN_DEV_OWN, 2, 2 + sizeof(void*) + 4, false},
        {"one octet short", true, ZN_DEV_OWN, MMS_INJECT_MESSAGE, 2 + sizeof(void*) + 3, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        saver.types.clear();
        const std::size_t flying = engine_in_flight::count();
        std::uint8_t* block = PhoneBlock(conf);
        if (c.in_flight) ASSERT_TRUE(engine_in_flight::enter(block));
        std::uint8_t* kmf = CM_KMFMes_Alloc(c.payload);
        ASSERT_NE(kmf, nullptr);
        std::memset(kmf, 0, c.payload);
        kmf[KMF_MESSAGE_ID] = c.id;
        void* address = block;
        std::memcpy(kmf + 2, &address, std::min<std::size_t>(sizeof address, c.payload - 2));
        if (c.payload >= 2 + sizeof address + 4) std::memcpy(kmf + 2 + sizeof address, &length, sizeof length);
        zn_sdev_set(kmf - KMF_HEADER_SIZE, c.device);
        const std::uint32_t before = link.taken();
        link.receive(kmf);
        EXPECT_EQ(link.taken() - before, c.taken ? 1u : 0u);
        EXPECT_EQ(saver.types, c.taken ? std::vector<std::uint8_t>{MMS_M_RETRIEVE_CONF} : std::vector<std::uint8_t>{});
        if (!c.taken) {
            // Still the caller's: out of the table and freed here.
            if (c.in_flight) EXPECT_TRUE(engine_in_flight::take(block));
            os_block_dealloc(block);
        }
        EXPECT_EQ(engine_in_flight::count(), flying);
    }
}

}  // namespace
}  // namespace mms_content_agent_test
