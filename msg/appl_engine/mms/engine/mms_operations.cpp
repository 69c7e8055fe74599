/*
 * Takes one request to the MMS client through a state machine, from the first attempt through
 * retries to a final state. Start, Accept, Defer and Reject make the state Running and hand the
 * client the cookie; OnResult, OnBearerAvailable, OnDisconnected and OnTimer then move it on
 * through Enter. A counted retry releases the bearer, waits on the timer and returns to Ready,
 * where the owner asks again. Enter may call the owner, which may delete the operation, so no
 * member may be touched once Enter has returned.
 */
#include "mms_operations.h"

#include "engine_trace.h"
#include "mms_client_listener.h"
#include "mms_message.h"

MmsOperation::MmsOperation(MmsClientListener* listener, MmsOperationListener* owner)
    : listener_(listener), owner_(owner) {
    if (listener_) listener_->AddOperation(this);
}

MmsOperation::~MmsOperation() {
    delete timer_;
    if (!listener_) return;
    listener_->RemoveOperation(this);
    // The client still holds the operation's disconnect.
    if (state_ == kReleasingForRetry || state_ == kCancelling || state_ == kCancellingWhileReleasing)
        listener_->ForgetDisconnect(this);
}

void MmsOperation::Enter(State state) {
    // Stored before the switch because the calls below can come back at once: without a client,
    // Disconnect runs OnDisconnected inside this call, and that chooses its next step by state_.
    state_ = state;
    switch (state) {
        case kReady:
            if (owner_) owner_->OnRetry();
            break;
        case kDone:
            if (owner_) owner_->OnDone();
            break;
        case kFailed:
            if (owner_) owner_->OnFailed();
            break;
        case kAborted:
            if (owner_) owner_->OnAborted();
            break;
        case kReleasingForRetry:
            Disconnect();
            break;
        case kRetryTimer:
            delete timer_;
            timer_ = new MmsTimer(this);
            if (!timer_) {
                engine_debug_printf("MMS OPERATION : no memory for the retry timer\n");
                Enter(kFailed);
                return;
            }
            timer_->Start(retry_delay_);
            break;
        case kCancelling:
            // Cleared before Disconnect, so that OnDisconnected judges only a result that arrived
            // during this cancel.
            pending_result_ = 0;
            pending_code_ = 0;
            Disconnect();
            break;
        default:
            break;
    }
}

void MmsOperation::Disconnect() {
    MmsClient* client = listener_ ? listener_->Client() : nullptr;
    if (client)
        client->Disconnect(static_cast<MmsDisconnectToken*>(this));
    else
        OnDisconnected();
}

MmsClient* MmsOperation::BeginRequest() {
    // Running is set even when there is no client: the failed result from NoClient then passes the
    // state check in OnResult and reaches the owner as OnFailed.
    if (state_ == kReady) state_ = kRunning;
    return listener_ ? listener_->Client() : nullptr;
}

void MmsOperation::NoClient() {
    engine_debug_printf("MMS OPERATION : no MMS client, request failed\n");
    OnResult(MMS_TRANS_FAILED);
}

void MmsOperation::OnResult(std::uint8_t status) {
    // A result that overtakes the disconnect is only kept; OnDisconnected makes Done of a success
    // and Aborted of anything else.
    if (state_ == kCancelling) {
        pending_result_ = 1;
        pending_code_ = status;
        return;
    }
    if (state_ != kRunning) {
        engine_debug_printf("MMS OPERATION : result %u in state %u ignored\n", unsigned(status), unsigned(state_));
        return;
    }
    switch (status) {
        case MMS_TRANS_OK:
            Enter(kDone);
            break;
        case MMS_TRANS_BEARER_FAILED:
        case MMS_TRANS_TRY_AGAIN:
        case MMS_TRANS_NO_SETTINGS:
            RetryRule(status);
            break;
        case MMS_TRANS_NO_ADDRESS:
            // Told before Enter, since the owner may delete this operation in OnFailed and
            // listener_ would be gone.
            if (listener_ && listener_->SettingsListener()) listener_->SettingsListener()->OnNoServerAddress();
            Enter(kFailed);
            break;
        case MMS_TRANS_BEARER_TAKEN:
            // The next failure that may be retried counts as the first again. MMS_TRANS_RESTART,
            // in contrast, leaves the count as it is.
            retry_count_ = 0;
            Enter(kWaitingForBearer);
            break;
        case MMS_TRANS_RESTART:
            Enter(kReady);
            break;
        default:
            Enter(kFailed);
            break;
    }
}

// Counts failures in a row with the same code; a different code starts again at 1. If
// MMS_TRANS_TRY_AGAIN keeps coming, counts 1 to 6 wait 10, 10, 10, 5, 10 and 10 minutes, and the
// seventh failure (7 > 6) ends in Failed. Were the third failure MMS_TRANS_BEARER_FAILED instead,
// the count would run 1, 2, 1.
void MmsOperation::RetryRule(std::uint8_t status) {
    ++retry_count_;
    if (retry_count_ > 1 && status != last_code_) retry_count_ = 1;
    last_code_ = status;
    if (status == MMS_TRANS_NO_SETTINGS) {
        retry_limit_ = MMS_RETRY_SETTINGS_LIMIT;
        retry_delay_ = MMS_RETRY_SETTINGS_DELAY_MS;
    } else {
        retry_limit_ = MMS_RETRY_LIMIT;
        retry_delay_ = MMS_RETRY_MINUTE_MS * (retry_count_ == 4 ? 5u : 10u);
    }
    Enter(retry_count_ <= retry_limit_ ? kReleasingForRetry : kFailed);
}

void MmsOperation::OnBearerAvailable() {
    if (state_ == kWaitingForBearer) Enter(kReady);
}

void MmsOperation::OnDisconnected() {
    switch (state_) {
        case kReleasingForRetry:
            Enter(kRetryTimer);
            break;
        case kCancelling:
            Enter(pending_result_ && pending_code_ == MMS_TRANS_OK ? kDone : kAborted);
            break;
        case kCancellingWhileReleasing:
            Enter(kAborted);
            break;
        default:
            break;
    }
}

void MmsOperation::OnTimer() {
    if (state_ != kRetryTimer) return;
    // The timer can be deleted inside its own callback because MmsTimer::timer_expired touches
    // nothing after OnTimer. The pointer is cleared before Enter, as OnRetry can end in the
    // destructor, which deletes timer_ too.
    delete timer_;
    timer_ = nullptr;
    Enter(kReady);
}

std::uint32_t MmsOperation::DoCancel() {
    switch (state_) {
        case kRunning:
        case kWaitingForBearer:
            Enter(kCancelling);
            return MMS_CANCEL_PENDING;
        case kReleasingForRetry:
            // No second disconnect is asked for: the one made for the retry is still due, and
            // OnDisconnected then aborts instead of starting the timer.
            Enter(kCancellingWhileReleasing);
            return MMS_CANCEL_PENDING;
        case kRetryTimer:
            if (timer_) timer_->Stop();
            delete timer_;
            timer_ = nullptr;
            Enter(kAborted);
            return MMS_CANCEL_PENDING;
        case kDone:
            return MMS_CANCEL_DONE;
        case kFailed:
            return MMS_CANCEL_FAILED;
        case kAborted:
            return MMS_CANCEL_ABORTED;
        case kReady:
            return MMS_CANCEL_READY;
        default:
            // Cancelling already.
            return MMS_CANCEL_PENDING;
    }
}

// ---- Retrieval ----

MmsRetrieveOperation::~MmsRetrieveOperation() { delete message_; }

void MmsRetrieveOperation::Start(MmsMessage* notification) {
    MmsClient* client = BeginRequest();
    if (!client) {
        // The client never gets the notification, so it is deleted here. NoClient comes last
        // because the owner may delete this operation in it.
        delete notification;
        NoClient();
        return;
    }
    client->Retrieve(Cookie(), notification);
}

MmsMessage* MmsRetrieveOperation::TakeMessage() {
    MmsMessage* message = message_;
    message_ = nullptr;
    return message;
}

void MmsRetrieveOperation::TakeResult(std::uint8_t& reject_now, std::uint8_t& status) {
    reject_now = reject_now_;
    status = extra_;
}

void MmsRetrieveOperation::KeepResult(MmsMessage* message, std::uint8_t status, std::uint8_t extra) {
    // Handing in the kept message again must not delete it; a null message just drops the kept
    // one.
    if (message != message_) delete message_;
    message_ = message;
    reject_now_ = status == MMS_TRANS_FAILED ? 1 : 0;
    extra_ = extra;
}

// ---- Notification response ----

void MmsResponseOperation::Respond(std::uint8_t code, MmsMessage* notification, std::uint8_t acknowledge,
                                   std::uint8_t status) {
    MmsClient* client = BeginRequest();
    if (!client) {
        delete notification;
        NoClient();
        return;
    }
    client->NotifyResponse(Cookie(), code, notification, acknowledge, status);
}

void MmsResponseOperation::Accept(MmsMessage* notification, std::uint8_t acknowledge) {
    Respond(MMS_RESPONSE_RETRIEVED, notification, acknowledge, 0);
}

void MmsResponseOperation::Defer(MmsMessage* notification) { Respond(MMS_RESPONSE_DEFERRED, notification, 0, 0); }

void MmsResponseOperation::Reject(MmsMessage* notification, std::uint8_t acknowledge, std::uint8_t status) {
    Respond(MMS_RESPONSE_REJECTED, notification, acknowledge, status);
}

// ---- Send ----

void MmsSendOperation::Start(MmsMessage* message) {
    MmsClient* client = BeginRequest();
    if (!client) {
        delete message;
        NoClient();
        return;
    }
    client->Send(Cookie(), message);
}
