// The job engine over the real storage and operations, with a client that
// records the requests: a drop decided without a request; a retrieval
// saved and then answered as retrieved; the copy limit at 46080 octets;
// two refusals for room (the first closing the connection), a retry that
// saves a message decoded afresh, a give-up; a second job while one runs;
// the engine without an observer; messages that arrive without a server,
// one after another.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "fs.h"
#include "message_folder.h"
#include "message_reference.h"
#include "messaging_environment.h"
#include "mms_client_listener.h"
#include "mms_job_engine.h"
#include "mms_message.h"
#include "mms_operations.h"
#include "mms_pdu_samples.h"
#include "mms_push_handler.h"
#include "services_test_support.h"

namespace mms_job_engine_test {
namespace {

using mms_engine_test::Request;
using services_test::FakeJob;
using services_test::Joined;
using services_test::Log;
using services_test::RecordingObserver;
using services_test::RecordingRunner;

// The jobs, the runner and the observer write into one log, so a text such as "finish 0,job
// deleted,job done 0" checks the order between them: the job is told its result, then deleted, and
// the runner hears last.
class JobEngineTest : public services_test::ServicesCase {
protected:
    void SetUp() override {
        ServicesCase::SetUp();
        // Folder 2 is the inbox, the same folder the CountIn(2) checks look into.
        inbox_ = new Folder(2, Manager());
        filter_ = new MmsNotificationFilter(settings_, nullptr, nullptr);
        engine_ = new MmsJobEngine;
        engine_->Init(&runner_, factory_, inbox_, filter_);
    }
    void TearDown() override {
        // The engine goes first, as it was given the filter, the inbox and the runner. The
        // observer lets go of the references it took before the storage is torn down.
        delete engine_;
        observer_.Clear();
        delete filter_;
        delete inbox_;
        ServicesCase::TearDown();
    }
    // A retrieve job started: the engine waits on the client's answer.
    void StartRetrieve(std::uint8_t acknowledge = 0) {
        // The engine takes the job and deletes it, also when it does not start it.
        engine_->StartJob(new FakeJob(log_, MMS_PHASE_NEW, acknowledge));
        // The count covers all requests recorded so far, so a test that starts a second retrieval
        // must clear client_.requests first.
        ASSERT_EQ(client_.Count(Request::Retrieve), 1u);
        ASSERT_EQ(engine_->action(), 2u);
    }
    static MmsMessage* Retrieved(std::uint32_t size) {
        return mms_engine_test::Decode(services_test::RetrieveConfPdu(size));
    }

    Log log_;
    RecordingRunner runner_{log_};
    RecordingObserver observer_{log_};
    Folder* inbox_ = nullptr;
    MmsNotificationFilter* filter_ = nullptr;
    MmsJobEngine* engine_ = nullptr;
};

TEST_F(JobEngineTest, ANotificationDecidedNothingToDoEndsWithoutARequest) {
    SetItem(1, 0);  // reception off: every notification is dropped
    engine_->StartJob(new FakeJob(log_, MMS_PHASE_NEW));
    // The job hears 0 before it is deleted. Nothing was retrieved, so no phase is stored.
    EXPECT_EQ(Joined(log_), "finish 0,job deleted,job done 0");
    EXPECT_TRUE(client_.requests.empty());
    EXPECT_EQ(engine_->state(), MmsJobEngine::kIdle);
    EXPECT_EQ(engine_->action(), 1u);
    EXPECT_EQ(engine_->job(), nullptr);
}

TEST_F(JobEngineTest, ARetrievedMessageIsSavedThenAnsweredAsRetrieved) {
    engine_->SetObserver(&observer_);
    // The 1 asks for an acknowledgement. It comes back in the request to the server and makes the
    // engine hand the job the transaction id; jobs started with 0 log no "transaction" entry.
    StartRetrieve(1);
    EXPECT_EQ(client_.requests[0].location, "http://127.0.0.1/m1");
    AnswerRetrieve(Retrieved(2000));
    // Saved, the observer told, then the acceptance stored and sent, with
    // the retrieved message's transaction id for the acknowledgement.
    EXPECT_EQ(CountIn(2), 1u);
    // The observer keeps the reference from here on; the fixture's observer_.Clear() disposes of
    // it.
    ASSERT_EQ(observer_.references.size(), 1u);
    EXPECT_EQ(observer_.references[0]->type(), MESSAGE_TYPE_INBOX);
    ASSERT_EQ(client_.Count(Request::Respond), 1u);
    EXPECT_EQ(client_.requests.back().code, MMS_RESPONSE_RETRIEVED);
    EXPECT_EQ(client_.requests.back().acknowledge, 1);
    EXPECT_EQ(engine_->state(), MmsJobEngine::kAccepting);
    AnswerResponse();
    // Phase 3 is stored before the server's answer comes, and "finish 1" only after it. The job
    // therefore lives until the answer, although the message is in the inbox already.
    EXPECT_EQ(Joined(log_), "transaction R5511,stored,store phase 3,finish 1,job deleted,job done 0");
    EXPECT_EQ(engine_->state(), MmsJobEngine::kIdle);
    EXPECT_EQ(engine_->copy(), nullptr);
}

TEST_F(JobEngineTest, ARetrievedMessageIsKeptUpTo46080Octets) {
    const struct {
        std::uint32_t size;
        std::uint32_t saved;
        const char* log;
    } cases[] = {
        {46080, 1, "stored,store phase 3"},
        {46081, 0, "job deleted,job done 0"},
    };
    engine_->SetObserver(&observer_);
    std::uint32_t in_inbox = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.size);
        // The first row's closing entries are logged by AnswerResponse after its comparison, so
        // they must be wiped before the next row.
        log_.clear();
        client_.requests.clear();
        StartRetrieve();
        AnswerRetrieve(Retrieved(c.size));
        // The inbox is not emptied between rows, so the expected count is a running total: 1 after
        // 46080 octets and still 1 after 46081.
        in_inbox += c.saved;
        EXPECT_EQ(CountIn(2), in_inbox);
        EXPECT_EQ(Joined(log_), c.log);
        // One octet over the limit, the message is dropped with no answer to the server, and the
        // job is deleted without a "finish".
        EXPECT_EQ(client_.Count(Request::Respond), c.saved);
        if (c.saved) {
            EXPECT_EQ(observer_.references.back()->size() >= c.size, true);
            AnswerResponse();
        }
        EXPECT_EQ(engine_->state(), MmsJobEngine::kIdle);
    }
}

TEST_F(JobEngineTest, TwoRefusalsForRoomCloseTheConnectionOnceThenARetrySavesAFreshMessage) {
    engine_->SetObserver(&observer_);
    StartRetrieve();
    // About 3000 octets are left free, so the message of 6000 cannot be saved. The store is filled
    // after the request has gone out, and the lack of room shows only at the save.
    FillLeaving(3000);
    AnswerRetrieve(Retrieved(6000));
    // The first refusal: the connection is closed before the observer is
    // asked.
    EXPECT_EQ(engine_->state(), MmsJobEngine::kRoom);
    // Action 6 waits for the connection to close; 7, after the answer, waits for the observer's
    // decision.
    EXPECT_EQ(engine_->action(), 6u);
    ASSERT_EQ(client_.Count(Request::Disconnect), 1u);
    EXPECT_EQ(Joined(log_), "");
    AnswerDisconnect();
    EXPECT_EQ(Joined(log_), "no room");
    EXPECT_EQ(engine_->action(), 7u);
    EXPECT_EQ(observer_.last_message, engine_->copy());
    EXPECT_GT(observer_.last_missing, 0u);
    ASSERT_NE(observer_.last_message, nullptr);
    // Kept to show that a further refusal leaves the same copy in place.
    const MmsMessage* first_copy = observer_.last_message;
    EXPECT_EQ(std::string(observer_.last_message->TransactionId()), "R5511");

    // The second refusal asks the observer at once.
    engine_->RetrySave();
    EXPECT_EQ(Joined(log_), "no room,no room");
    // The connection was closed at the first refusal, so the count stays at 1.
    EXPECT_EQ(client_.Count(Request::Disconnect), 1u);
    EXPECT_EQ(engine_->save_attempts(), 2u);
    EXPECT_EQ(engine_->copy(), first_copy);

    // Room made: the retry saves a message decoded from the copy buffer.
    ASSERT_EQ(fs_entry_delete(filler_), FS_OK);
    engine_->RetrySave();
    EXPECT_EQ(CountIn(2), 1u);
    EXPECT_EQ(Joined(log_), "no room,no room,stored,store phase 3");
    // The copy is kept just as long as another save may need it; after "stored" it is gone, before
    // the server has answered.
    EXPECT_EQ(engine_->copy(), nullptr);
    AnswerResponse();
    EXPECT_EQ(engine_->state(), MmsJobEngine::kIdle);
    EXPECT_EQ(CountIn(2), 1u);
}

TEST_F(JobEngineTest, GivingUpForgetsTheJobAndAnswersNobody) {
    engine_->SetObserver(&observer_);
    StartRetrieve();
    FillLeaving(3000);
    AnswerRetrieve(Retrieved(6000));
    AnswerDisconnect();
    // An answer outside the question is ignored.
    engine_->GiveUp();
    EXPECT_EQ(engine_->state(), MmsJobEngine::kIdle);
    // "finish 0" tells the job that it ended without a saved message, while the runner hears the
    // ordinary 0: lack of room does not count as a failure that stops it.
    EXPECT_EQ(Joined(log_), "no room,finish 0,job deleted,job done 0");
    EXPECT_EQ(client_.Count(Request::Respond), 0u);
    // The question is closed now. Both calls find the engine idle and must change nothing, as
    // there is no job or copy left to work on.
    engine_->GiveUp();
    engine_->RetrySave();
    EXPECT_EQ(engine_->state(), MmsJobEngine::kIdle);
    EXPECT_EQ(CountIn(2), 0u);
}

TEST_F(JobEngineTest, ASaveRefusedForAnotherReasonEndsTheJobRefused) {
    // Without an inbox the save cannot be made: refused, not for room.
    engine_->Init(&runner_, factory_, nullptr, filter_);
    engine_->SetObserver(&observer_);
    StartRetrieve();
    AnswerRetrieve(Retrieved(2000));
    // The runner hears 1, where the other endings in these tests give 0. The observer is not
    // asked, since room would not help.
    EXPECT_EQ(Joined(log_), "finish 1,job deleted,job done 1");
    EXPECT_EQ(engine_->save_refused(), 1);
    EXPECT_EQ(engine_->state(), MmsJobEngine::kIdle);
    EXPECT_EQ(engine_->copy(), nullptr);
    EXPECT_EQ(client_.Count(Request::Respond), 0u);
}

TEST_F(JobEngineTest, ASecondJobWhileOneRunsIsDeletedAndTheFirstGoesOn) {
    StartRetrieve();
    // Kept to compare with afterwards: the first job must still be the one that runs.
    IMmsNotification* running = engine_->job();
    // This phase would send an answer to the server at once if the job were started, so the single
    // request below shows that it was not.
    engine_->StartJob(new FakeJob(log_, MMS_PHASE_ACCEPTANCE_PENDING));
    EXPECT_EQ(Joined(log_), "job deleted");
    EXPECT_EQ(engine_->job(), running);
    EXPECT_EQ(engine_->state(), MmsJobEngine::kRetrieving);
    EXPECT_EQ(engine_->action(), 2u);
    EXPECT_EQ(engine_->jobs_started(), 1u);
    EXPECT_EQ(client_.requests.size(), 1u);
}

TEST_F(JobEngineTest, AcceptAndRejectJobsAnswerTheServerAndFinish) {
    const struct {
        // An acceptance stores phase 3 and finishes with 1, a rejection stores phase 2 and
        // finishes with 0 and passes its status, 0x83, to the server. The second row has the
        // server's answer fail and expects the same log as the first: the acceptance is not tried
        // again.
        std::uint8_t phase;
        std::uint8_t status;
        std::uint8_t answer;
        std::uint8_t code;
        const char* log;
    } cases[] = {
        {MMS_PHASE_ACCEPTANCE_PENDING, 0, MMS_TRANS_OK, MMS_RESPONSE_RETRIEVED,
         "store phase 3,finish 1,job deleted,job done 0"},
        {MMS_PHASE_ACCEPTANCE_PENDING, 0, MMS_TRANS_FAILED, MMS_RESPONSE_RETRIEVED,
         "store phase 3,finish 1,job deleted,job done 0"},
        {MMS_PHASE_REJECTION_PENDING, 0x83, MMS_TRANS_OK, MMS_RESPONSE_REJECTED,
         "store phase 2,finish 0,job deleted,job done 0"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.phase));
        log_.clear();
        client_.requests.clear();
        engine_->StartJob(new FakeJob(log_, c.phase, 0, c.status));
        ASSERT_EQ(client_.Count(Request::Respond), 1u);
        EXPECT_EQ(client_.requests[0].code, c.code);
        EXPECT_EQ(client_.requests[0].status, c.status);
        AnswerResponse(c.answer);
        EXPECT_EQ(Joined(log_), c.log);
        EXPECT_EQ(engine_->state(), MmsJobEngine::kIdle);
    }
}

TEST_F(JobEngineTest, ARetrievalRefusedByTheServerContinuesAsARejection) {
    StartRetrieve();
    // 18 with the extra status of an unrecognised message: reject now.
    AnswerRetrieve(nullptr, MMS_TRANS_FAILED, MMS_STATUS_UNRECOGNISED);
    // The same job goes on: no "job deleted" comes between the refused retrieval and the
    // rejection. The status from the client's answer, 132, is given to the job and sent back to
    // the server.
    EXPECT_EQ(engine_->state(), MmsJobEngine::kRejecting);
    ASSERT_EQ(client_.Count(Request::Respond), 1u);
    EXPECT_EQ(client_.requests.back().code, MMS_RESPONSE_REJECTED);
    EXPECT_EQ(client_.requests.back().status, MMS_STATUS_UNRECOGNISED);
    AnswerResponse();
    EXPECT_EQ(Joined(log_), "status 132,store phase 2,finish 0,job deleted,job done 0");
}

TEST_F(JobEngineTest, ARetrievalToBeTriedAgainIsDecidedAgainAfterTheRetryTime) {
    StartRetrieve();
    // The cookie finds the operation again after the disconnect, when it is waiting for its retry
    // time.
    const OocWord cookie = LastCookie(Request::Retrieve);
    AnswerRetrieve(nullptr, MMS_TRANS_BEARER_FAILED);
    ASSERT_EQ(client_.Count(Request::Disconnect), 1u);
    AnswerDisconnect();
    MmsOperation* operation = factory_->Listener()->FindOperation(cookie);
    ASSERT_NE(operation, nullptr);
    // Reception switched off meanwhile: the new decision drops the job.
    SetItem(1, 0);
    // The timer's call is made by hand. The operation does not repeat its request by itself; the
    // engine decides about the notification again, with the settings as they are now.
    operation->OnTimer();
    EXPECT_EQ(Joined(log_), "finish 0,job deleted,job done 0");
    EXPECT_EQ(client_.Count(Request::Retrieve), 1u);
    // The dropped job must not leave its operation registered with the listener.
    EXPECT_EQ(factory_->Listener()->OperationCount(), 0u);
}

TEST_F(JobEngineTest, ACancelledRetrievalEndsWhenTheBearerIsReleased) {
    StartRetrieve();
    // Cancel does not end the job itself; that waits for the answer to the disconnect.
    engine_->Cancel();
    ASSERT_EQ(client_.Count(Request::Disconnect), 1u);
    AnswerDisconnect();
    EXPECT_EQ(engine_->state(), MmsJobEngine::kIdle);
    // No "finish" and no stored phase: the job is deleted without being told a result, unlike
    // after a give-up.
    EXPECT_EQ(Joined(log_), "job deleted,job done 0");
}

// ---- Messages that arrive without a server ----

class ReceivedTest : public services_test::ServicesCase {
protected:
    void SetUp() override {
        ServicesCase::SetUp();
        environment_ = new MessagingEnvironment(storage_, &client_, settings_, nullptr, nullptr);
        engine_ = new MmsJobEngine;
        engine_->SetEnvironment(environment_);
        // Here there is no runner, factory, inbox or filter. The inbox and the observer come from
        // the environment, which is why it is set first.
        engine_->Init(nullptr, nullptr, nullptr, nullptr);
    }
    void TearDown() override {
        delete engine_;
        observer_.Clear();
        delete environment_;
        ServicesCase::TearDown();
    }
    static MmsMessage* Message(std::uint32_t size) {
        return mms_engine_test::Decode(services_test::RetrieveConfPdu(size));
    }

    Log log_;
    RecordingObserver observer_{log_};
    MessagingEnvironment* environment_ = nullptr;
    MmsJobEngine* engine_ = nullptr;
};

TEST_F(ReceivedTest, AMessageIsSavedIntoTheInboxAndTheObserverTakesItsReference) {
    environment_->SetReceivedObserver(&observer_);
    // The counts are not kept for one engine, so the test compares with their values from before.
    const MmsReceivedSaves before = mms_received_saves();
    engine_->SaveReceived(Message(46080));
    EXPECT_EQ(Joined(log_), "stored");
    EXPECT_EQ(CountIn(2), 1u);
    // One octet over the limit: the observer hears nothing, and the message shows only in the
    // count of failed saves.
    engine_->SaveReceived(Message(46081));
    EXPECT_EQ(Joined(log_), "stored");
    EXPECT_EQ(CountIn(2), 1u);
    EXPECT_EQ(engine_->state(), MmsJobEngine::kIdle);
    EXPECT_TRUE(client_.requests.empty());
    EXPECT_EQ(mms_received_saves().stored, before.stored + 1);
    EXPECT_EQ(mms_received_saves().failed, before.failed + 1);
}

TEST_F(ReceivedTest, WithoutAnObserverTheReferenceIsDeletedAndNoRoomIsAGiveUp) {
    engine_->SaveReceived(Message(2000));
    EXPECT_EQ(CountIn(2), 1u);
    EXPECT_EQ(engine_->state(), MmsJobEngine::kIdle);
    // No room: the connection is closed, then the message given up.
    FillLeaving(3000);
    // 6000 octets do not fit into the 3000 left. The connection is closed even though there is no
    // observer to ask; the give-up follows once the disconnect is answered.
    engine_->SaveReceived(Message(6000));
    EXPECT_EQ(engine_->action(), 6u);
    ASSERT_EQ(client_.Count(Request::Disconnect), 1u);
    AnswerDisconnect();
    EXPECT_EQ(engine_->state(), MmsJobEngine::kIdle);
    EXPECT_EQ(engine_->copy(), nullptr);
    EXPECT_EQ(CountIn(2), 1u);
}

TEST_F(ReceivedTest, MessagesThatArriveWhileOneWaitsAreSavedAfterIt) {
    environment_->SetReceivedObserver(&observer_);
    FillLeaving(3000);
    engine_->SaveReceived(Message(6000));
    AnswerDisconnect();
    ASSERT_EQ(Joined(log_), "no room");
    // Both messages would fit into the 3000 octets left, yet they wait: while the question about
    // the first is open, nothing else is saved.
    engine_->SaveReceived(Message(1000));
    engine_->SaveReceived(Message(1200));
    EXPECT_EQ(engine_->waiting_messages(), 2u);
    ASSERT_EQ(fs_entry_delete(filler_), FS_OK);
    // One retry is enough for all three. When the first is stored, the engine takes the waiting
    // messages in turn within the same call.
    engine_->RetrySave();
    EXPECT_EQ(Joined(log_), "no room,stored,stored,stored");
    EXPECT_EQ(CountIn(2), 3u);
    EXPECT_EQ(engine_->waiting_messages(), 0u);
}

}  // namespace
}  // namespace mms_job_engine_test
