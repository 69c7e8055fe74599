// The engine as a whole over the real storage, notification store and
// operations, with a client that records the requests: a pushed
// notification retrieved, saved into the inbox, answered as retrieved and
// kept as handled (the same push again neither stored nor fetched); the
// observer made from C callbacks and the answers through the C functions;
// messages that arrive without a server saved by the second job engine;
// the builders of a composed message's address fields.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "message_folder.h"
#include "message_reference.h"
#include "messaging_environment.h"
#include "mms_address.h"
#include "mms_bearer_scheduler.h"
#include "mms_engine.h"
#include "mms_header_fields.h"
#include "mms_job_engine.h"
#include "mms_message.h"
#include "mms_message_builder.h"
#include "mms_pdu_samples.h"
#include "mms_receive_service.h"
#include "mms_received_observer.h"
#include "notification_store.h"
#include "services_test_support.h"

namespace mms_engine_test_cases {
namespace {

using mms_engine_test::Request;
using services_test::Joined;
using services_test::Log;

// What the C callbacks hear, and the references they take.
struct Heard {
    Log log;
    std::vector<MessageReference*> references;
    MmsMessage* no_room_message = nullptr;
};
void StoredCallback(void* context, MessageReference* reference) {
    auto* heard = static_cast<Heard*>(context);
    heard->log.push_back("stored");
    heard->references.push_back(reference);
}
void NoRoomCallback(void* context, MmsMessage* message, std::uint32_t missing) {
    auto* heard = static_cast<Heard*>(context);
    heard->log.push_back(missing > 0 ? "no room" : "no room, nothing missing");
    heard->no_room_message = message;
}

class EngineTest : public services_test::ServicesCase {
protected:
    void SetUp() override {
        ServicesCase::SetUp();
        notifications_ = new NotificationStore;
        notifications_->attach(&settings_store_);
        auto* environment = new MessagingEnvironment(storage_, &client_, settings_, nullptr, notifications_);
        engine_ = new MmsEngine(environment);
        observer_ = mms_received_observer_new(&heard_, StoredCallback, NoRoomCallback);
        ASSERT_NE(observer_, nullptr);
        EXPECT_EQ(mms_engine_current(), engine_);
        mms_engine_set_received_observer(engine_, observer_);
        engine_->Activate();
    }
    void TearDown() override {
        delete engine_;
        EXPECT_EQ(mms_engine_current(), nullptr);
        mms_received_observer_delete(observer_);
        for (MessageReference* r : heard_.references) delete r;
        delete notifications_;
        ServicesCase::TearDown();
    }
    // The settling over, the send service finds nothing: the receive
    // service's turn.
    void Settle() { engine_->scheduler()->OnTimer(); }
    void Push(const char* transaction) {
        client_.listener->OnPushReceived(mms_engine_test::Notification(transaction, "http://127.0.0.1/m1"), 0);
    }

    Heard heard_;
    NotificationStore* notifications_ = nullptr;
    MmsReceivedObserver* observer_ = nullptr;
    MmsEngine* engine_ = nullptr;
};

TEST_F(EngineTest, APushedNotificationIsRetrievedSavedAnsweredAndKeptAsHandled) {
    EXPECT_EQ(client_.activations, 2);  // the case's factory, then the engine's
    EXPECT_EQ(client_.listener, engine_->factory()->Listener());
    EXPECT_EQ(engine_->factory()->Listener()->SettingsListener(), static_cast<MmsSettingsListener*>(engine_));
    client_.listener->OnConnectionState(1);
    EXPECT_TRUE(engine_->connection_active());
    client_.listener->OnConnectionState(0);
    EXPECT_FALSE(engine_->connection_active());
    Push("T1");
    EXPECT_EQ(notifications_->count(), 1u);
    engine_->receive_service()->push_handler().OnFirstNetworkState();
    Settle();
    ASSERT_EQ(client_.Count(Request::Retrieve), 1u);
    EXPECT_EQ(client_.requests[0].location, "http://127.0.0.1/m1");
    EXPECT_EQ(client_.requests[0].transaction, "T1");
    AnswerRetrieve(mms_engine_test::Decode(services_test::RetrieveConfPdu(3000)));
    EXPECT_EQ(Joined(heard_.log), "stored");
    EXPECT_EQ(CountIn(2), 1u);
    ASSERT_EQ(client_.Count(Request::Respond), 1u);
    EXPECT_EQ(client_.requests.back().code, MMS_RESPONSE_RETRIEVED);
    EXPECT_EQ(client_.requests.back().transaction, "T1");
    AnswerResponse();
    // Nothing left: the bearer is released and the scheduler rests.
    ASSERT_EQ(client_.Count(Request::Disconnect), 1u);
    AnswerDisconnect();
    EXPECT_EQ(engine_->scheduler()->state(), MmsBearerScheduler::kIdle);
    EXPECT_FALSE(engine_->receive_service()->HasWork());
    // The same push again is neither stored nor fetched.
    client_.requests.clear();
    Push("T1");
    EXPECT_FALSE(engine_->receive_service()->HasWork());
    EXPECT_TRUE(client_.requests.empty());
    EXPECT_EQ(CountIn(2), 1u);
}

TEST_F(EngineTest, ABearerRequestWhileTheUserIsAskedForRoomIsGrantedAtOnce) {
    Push("T2");
    engine_->receive_service()->push_handler().OnFirstNetworkState();
    Settle();
    ASSERT_EQ(client_.Count(Request::Retrieve), 1u);
    FillLeaving(3000);
    AnswerRetrieve(mms_engine_test::Decode(services_test::RetrieveConfPdu(6000)));
    ASSERT_EQ(client_.Count(Request::Disconnect), 1u);
    AnswerDisconnect();
    ASSERT_EQ(Joined(heard_.log), "no room");
    // The question stays open; the bearer is not needed meanwhile.
    Log heard;
    struct Requester final : MmsBearerRequester {
        explicit Requester(Log& l) : log(l) {}
        void OnBearer(std::uint8_t code) override { log.push_back("bearer " + std::to_string(code)); }
        Log& log;
    } requester(heard);
    engine_->AddRequester(&requester);
    EXPECT_EQ(Joined(heard), "bearer 0");
    EXPECT_EQ(engine_->scheduler()->state(), MmsBearerScheduler::kRunning);
    // Given up: the job ends; with the requester there the bearer is
    // released before the scheduler grants.
    mms_engine_give_up(engine_);
    ASSERT_EQ(client_.Count(Request::Disconnect), 2u);
    AnswerDisconnect();
    EXPECT_EQ(engine_->scheduler()->state(), MmsBearerScheduler::kGranting);
    EXPECT_EQ(Joined(heard), "bearer 0");
    engine_->RemoveRequester(&requester);
    EXPECT_EQ(Joined(heard), "bearer 0,bearer 2");
    EXPECT_EQ(CountIn(2), 0u);
    // A given-up notification is forgotten: once the bearer is back its
    // message is not fetched again (nor the user asked again).
    EXPECT_EQ(notifications_->count(), 0u);
    EXPECT_EQ(client_.Count(Request::Retrieve), 1u);
}

TEST_F(EngineTest, NoRoomIsAskedThroughTheCallbacksAndAnsweredThroughTheCFunctions) {
    FillLeaving(3000);
    engine_->SaveReceived(mms_engine_test::Decode(services_test::RetrieveConfPdu(6000)));
    ASSERT_NE(engine_->received_saver(), nullptr);
    ASSERT_EQ(client_.Count(Request::Disconnect), 1u);
    AnswerDisconnect();
    EXPECT_EQ(Joined(heard_.log), "no room");
    EXPECT_EQ(heard_.no_room_message, engine_->received_saver()->copy());
    mms_engine_retry_save(engine_);
    EXPECT_EQ(Joined(heard_.log), "no room,no room");
    ASSERT_EQ(fs_entry_delete(filler_), FS_OK);
    mms_engine_retry_save(engine_);
    EXPECT_EQ(Joined(heard_.log), "no room,no room,stored");
    EXPECT_EQ(CountIn(2), 1u);
    // A give-up with no question asked does nothing.
    mms_engine_give_up(engine_);
    mms_engine_retry_save(nullptr);
    EXPECT_EQ(engine_->received_saver()->state(), MmsJobEngine::kIdle);
}

TEST(ReceivedObserverC, NeedsBothCallbacks) {
    int context = 0;
    EXPECT_EQ(mms_received_observer_new(&context, nullptr, NoRoomCallback), nullptr);
    EXPECT_EQ(mms_received_observer_new(&context, StoredCallback, nullptr), nullptr);
    MmsReceivedObserver* observer = mms_received_observer_new(nullptr, StoredCallback, NoRoomCallback);
    EXPECT_NE(observer, nullptr);
    mms_received_observer_delete(observer);
    mms_received_observer_delete(nullptr);
}

TEST(MessageBuilder, AddressFieldsOfAComposedMessage) {
    MmsMessage* m = mms_message_new_request();
    ASSERT_NE(m, nullptr);
    EXPECT_TRUE(MmsMessageBuilder::AddRecipient(*m, "To", "+358401234567/TYPE=PLMN", "Anna"));
    EXPECT_TRUE(MmsMessageBuilder::AddRecipient(*m, "To", "b@example.com"));
    EXPECT_TRUE(MmsMessageBuilder::AddRecipient(*m, "Cc", "c@example.com"));
    EXPECT_FALSE(MmsMessageBuilder::AddRecipient(*m, "From", "x@example.com"));
    EXPECT_FALSE(MmsMessageBuilder::AddRecipient(*m, "To", nullptr));
    EXPECT_TRUE(MmsMessageBuilder::SetSender(*m, "+358401112223/TYPE=PLMN"));
    ASSERT_NE(m->To(), nullptr);
    ASSERT_EQ(m->To()->Count(), 2u);
    EXPECT_STREQ(m->To()->Entry(0)->GetAddress(), "+358401234567/TYPE=PLMN");
    EXPECT_STREQ(m->To()->Entry(0)->GetName(), "Anna");
    EXPECT_STREQ(m->To()->Entry(1)->GetAddress(), "b@example.com");
    ASSERT_NE(m->Cc(), nullptr);
    EXPECT_EQ(m->Cc()->Count(), 1u);
    EXPECT_EQ(m->Bcc(), nullptr);
    ASSERT_NE(m->From(), nullptr);
    EXPECT_STREQ(m->From()->Entry(0)->GetAddress(), "+358401112223/TYPE=PLMN");
    // Written and read back as the PDU carries them.
    EXPECT_TRUE(m->SetContentType(mms_samples::Type("text", "plain")));
    const mms_samples::Encoded e = mms_samples::Encode(*m, true);
    ASSERT_EQ(e.result, MMS_OK);
    const mms_samples::Decoded d = mms_samples::Decode(e.octets);
    ASSERT_NE(d.message, nullptr);
    ASSERT_NE(d.message->To(), nullptr);
    EXPECT_EQ(d.message->To()->Count(), 2u);
    ASSERT_NE(d.message->From(), nullptr);
    EXPECT_STREQ(d.message->From()->Entry(0)->GetAddress(), "+358401112223/TYPE=PLMN");
    delete d.message;
    delete m;
    EXPECT_EQ(MmsMessageBuilder::NewAddress(nullptr), nullptr);
}

}  // namespace
}  // namespace mms_engine_test_cases
