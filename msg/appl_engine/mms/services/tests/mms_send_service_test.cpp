// The send service inside the engine over the real storage, scheduler and
// operations, with a client that records the requests: a message sent with
// the PC's outbox folder configured is written there as one ".mms" file and
// moved to "SENT" or deleted, as the settings say, without a request to
// the client; without the folder it goes to the client and is moved or
// marked failed by the answer; SendStored moves a stored message into the
// outbox; a save into a full outbox is answered with no room.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "SimConfig.h"
#include "SimMms.h"
#include "message_folder.h"
#include "message_folder_store.h"
#include "message_reference.h"
#include "messaging_environment.h"
#include "mms_bearer_scheduler.h"
#include "mms_client_listener.h"
#include "mms_operations.h"
#include "mms_engine.h"
#include "mms_message.h"
#include "mms_pdu_samples.h"
#include "mms_send_service.h"
#include "services_test_support.h"

namespace mms_send_service_test {
namespace {

namespace stdfs = std::filesystem;
using mms_engine_test::Request;
using services_test::Joined;
using services_test::Log;

class RecordingSendListener final : public MmsSendRequestListener {
public:
    explicit RecordingSendListener(Log& log) : log_(log) {}
    ~RecordingSendListener() override { Clear(); }
    void Clear() {
        for (MessageReference* r : references) delete r;
        for (MmsMessage* m : messages) delete m;
        references.clear();
        messages.clear();
    }
    void OnQueued(MessageReference* reference, MmsMessage* message) override {
        log_.push_back(std::string("queued") + (message ? " with message" : ""));
        if (reference) references.push_back(reference);
        if (message) messages.push_back(message);
    }
    void OnGone() override { log_.push_back("gone"); }
    void OnNoRoom(MmsMessage* message, std::uint8_t code, std::uint32_t) override {
        log_.push_back("no room " + std::to_string(code));
        if (message) messages.push_back(message);
    }
    void OnRefused(std::uint8_t code) override { log_.push_back("refused " + std::to_string(code)); }

    std::vector<MessageReference*> references;
    std::vector<MmsMessage*> messages;

private:
    Log& log_;
};

class SendServiceTest : public services_test::ServicesCase {
protected:
    void SetUp() override {
        ServicesCase::SetUp();
        SimMmsResetForTest();
        SimConfigSetProperty("outbox", "");
        outbox_dir_ = folder_->path + "/pc-outbox";
        auto* environment = new MessagingEnvironment(storage_, &client_, settings_, nullptr, nullptr);
        engine_ = new MmsEngine(environment);
        engine_->Activate();
        ASSERT_EQ(client_.listener, engine_->factory()->Listener());
        ASSERT_EQ(engine_->scheduler()->state(), MmsBearerScheduler::kSettling);
    }
    void TearDown() override {
        listener_.Clear();
        delete engine_;
        SimConfigSetProperty("outbox", "");
        SimMmsResetForTest();
        ServicesCase::TearDown();
    }
    void UseOutboxFolder() {
        SimMmsResetForTest();
        SimConfigSetProperty("outbox", outbox_dir_.c_str());
    }
    // The send request made at test time, and its encoding.
    static MmsMessage* Message() { return mms_samples::SendRequest(mms_samples::MakeJpeg(16, 16)); }
    static mms_samples::Bytes Encoding(MmsMessage& message) { return mms_samples::Encode(message, true).octets; }
    std::vector<stdfs::path> OutboxFiles() const {
        std::vector<stdfs::path> files;
        std::error_code ec;
        for (const auto& entry : stdfs::directory_iterator(outbox_dir_, ec)) files.push_back(entry.path());
        return files;
    }
    static mms_samples::Bytes Contents(const stdfs::path& path) {
        std::ifstream in(path, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }
    std::uint32_t CountOfType(std::uint32_t folder_id, std::uint32_t type) {
        Folder folder(folder_id, Manager());
        front_test::Heard heard;
        EXPECT_EQ(folder.count_messages_of_type(&heard, type, STORE_FILTER_OF_TYPE), 0);
        return heard.count;
    }
    // The settling time over: the scheduler runs the services with work.
    void Settle() { engine_->scheduler()->OnTimer(); }

    Log log_;
    RecordingSendListener listener_{log_};
    std::string outbox_dir_;
    MmsEngine* engine_ = nullptr;
};

TEST_F(SendServiceTest, WithThePcOutboxTheMessageIsWrittenThereAndKeptOrDeletedAsTheSettingsSay) {
    const struct {
        std::uint8_t keep;
        std::uint32_t in_sent;
    } cases[] = {{1, 1}, {0, 0}};
    std::uint32_t sent_before = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.keep));
        SetItem(4, c.keep);
        UseOutboxFolder();
        std::error_code ec;
        stdfs::remove_all(outbox_dir_, ec);
        log_.clear();
        listener_.Clear();
        MmsMessage* message = Message();
        const mms_samples::Bytes encoding = Encoding(*message);
        // Saved while the scheduler settles (the first time) or sent at once.
        const bool settling = engine_->scheduler()->state() == MmsBearerScheduler::kSettling;
        engine_->SendNew(message, &listener_);
        EXPECT_EQ(Joined(log_), "queued with message");
        if (settling) {
            EXPECT_EQ(CountOfType(3, MMS_OUTBOX_WAITING), 1u);
            EXPECT_TRUE(OutboxFiles().empty());
            Settle();
        }
        // Written, then completed; the outbox found empty, the bearer let go.
        const std::vector<stdfs::path> files = OutboxFiles();
        ASSERT_EQ(files.size(), 1u);
        EXPECT_EQ(files[0].extension(), ".mms");
        EXPECT_EQ(Contents(files[0]), encoding);
        EXPECT_EQ(CountIn(3), 0u);
        EXPECT_EQ(CountIn(4), sent_before + c.in_sent);
        EXPECT_EQ(CountOfType(4, MMS_OUTBOX_SENT), sent_before + c.in_sent);
        sent_before += c.in_sent;
        EXPECT_EQ(client_.Count(Request::Send), 0u);
        ASSERT_EQ(client_.Count(Request::Disconnect), 1u);
        AnswerDisconnect();
        client_.requests.clear();
        EXPECT_EQ(engine_->scheduler()->state(), MmsBearerScheduler::kIdle);
        EXPECT_EQ(engine_->send_service()->sender().failure(), 0);
    }
    EXPECT_EQ(CountIn(2) + CountIn(5), 0u);
}

TEST_F(SendServiceTest, WithoutThePcOutboxTheClientSendsAndTheAnswerDecides) {
    SetItem(4, 1);
    Settle();
    ASSERT_EQ(client_.Count(Request::Disconnect), 1u);  // nothing to send yet
    AnswerDisconnect();
    client_.requests.clear();

    engine_->SendNew(Message(), &listener_);
    ASSERT_EQ(client_.Count(Request::Send), 1u);
    AnswerSend(MMS_TRANS_OK);
    EXPECT_EQ(engine_->sent(), 1u);
    EXPECT_EQ(CountOfType(4, MMS_OUTBOX_SENT), 1u);
    ASSERT_EQ(client_.Count(Request::Disconnect), 1u);
    AnswerDisconnect();
    client_.requests.clear();

    // Refused by the server: marked failed in the outbox, not tried again.
    engine_->SendNew(Message(), &listener_);
    ASSERT_EQ(client_.Count(Request::Send), 1u);
    AnswerSend(MMS_TRANS_FAILED);
    EXPECT_EQ(engine_->send_failed(), 1u);
    EXPECT_EQ(CountOfType(3, MMS_OUTBOX_FAILED), 1u);
    EXPECT_EQ(client_.Count(Request::Send), 1u);
    ASSERT_EQ(client_.Count(Request::Disconnect), 1u);
    AnswerDisconnect();
    EXPECT_EQ(engine_->scheduler()->state(), MmsBearerScheduler::kIdle);
    EXPECT_TRUE(OutboxFiles().empty());
}

TEST_F(SendServiceTest, ASendToBeTriedAgainReadsTheMessageAgainAfterTheRetryTime) {
    Settle();
    AnswerDisconnect();
    client_.requests.clear();
    engine_->SendNew(Message(), &listener_);
    ASSERT_EQ(client_.Count(Request::Send), 1u);
    const OocWord cookie = LastCookie(Request::Send);
    // The bearer failed: the operation releases it, then waits.
    AnswerSend(MMS_TRANS_BEARER_FAILED);
    ASSERT_EQ(client_.Count(Request::Disconnect), 1u);
    AnswerDisconnect();
    MmsOperation* operation = engine_->factory()->Listener()->FindOperation(cookie);
    ASSERT_NE(operation, nullptr);
    EXPECT_EQ(operation->state(), MmsOperation::kRetryTimer);
    operation->OnTimer();
    // Read again and handed to the client with the same operation.
    ASSERT_EQ(client_.Count(Request::Send), 2u);
    EXPECT_EQ(LastCookie(Request::Send), cookie);
    AnswerSend(MMS_TRANS_OK);
    EXPECT_EQ(engine_->sent(), 1u);
    EXPECT_EQ(CountIn(3), 0u);
}

TEST_F(SendServiceTest, AStoredMessageIsMovedIntoTheOutboxAndSent) {
    UseOutboxFolder();
    MessageReference* draft = StoreInto(5);
    ASSERT_NE(draft, nullptr);
    engine_->SendStored(new MessageReference(*draft), &listener_);
    EXPECT_EQ(Joined(log_), "queued");
    ASSERT_EQ(listener_.references.size(), 1u);
    EXPECT_EQ(listener_.references[0]->type(), MMS_OUTBOX_WAITING);
    EXPECT_EQ(CountIn(5), 0u);
    EXPECT_EQ(CountOfType(3, MMS_OUTBOX_WAITING), 1u);
    Settle();
    EXPECT_EQ(OutboxFiles().size(), 1u);
    // Sent and not kept: gone from every folder.
    EXPECT_EQ(CountIn(3) + CountIn(4) + CountIn(5), 0u);
    // The same reference again: the message is gone.
    engine_->SendStored(new MessageReference(*draft), &listener_);
    EXPECT_EQ(Joined(log_), "queued,gone");
}

TEST_F(SendServiceTest, ASaveIntoAFullOutboxIsAnsweredWithNoRoom) {
    FillLeaving(200);
    engine_->SendNew(Message(), &listener_);
    EXPECT_EQ(Joined(log_), "no room 5");
    EXPECT_EQ(listener_.messages.size(), 1u);
    EXPECT_EQ(engine_->send_service()->finder().requests(), 0u);
    EXPECT_EQ(CountIn(3), 0u);
}

TEST_F(SendServiceTest, ABearerRequestWhileAMessageIsSentCancelsItsSend) {
    Settle();
    AnswerDisconnect();
    client_.requests.clear();
    engine_->SendNew(Message(), &listener_);
    ASSERT_EQ(client_.Count(Request::Send), 1u);
    Log heard;
    struct Requester final : MmsBearerRequester {
        explicit Requester(Log& l) : log(l) {}
        void OnBearer(std::uint8_t code) override { log.push_back("bearer " + std::to_string(code)); }
        Log& log;
    } requester(heard);
    engine_->AddRequester(&requester);
    // The send operation is cancelled: the bearer released for it.
    ASSERT_EQ(client_.Count(Request::Disconnect), 1u);
    AnswerDisconnect();
    // Aborted: the job ends, the scheduler releases and grants.
    ASSERT_EQ(client_.Count(Request::Disconnect), 2u);
    AnswerDisconnect();
    EXPECT_EQ(Joined(heard), "bearer 0");
    EXPECT_EQ(CountOfType(3, MMS_OUTBOX_WAITING), 1u);
    // The requester gone: the message is sent again.
    engine_->RemoveRequester(&requester);
    EXPECT_EQ(client_.Count(Request::Send), 2u);
}

}  // namespace
}  // namespace mms_send_service_test
