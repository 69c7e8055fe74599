// The MMS engine's requests of the MMS client: each retrieval,
// notification response and send is an operation object that is the
// request's cookie, carries the retry policy and reports the outcome to
// its owner (the job engine, the outbox sender).
//
// An operation is made for one request through the operation factory and
// deleted by its owner after OnDone, OnFailed or OnAborted (an owner may
// delete it inside those calls); OnRetry keeps it for the next attempt,
// which the owner starts by making the request again.
//
// Runs in the task of the engine's server object; nothing is locked.
#pragma once

#include <cstdint>

#include "engine_heap.h"
#include "mms_client.h"
#include "mms_timer.h"

class MmsClientListener;
class MmsMessage;
class MmsRetrieveOperation;

// Client statuses the operations tell apart beyond the transactions' own.
inline constexpr std::uint8_t MMS_TRANS_TRY_AGAIN = 21;  // retried like MMS_TRANS_BEARER_FAILED
inline constexpr std::uint8_t MMS_TRANS_RESTART = 23;    // the owner starts again at once
inline constexpr std::uint8_t MMS_TRANS_REFUSED = 24;    // fails the operation

// The retry policy.
inline constexpr std::uint32_t MMS_RETRY_LIMIT = 6;
inline constexpr std::uint32_t MMS_RETRY_SETTINGS_LIMIT = 1000000;
inline constexpr std::uint32_t MMS_RETRY_SETTINGS_DELAY_MS = 500;
inline constexpr std::uint32_t MMS_RETRY_MINUTE_MS = 60000;

// The owner of an operation.
class MmsOperationListener {
public:
    virtual ~MmsOperationListener() = default;
    virtual void OnDone() = 0;
    virtual void OnFailed() = 0;
    virtual void OnAborted() = 0;
    // The operation is ready again: the owner makes its request again.
    virtual void OnRetry() = 0;
};

// What Cancel answers. With MMS_CANCEL_PENDING the owner hears OnDone or
// OnAborted (OnAborted within the call when the retry timer was running);
// the final states answer which they are and nothing more is heard; an
// operation that is ready (no request made since it was told OnRetry)
// is left as it is, for the owner to delete.
inline constexpr std::uint32_t MMS_CANCEL_PENDING = 0;
inline constexpr std::uint32_t MMS_CANCEL_DONE = 1;
inline constexpr std::uint32_t MMS_CANCEL_FAILED = 2;
inline constexpr std::uint32_t MMS_CANCEL_ABORTED = 3;
inline constexpr std::uint32_t MMS_CANCEL_READY = 4;

// The operations as their owners use them.
class IMmsRetrieveOperation {
public:
    virtual ~IMmsRetrieveOperation() = default;
    // Takes the notification: the client's Retrieve.
    virtual void Start(MmsMessage* notification) = 0;
    // The retrieved message, which the caller now owns; none afterwards.
    virtual MmsMessage* TakeMessage() = 0;
    // reject_now: the client answered 18; status: the retrieval's extra
    // status (0, or the "X-Mms-Status" of an unrecognised message).
    virtual void TakeResult(std::uint8_t& reject_now, std::uint8_t& status) = 0;
    virtual std::uint32_t Cancel() = 0;
};

class IMmsResponseOperation {
public:
    virtual ~IMmsResponseOperation() = default;
    // Each takes the notification: the client's NotifyResponse with
    // response code 0x20, 0x22 and 0x21.
    virtual void Accept(MmsMessage* notification, std::uint8_t acknowledge) = 0;
    virtual void Defer(MmsMessage* notification) = 0;
    virtual void Reject(MmsMessage* notification, std::uint8_t acknowledge, std::uint8_t status) = 0;
    virtual std::uint32_t Cancel() = 0;
};

class IMmsSendOperation {
public:
    virtual ~IMmsSendOperation() = default;
    // Takes the message: the client's Send.
    virtual void Start(MmsMessage* message) = 0;
    virtual std::uint32_t Cancel() = 0;
};

class MmsOperation : public EngineObject, public MmsDisconnectToken, public MmsTimerListener {
public:
    enum State : std::uint32_t {
        kReady = 0,
        kRunning = 1,
        kDone = 2,
        kFailed = 3,
        kAborted = 4,
        kReleasingForRetry = 5,
        kWaitingForBearer = 6,
        kRetryTimer = 7,
        kCancelling = 8,
        kCancellingWhileReleasing = 9,
    };

    // Joins the client listener's operation list (listener and owner: not
    // owned).
    MmsOperation(MmsClientListener* listener, MmsOperationListener* owner);
    // Leaves the list; a running retry timer goes with it.
    ~MmsOperation() override;

    // The client's result for this operation.
    void OnResult(std::uint8_t status);
    // The client reports the bearer available again.
    void OnBearerAvailable();
    // The bearer was released at the operation's request.
    void OnDisconnected() override;
    // The retry timer ran out.
    void OnTimer() override;
    // Cancelling, or at once aborted (while the retry timer runs); in a
    // final state nothing happens and the answer tells which.
    std::uint32_t DoCancel();

    // The cookie the client is given and hands back.
    OocWord Cookie() { return reinterpret_cast<OocWord>(this); }
    // Null unless a retrieval.
    virtual MmsRetrieveOperation* AsRetrieve() { return nullptr; }

    State state() const { return state_; }
    std::uint8_t last_code() const { return last_code_; }
    std::uint32_t retry_limit() const { return retry_limit_; }
    std::uint32_t retry_count() const { return retry_count_; }
    std::uint32_t retry_delay() const { return retry_delay_; }
    const MmsTimer* timer() const { return timer_; }
    MmsClientListener* client_listener() const { return listener_; }
    // The client listener is going: the operation reaches no client.
    void ForgetListener() { listener_ = nullptr; }
    MmsOperationListener* owner() const { return owner_; }

protected:
    // Before each request: Running from Ready. The client, or null.
    MmsClient* BeginRequest();
    // The request could not be made (no client): a failed result.
    void NoClient();

private:
    // Stores the state, then does what entering it does (which may end in
    // the owner deleting the operation).
    void Enter(State state);
    void RetryRule(std::uint8_t status);
    void Disconnect();

    MmsClientListener* listener_;
    MmsOperationListener* owner_;
    State state_ = kReady;
    MmsTimer* timer_ = nullptr;
    std::uint8_t last_code_ = 0;
    std::uint32_t retry_limit_ = 0;
    std::uint32_t retry_count_ = 0;
    std::uint32_t retry_delay_ = 0;
    std::uint8_t pending_result_ = 0;
    std::uint8_t pending_code_ = 0;
};

class MmsRetrieveOperation final : public MmsOperation, public IMmsRetrieveOperation {
public:
    using MmsOperation::MmsOperation;
    // Deletes a message not taken.
    ~MmsRetrieveOperation() override;

    void Start(MmsMessage* notification) override;
    MmsMessage* TakeMessage() override;
    void TakeResult(std::uint8_t& reject_now, std::uint8_t& status) override;
    std::uint32_t Cancel() override { return DoCancel(); }

    MmsRetrieveOperation* AsRetrieve() override { return this; }
    // The client listener's: the message (taken; one kept before is
    // deleted), the client status and the extra status.
    void KeepResult(MmsMessage* message, std::uint8_t status, std::uint8_t extra);

private:
    MmsMessage* message_ = nullptr;
    std::uint8_t reject_now_ = 0;
    std::uint8_t extra_ = 0;
};

class MmsResponseOperation final : public MmsOperation, public IMmsResponseOperation {
public:
    using MmsOperation::MmsOperation;

    void Accept(MmsMessage* notification, std::uint8_t acknowledge) override;
    void Defer(MmsMessage* notification) override;
    void Reject(MmsMessage* notification, std::uint8_t acknowledge, std::uint8_t status) override;
    std::uint32_t Cancel() override { return DoCancel(); }

private:
    void Respond(std::uint8_t code, MmsMessage* notification, std::uint8_t acknowledge, std::uint8_t status);
};

class MmsSendOperation final : public MmsOperation, public IMmsSendOperation {
public:
    using MmsOperation::MmsOperation;

    void Start(MmsMessage* message) override;
    std::uint32_t Cancel() override { return DoCancel(); }
};
