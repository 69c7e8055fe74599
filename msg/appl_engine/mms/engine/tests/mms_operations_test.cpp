// The operations of the MMS engine over a client that records requests:
// the requests each operation makes, the outcome of each client status,
// the retry series with their delays and limits, the wait for the bearer,
// cancelling in each state, the client listener's routing by cookie and
// the factory; and the timer that runs long times in steps.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine_heap.h"
#include "engine_test_support.h"
#include "mms_client_listener.h"
#include "mms_engine_test_support.h"
#include "mms_message.h"
#include "mms_operations.h"
#include "mms_timer.h"

namespace mms_operations_test {
namespace {

using mms_engine_test::RecordingClient;
using mms_engine_test::RecordingOwner;
using mms_engine_test::Request;
using Strings = std::vector<std::string>;

// In milliseconds, the unit in which the operations and the timer give their delays.
constexpr std::uint32_t kMinute = 60000;

struct Settings : MmsSettingsListener {
    void OnNoServerAddress() override { ++told; }
    int told = 0;
};

struct Connection : MmsConnectionListener {
    void OnConnectionActive() override { heard.push_back("active"); }
    void OnConnectionInactive() override { heard.push_back("inactive"); }
    Strings heard;
};

// The client, owner and listeners are plain members, so they outlive the factory and the operation
// that TearDown deletes. Time and the client's answers are both driven by hand: no timer has to
// run out and no request is answered until a test does so.
class OperationsTest : public engine_test::EngineHeapCase {
protected:
    void SetUp() override {
        EngineHeapCase::SetUp();
        // The factory supplies the listener, which the fixture uses but does not delete.
        factory = new MmsOperationFactory;
        factory->Attach(&client);
        listener = factory->Listener();
        listener->SetSettingsListener(&settings);
        listener->SetConnectionListener(&connection);
    }
    void TearDown() override {
        // The operation goes before the factory, and both go before the base class tears down. A
        // test that deletes either one itself must set the pointer to null, or it would be deleted
        // twice here.
        delete send;
        delete factory;
        EngineHeapCase::TearDown();
    }

    // A send operation of the owner, started.
    MmsSendOperation* Started() {
        // The former pointer is overwritten without a delete, so a test that starts several
        // operations deletes the previous one first.
        send = static_cast<MmsSendOperation*>(factory->CreateSend(&owner));
        EXPECT_NE(send, nullptr);
        send->Start(new MmsMessage);
        return send;
    }
    // The client's send result for the operation.
    void Result(MmsOperation* operation, std::uint8_t status) {
        // The result travels through the listener and finds its operation by cookie, as a real
        // answer would; the texts and the message it could carry are left null.
        listener->OnSendResult(operation->Cookie(), status, nullptr, nullptr, nullptr);
    }
    // The disconnect asked for last, answered by the client.
    void Disconnected() {
        // The release has to be the latest request. A failed assertion leaves just this helper,
        // and the calling test goes on.
        ASSERT_FALSE(client.requests.empty());
        ASSERT_EQ(client.requests.back().kind, Request::Disconnect);
        listener->OnDisconnected(client.requests.back().token);
    }
    // A failure with the status, the bearer released and the retry timer
    // run: the delay the timer was started with.
    std::uint32_t RetryAfter(std::uint8_t status) {
        // Expects a running operation and leaves it running again, so calls can be chained to
        // build up a retry series.
        Result(send, status);
        EXPECT_EQ(send->state(), MmsOperation::kReleasingForRetry);
        Disconnected();
        EXPECT_EQ(send->state(), MmsOperation::kRetryTimer);
        EXPECT_NE(send->timer(), nullptr);
        // A long delay is split into steps, so the whole time is the current step plus what
        // remains. For 10 minutes that is 327675 + 272325 = 600000 ms.
        const std::uint32_t delay = send->timer() ? send->timer()->StepMs() + send->timer()->RemainingAfterStep() : 0;
        // Called directly in place of waiting. The operation only becomes ready; it does not
        // repeat the request by itself.
        send->OnTimer();
        EXPECT_EQ(send->state(), MmsOperation::kReady);
        EXPECT_EQ(send->timer(), nullptr);
        // Each attempt needs a new message, because the client deleted the one it was given
        // before.
        send->Start(new MmsMessage);  // the owner's retry
        return delay;
    }

    RecordingClient client;
    RecordingOwner owner;
    Settings settings;
    Connection connection;
    MmsOperationFactory* factory = nullptr;
    MmsClientListener* listener = nullptr;
    MmsSendOperation* send = nullptr;
};

TEST_F(OperationsTest, EachOperationMakesItsRequestWithItselfAsCookie) {
    auto* retrieve = static_cast<MmsRetrieveOperation*>(factory->CreateRetrieve(&owner));
    auto* response = static_cast<MmsResponseOperation*>(factory->CreateResponse(&owner));
    ASSERT_NE(retrieve, nullptr);
    ASSERT_NE(response, nullptr);
    EXPECT_EQ(listener->OperationCount(), 2u);
    retrieve->Start(mms_engine_test::Notification("T1", "http://m/1"));
    EXPECT_EQ(retrieve->state(), MmsOperation::kRunning);
    // All three answers go through one operation without waiting for a result, so they also show
    // that a request made while running is passed on.
    response->Accept(mms_engine_test::Notification("T1", "http://m/1"), 1);
    response->Defer(mms_engine_test::Notification("T2", "http://m/2"));
    response->Reject(mms_engine_test::Notification("T3", "http://m/3"), 0, 0x82);
    Started();
    ASSERT_EQ(client.requests.size(), 5u);
    // The requests lie in the order of the calls above: the retrieval at 0, the three responses at
    // 1 to 3 and the send at 4.
    const Request& r = client.requests[0];
    EXPECT_EQ(r.kind, Request::Retrieve);
    EXPECT_EQ(r.cookie, retrieve->Cookie());
    EXPECT_EQ(r.location, "http://m/1");
    // Accept alone carries an acknowledge value and Reject alone a status, so the zeros check that
    // the other fields are not filled by mistake.
    const struct {
        std::uint8_t code, acknowledge, status;
        const char* transaction;
    } responses[] = {{0x20, 1, 0, "T1"}, {0x22, 0, 0, "T2"}, {0x21, 0, 0x82, "T3"}};
    for (int i = 0; i < 3; ++i) {
        const Request& q = client.requests[1 + i];
        EXPECT_EQ(q.kind, Request::Respond) << i;
        EXPECT_EQ(q.cookie, response->Cookie()) << i;
        EXPECT_EQ(q.code, responses[i].code) << i;
        EXPECT_EQ(q.acknowledge, responses[i].acknowledge) << i;
        EXPECT_EQ(q.status, responses[i].status) << i;
        EXPECT_EQ(q.transaction, responses[i].transaction) << i;
    }
    EXPECT_EQ(client.requests[4].kind, Request::Send);
    EXPECT_EQ(client.requests[4].cookie, send->Cookie());
    EXPECT_EQ(response->state(), MmsOperation::kRunning) << "a request while running keeps the state";
    // These two are not the fixture's, so the test deletes them. Deleting an operation also takes
    // it off the listener's list: three were listed, and the send remains.
    delete retrieve;
    delete response;
    EXPECT_EQ(listener->OperationCount(), 1u);
}

TEST_F(OperationsTest, EachStatusWhileRunningHasItsOutcome) {
    // Status 20 waits without releasing the bearer, 23 goes straight back to the owner for a
    // retry, and 17, 21 and 25 release the bearer before anything is timed. The unknown 99 ends as
    // a failure.
    const struct {
        std::uint8_t status;
        MmsOperation::State state;
        const char* heard;  // the owner's last call, or "" for none
        int settings_told;
    } cases[] = {
        {16, MmsOperation::kDone, "done", 0},
        {18, MmsOperation::kFailed, "failed", 0},
        {19, MmsOperation::kFailed, "failed", 1},
        {20, MmsOperation::kWaitingForBearer, "", 0},
        {22, MmsOperation::kFailed, "failed", 0},
        {23, MmsOperation::kReady, "retry", 0},
        {24, MmsOperation::kFailed, "failed", 0},
        {99, MmsOperation::kFailed, "failed", 0},
        {17, MmsOperation::kReleasingForRetry, "", 0},
        {21, MmsOperation::kReleasingForRetry, "", 0},
        {25, MmsOperation::kReleasingForRetry, "", 0},
    };
    for (const auto& c : cases) {
        owner.heard.clear();
        settings.told = 0;
        // Cleared so that the disconnect count below belongs to this case alone.
        client.requests.clear();
        Started();
        // Each case has its own new operation, because a retry count left over from another status
        // could change the outcome.
        Result(send, c.status);
        // The cast makes a failing status print as a number; a std::uint8_t would print as a
        // character.
        EXPECT_EQ(send->state(), c.state) << int(c.status);
        EXPECT_EQ(owner.heard.empty() ? std::string() : owner.heard.back(), c.heard) << int(c.status);
        EXPECT_EQ(settings.told, c.settings_told) << int(c.status);
        const bool releasing = c.state == MmsOperation::kReleasingForRetry;
        EXPECT_EQ(client.Count(Request::Disconnect), releasing ? 1u : 0u) << int(c.status);
        delete send;
        send = nullptr;
    }
}

TEST_F(OperationsTest, SeventeenRetriesAfterTenTenTenFiveTenTenMinutesAndTheSeventhFails) {
    Started();
    const std::uint32_t expected[] = {10, 10, 10, 5, 10, 10};
    // Each pass goes through one full cycle of failure, release, timer and restart, so the count
    // is i + 1 when RetryAfter returns.
    for (std::uint32_t i = 0; i < 6; ++i) {
        EXPECT_EQ(RetryAfter(17), expected[i] * kMinute) << "retry " << i + 1;
        EXPECT_EQ(send->retry_count(), i + 1);
        EXPECT_EQ(send->retry_limit(), 6u);
    }
    // Each retry released the bearer with the operation as the token.
    EXPECT_EQ(client.Count(Request::Disconnect), 6u);
    // The record holds a bare pointer, so the operation is first converted to its token base,
    // whose address may differ from that of the whole object.
    for (const Request& r : client.requests)
        if (r.kind == Request::Disconnect) EXPECT_EQ(r.token, static_cast<MmsDisconnectToken*>(send));
    // The count already equals the limit of 6, so this seventh failure is not retried.
    Result(send, 17);
    EXPECT_EQ(send->state(), MmsOperation::kFailed);
    Strings expected_heard(6, "retry");
    expected_heard.push_back("failed");
    EXPECT_EQ(owner.heard, expected_heard);
    EXPECT_EQ(client.Count(Request::Disconnect), 6u) << "no release for the failure";
}

TEST_F(OperationsTest, AnotherRetryStatusStartsTheCountAgain) {
    Started();
    // The two retries bring the count to 2. If the change to 21 did not start again, the next one
    // would be the third and not the first.
    EXPECT_EQ(RetryAfter(17), 10 * kMinute);
    EXPECT_EQ(RetryAfter(17), 10 * kMinute);
    EXPECT_EQ(send->retry_count(), 2u);
    EXPECT_EQ(RetryAfter(21), 10 * kMinute);
    EXPECT_EQ(send->retry_count(), 1u);
    EXPECT_EQ(send->last_code(), 21);
    // Together with the 21 above these make three, which puts the next one at the 5 minute place
    // of the series.
    for (int i = 0; i < 2; ++i) RetryAfter(21);
    EXPECT_EQ(RetryAfter(21), 5 * kMinute) << "the fourth of the new series";
    // Going back to 17 does not resume the earlier count of 2 either; the series belongs to the
    // latest status alone.
    EXPECT_EQ(RetryAfter(17), 10 * kMinute);
    EXPECT_EQ(send->retry_count(), 1u);
    // A settings failure between them too.
    EXPECT_EQ(RetryAfter(25), 500u);
    EXPECT_EQ(send->retry_count(), 1u);
    EXPECT_EQ(send->retry_limit(), 1000000u);
}

TEST_F(OperationsTest, ASettingsFailureRetriesEveryHalfSecondUpToTheLimit) {
    Started();
    // Run lean: the operation's own calls, the client's record cleared.
    for (std::uint32_t i = 1; i <= 1000000; ++i) {
        Result(send, 25);
        // FAIL leaves the test at once, so one broken retry does not repeat its message for the
        // rest of the million passes.
        if (send->state() != MmsOperation::kReleasingForRetry) FAIL() << "retry " << i << " not released";
        // The failure has just asked for the release, so the last request is the disconnect. This
        // relies on the record being cleared before the restart below, not after the failure.
        listener->OnDisconnected(client.requests.back().token);
        if (send->state() != MmsOperation::kRetryTimer || send->retry_delay() != 500)
            FAIL() << "retry " << i << " not timed at 500 ms";
        send->OnTimer();
        // Without this the record would grow by a send and a disconnect on each pass.
        client.requests.clear();
        // The retry of this pass is forgotten too, which is why the list holds nothing but
        // "failed" at the end.
        owner.heard.clear();
        send->Start(new MmsMessage);
    }
    EXPECT_EQ(send->retry_count(), 1000000u);
    // The count stands at the limit exactly and the operation is running, so this is the first
    // failure that may not be retried.
    Result(send, 25);
    EXPECT_EQ(send->state(), MmsOperation::kFailed) << "one above the limit";
    EXPECT_EQ(owner.heard, Strings{"failed"});
}

TEST_F(OperationsTest, ALostBearerWaitsWithoutATimerForTheBearer) {
    Started();
    // Leaves a count of 1 behind, which the lost bearer then has to reset to 0.
    RetryAfter(17);
    Result(send, 20);
    EXPECT_EQ(send->state(), MmsOperation::kWaitingForBearer);
    EXPECT_EQ(send->retry_count(), 0u);
    EXPECT_EQ(send->timer(), nullptr);
    // Drops the "retry" heard during the setup, so that the checks below see only what the
    // connection states cause.
    owner.heard.clear();
    // The connection's other states only reach the connection listener.
    listener->OnConnectionState(1);
    // State 1 is reported as active and 0 as inactive; neither of them wakes a waiting operation.
    listener->OnConnectionState(0);
    EXPECT_EQ(connection.heard, (Strings{"active", "inactive"}));
    EXPECT_EQ(send->state(), MmsOperation::kWaitingForBearer);
    EXPECT_TRUE(owner.heard.empty());
    // State 2 is the one that ends the wait. The operation turns ready and tells its owner, who
    // has to start it again with a new message.
    listener->OnConnectionState(2);
    EXPECT_EQ(send->state(), MmsOperation::kReady);
    EXPECT_EQ(owner.heard, Strings{"retry"});
    // A 17 now starts a fresh series.
    send->Start(new MmsMessage);
    EXPECT_EQ(RetryAfter(17), 10 * kMinute);
    // 1 and not 2, since the 17 from before the lost bearer no longer counts.
    EXPECT_EQ(send->retry_count(), 1u);
}

// An owner that deletes another waiting operation when it is told to
// retry, and its own operation when it ends.
class DeletingOwner final : public MmsOperationListener {
public:
    void OnDone() override { Drop(); }
    void OnFailed() override { Drop(); }
    void OnAborted() override { Drop(); }
    void OnRetry() override {
        ++retries;
        // This happens while the listener is still going through the waiting operations, so its
        // walk has to survive an entry disappearing that it has not reached yet.
        delete other;
        other = nullptr;
        // The other owner's pointer to this owner's operation is cleared as well, so it can no
        // longer delete it.
        if (other_owner) other_owner->other = nullptr;
    }
    // Runs inside a call made by the very operation it deletes, so the operation must not use its
    // own members after telling its owner.
    void Drop() {
        ++ends;
        delete mine;
        mine = nullptr;
    }
    MmsOperation* mine = nullptr;
    MmsOperation* other = nullptr;
    DeletingOwner* other_owner = nullptr;
    int retries = 0;
    int ends = 0;
};

TEST_F(OperationsTest, OwnersMayDeleteOperationsWhileTheyAreTold) {
    DeletingOwner a, b;
    auto* first = static_cast<MmsSendOperation*>(factory->CreateSend(&a));
    auto* second = static_cast<MmsSendOperation*>(factory->CreateSend(&b));
    // The two owners are wired crosswise: each holds its own operation as mine and the other's as
    // other.
    a.mine = first;
    b.mine = second;
    a.other = second;
    a.other_owner = &b;
    b.other = first;
    b.other_owner = &a;
    first->Start(new MmsMessage);
    second->Start(new MmsMessage);
    // Both have to be waiting for the bearer at the same time, so that a single connection state
    // would wake the two of them.
    Result(first, 20);
    Result(second, 20);
    listener->OnConnectionState(2);
    // Two waited, but the first one told deletes the second, and so one retry is heard in total.
    EXPECT_EQ(a.retries + b.retries, 1) << "the deleted one is not told";
    EXPECT_EQ(listener->OperationCount(), 1u);
    MmsOperation* left = a.mine ? a.mine : b.mine;
    ASSERT_NE(left, nullptr);
    static_cast<MmsSendOperation*>(left)->Start(new MmsMessage);
    // The cookie is read before the listener is called. The operation is gone when the call
    // returns, so left must not be used after this.
    Result(left, 16);
    EXPECT_EQ(listener->OperationCount(), 0u) << "deleted in OnDone";
}

TEST_F(OperationsTest, CancellingInEachState) {
    // During the retry timer: aborted at once, nothing asked of the client.
    Started();
    Result(send, 17);
    Disconnected();
    // The disconnect of the failed attempt is already on record, so the number is compared before
    // and after, not with zero.
    const std::size_t before = client.requests.size();
    // The answer is pending although the abort has already been reported to the owner by the time
    // Cancel returns.
    EXPECT_EQ(send->Cancel(), MMS_CANCEL_PENDING);
    EXPECT_EQ(send->state(), MmsOperation::kAborted);
    EXPECT_EQ(send->timer(), nullptr);
    EXPECT_EQ(client.requests.size(), before);
    EXPECT_EQ(owner.heard.back(), "aborted");
    delete send;
    send = nullptr;

    // While running, or waiting for the bearer: the bearer is released; Done
    // only when the result that arrived meanwhile was 16.
    const struct {
        bool waiting;
        // An int, so that -1 can stand beside the status values.
        int result;  // -1: none
        MmsOperation::State end;
    } running[] = {
        {false, 16, MmsOperation::kDone},    {false, 18, MmsOperation::kAborted},
        {false, 17, MmsOperation::kAborted}, {false, -1, MmsOperation::kAborted},
        {true, -1, MmsOperation::kAborted},  {true, 16, MmsOperation::kDone},
    };
    for (const auto& c : running) {
        owner.heard.clear();
        client.requests.clear();
        Started();
        // Status 20 moves the operation out of the running state, so the cancel starts from the
        // wait for the bearer.
        if (c.waiting) Result(send, 20);
        EXPECT_EQ(send->Cancel(), MMS_CANCEL_PENDING);
        EXPECT_EQ(send->state(), MmsOperation::kCancelling);
        // A cancel asks for the release at once, even where the bearer is being waited for.
        ASSERT_EQ(client.requests.back().kind, Request::Disconnect);
        // A result may still cross with the cancel. It is remembered and takes effect when the
        // disconnect is answered: 16 gives "done", while 17 and 18 give "aborted".
        if (c.result >= 0) Result(send, static_cast<std::uint8_t>(c.result));
        EXPECT_EQ(send->state(), MmsOperation::kCancelling) << "the result waits for the release";
        EXPECT_TRUE(owner.heard.empty());
        Disconnected();
        EXPECT_EQ(send->state(), c.end) << c.result;
        EXPECT_EQ(owner.heard, Strings{c.end == MmsOperation::kDone ? "done" : "aborted"}) << c.result;
        delete send;
        send = nullptr;
    }

    // While releasing for a retry: aborted once released.
    owner.heard.clear();
    Started();
    Result(send, 21);
    // The release for the retry is already with the client, and its answer now ends the operation
    // where it would otherwise have started the retry timer.
    EXPECT_EQ(send->Cancel(), MMS_CANCEL_PENDING);
    EXPECT_EQ(send->state(), MmsOperation::kCancellingWhileReleasing);
    Disconnected();
    EXPECT_EQ(send->state(), MmsOperation::kAborted);
    EXPECT_EQ(owner.heard, Strings{"aborted"});
    EXPECT_EQ(send->timer(), nullptr);

    // In the final states nothing happens; the answer tells which.
    const struct {
        std::uint8_t status;
        std::uint32_t answer;
    } ended[] = {{16, MMS_CANCEL_DONE}, {18, MMS_CANCEL_FAILED}};
    // Deleting at the top removes the operation of the block above in the first pass, and leaves
    // the failed one in place for the checks after the loop.
    for (const auto& c : ended) {
        delete send;
        owner.heard.clear();
        Started();
        Result(send, c.status);
        // Taken after the result, so a request that the late cancel made would show as a
        // difference.
        const std::size_t requests = client.requests.size();
        EXPECT_EQ(send->Cancel(), c.answer);
        EXPECT_EQ(owner.heard.size(), 1u);
        EXPECT_EQ(client.requests.size(), requests);
    }
    EXPECT_EQ(send->Cancel(), MMS_CANCEL_FAILED);
    // One retry status and one success: neither may bring a finished operation back to life.
    Result(send, 17);
    Result(send, 16);
    EXPECT_EQ(send->state(), MmsOperation::kFailed) << "results after the end are ignored";
    delete send;
    send = nullptr;
    Started();
    Result(send, 17);
    Disconnected();
    // Cancelled during the retry timer, this ends at once, so the second call already finds the
    // aborted state.
    send->Cancel();
    EXPECT_EQ(send->Cancel(), MMS_CANCEL_ABORTED);

    // Ready again after a retry: left for the owner; cancelling twice.
    delete send;
    owner.heard.clear();
    client.requests.clear();
    Started();
    // Status 23 leaves the operation ready with no request under way, so there is nothing to abort
    // and the owner hears nothing further.
    Result(send, 23);
    EXPECT_EQ(send->Cancel(), MMS_CANCEL_READY);
    EXPECT_EQ(send->state(), MmsOperation::kReady);
    send->Start(new MmsMessage);
    EXPECT_EQ(send->Cancel(), MMS_CANCEL_PENDING);
    EXPECT_EQ(send->Cancel(), MMS_CANCEL_PENDING);
    EXPECT_EQ(send->state(), MmsOperation::kCancelling);
    // The record was cleared before this operation started and status 23 asks for no release, so
    // the single disconnect comes from the first of the two cancels.
    EXPECT_EQ(client.Count(Request::Disconnect), 1u) << "released once";
}

TEST_F(OperationsTest, TheListenerRoutesResultsByCookieAndDropsTheRest) {
    auto* retrieve = static_cast<MmsRetrieveOperation*>(factory->CreateRetrieve(&owner));
    retrieve->Start(mms_engine_test::Notification("T1", "http://m/1"));
    // A retrieval's message stays with it until taken.
    auto* message = new MmsMessage;
    // Two messages are passed: the first is the retrieved one, which the operation keeps, and the
    // fourth argument is another that the test does not see again.
    listener->OnRetrieveResult(retrieve->Cookie(), message, 18, new MmsMessage, MMS_STATUS_UNRECOGNISED);
    EXPECT_EQ(retrieve->state(), MmsOperation::kFailed);
    std::uint8_t reject_now = 0, status = 0;
    // Both values are written through references. They were zero before the call, so the 1 and the
    // status must come from this result.
    retrieve->TakeResult(reject_now, status);
    EXPECT_EQ(reject_now, 1);
    EXPECT_EQ(status, MMS_STATUS_UNRECOGNISED);
    // Taking the message passes its ownership to the caller, which is why the second call gives
    // null and the test deletes it.
    EXPECT_EQ(retrieve->TakeMessage(), message);
    EXPECT_EQ(retrieve->TakeMessage(), nullptr);
    delete message;
    // A retry's second message replaces the first (the first deleted).
    delete retrieve;
    retrieve = static_cast<MmsRetrieveOperation*>(factory->CreateRetrieve(&owner));
    retrieve->Start(mms_engine_test::Notification("T1", "http://m/1"));
    // The message that came with this failed attempt is not taken, so the operation still holds it
    // when the next result arrives.
    listener->OnRetrieveResult(retrieve->Cookie(), new MmsMessage, 17, nullptr, 0);
    Disconnected();
    retrieve->OnTimer();
    retrieve->Start(mms_engine_test::Notification("T1", "http://m/1"));
    listener->OnRetrieveResult(retrieve->Cookie(), new MmsMessage, 16, nullptr, 0);
    EXPECT_EQ(retrieve->state(), MmsOperation::kDone);
    // After a success both values are zero, so nothing is left over from the earlier attempt.
    retrieve->TakeResult(reject_now, status);
    EXPECT_EQ(reject_now, 0);
    EXPECT_EQ(status, 0);
    // Read while the operation exists; the number is used afterwards as the cookie of something
    // already deleted.
    const OocWord gone = retrieve->Cookie();
    delete retrieve;  // with the message not taken

    // Results for no listed operation (one deleted, a stranger, a
    // retrieval result for a send): what they carry is deleted, nobody told.
    Started();
    owner.heard.clear();
    // These come from the engine's allocator because the listener frees them even when no
    // operation matches.
    auto* text = static_cast<char*>(engine_alloc(4));
    auto* charset = static_cast<char*>(engine_alloc(4));
    listener->OnSendResult(gone, 16, text, charset, nullptr);
    listener->OnRetrieveResult(gone, new MmsMessage, 16, new MmsMessage, 0);
    listener->OnNotifyResult(12345, 16, new MmsMessage);
    // This cookie is listed but belongs to a send. The kind of the operation has to match as well,
    // so the send keeps running.
    listener->OnRetrieveResult(send->Cookie(), new MmsMessage, 16, nullptr, 0);
    EXPECT_TRUE(owner.heard.empty());
    EXPECT_EQ(send->state(), MmsOperation::kRunning);
    // The send's own result, its text and charset freed.
    listener->OnSendResult(send->Cookie(), 16, static_cast<char*>(engine_alloc(4)), nullptr, nullptr);
    EXPECT_EQ(owner.heard, Strings{"done"});

    // Pushed messages other than notifications are deleted; without a push
    // handler a notification too.
    listener->OnPushReceived(mms_engine_test::Decode(mms_engine_test::NotificationPdu("D", nullptr, nullptr, 0x86)),
                             0);
    // This one is a proper notification, but the fixture sets no push handler that could take it.
    listener->OnPushReceived(mms_engine_test::Notification("N", "http://m/n"), 0);
    // A null message is accepted and nothing is done with it.
    listener->OnPushReceived(nullptr, 0);
    listener->Notify(7);
}

TEST_F(OperationsTest, DisconnectsEndAtTheirTokens) {
    // A token that is not an operation, which shows that disconnects are answered by token and not
    // by cookie.
    struct Token : MmsDisconnectToken {
        void OnDisconnected() override { ++told; }
        int told = 0;
    } token;
    factory->ReleaseBearer(&token);
    ASSERT_EQ(client.requests.size(), 1u);
    EXPECT_EQ(client.requests[0].kind, Request::Disconnect);
    // With a client attached the call only asks; the token hears when the client answers.
    EXPECT_EQ(token.told, 0);
    listener->OnDisconnected(client.requests[0].token);
    EXPECT_EQ(token.told, 1);
    // A null token matches nobody and is ignored.
    listener->OnDisconnected(nullptr);
    // An operation deleted while its disconnect is with the client: the
    // answer reaches nobody.
    for (int cancel = 0; cancel < 2; ++cancel) {
        Started();
        // Leaves the disconnect unanswered. The first pass deletes the operation while it is
        // releasing for a retry, the second while it is cancelling as well.
        Result(send, 17);
        if (cancel) send->Cancel();
        // Fetched before the delete. Afterwards the pointer refers to nothing, so the listener
        // must recognise it as forgotten and not call through it.
        void* request = client.requests.back().token;
        delete send;
        send = nullptr;
        listener->OnDisconnected(request);
    }
    listener->OnDisconnected(client.requests[0].token);
    EXPECT_EQ(token.told, 2) << "other tokens still heard";
    // Set back so that the 2 expected below stands for exactly one further call.
    token.told = 1;
    // Without a client the token hears at once, and a request fails.
    factory->Attach(nullptr);
    factory->ReleaseBearer(&token);
    EXPECT_EQ(token.told, 2);
    // There is nobody to send to, so Start itself reports the failure and the owner hears it
    // before the call returns.
    Started();
    EXPECT_EQ(send->state(), MmsOperation::kFailed);
    EXPECT_EQ(owner.heard, Strings{"failed"});
}

TEST_F(OperationsTest, TheFactoryActivatesTheClientWithItsListener) {
    // Activation does both steps: it sets the factory's listener on the client and activates the
    // client once.
    factory->ActivateClient();
    EXPECT_EQ(client.listener, listener);
    EXPECT_EQ(client.activations, 1);
    EXPECT_EQ(factory->Client(), &client);
}

TEST_F(OperationsTest, OperationsOutlivingTheListenerReachNoClient) {
    Started();
    // The operation is deliberately left behind; TearDown would delete the two in the opposite
    // order.
    delete factory;
    factory = nullptr;
    send->Start(new MmsMessage);
    // The one send is from Started; the second Start never reached the client, although the client
    // itself still exists.
    EXPECT_EQ(client.Count(Request::Send), 1u);
    delete send;
    send = nullptr;
}

class TimerTest : public engine_test::EngineHeapCase {
protected:
    // Counts the expiries passed on by the timer, so a test can tell the end of a step from the
    // end of the whole time.
    struct Listener : MmsTimerListener {
        void OnTimer() override { ++expired; }
        int expired = 0;
    } listener;
};

TEST_F(TimerTest, LongTimesRunInStepsTheFrameworkCanCount) {
    // Each row gives a time and the steps it must be cut into: 327680 ms runs as 327675 and then
    // 5, and 10 minutes as 327675 and then 272325.
    const struct {
        std::uint32_t ms;
        std::vector<std::uint32_t> steps;
    } cases[] = {
        {500, {500}},
        {MmsTimer::kMaxStepMs, {MmsTimer::kMaxStepMs}},
        {MmsTimer::kMaxStepMs + 5, {MmsTimer::kMaxStepMs, 5}},
        {10 * kMinute, {MmsTimer::kMaxStepMs, 10 * kMinute - MmsTimer::kMaxStepMs}},
    };
    EXPECT_EQ(MmsTimer::kMaxStepMs, 327675u) << "65535 ticks of 5 ms";
    for (const auto& c : cases) {
        MmsTimer timer(&listener);
        listener.expired = 0;
        timer.Start(c.ms);
        for (std::size_t i = 0; i < c.steps.size(); ++i) {
            EXPECT_TRUE(timer.IsRunning());
            EXPECT_EQ(timer.StepMs(), c.steps[i]) << c.ms << " step " << i;
            // Checked before each step ends, so the listener must not have been told about any
            // step but the last.
            EXPECT_EQ(listener.expired, 0);
            // Stands in for the framework's expiry, so the test does not wait. With time remaining
            // it starts the next step; otherwise it tells the listener.
            timer.timer_expired(nullptr);
        }
        EXPECT_EQ(listener.expired, 1) << c.ms;
        EXPECT_FALSE(timer.IsRunning());
        timer.timer_expired(nullptr);
        EXPECT_EQ(listener.expired, 1) << "a stale expiry";
    }
    MmsTimer stopped(&listener);
    listener.expired = 0;
    stopped.Start(10 * kMinute);
    stopped.Stop();
    // An expiry that was already on its way when the timer stopped must neither start the second
    // step nor reach the listener.
    stopped.timer_expired(nullptr);
    EXPECT_EQ(listener.expired, 0);
}

}  // namespace
}  // namespace mms_operations_test
