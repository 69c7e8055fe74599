/*
 * Carries one notification job at a time through retrieving, saving into the inbox and answering
 * the server, and saves messages that arrive without a server by the same saving path. Two
 * variables steer it: state_ is the stage reached, and action_ is the step whose answer is
 * awaited. Enter changes the stage and Start begins the step; the events then compare action_ or
 * state_ and ignore answers that no longer fit. Each retrieved or received message is kept as
 * encoded octets and decoded afresh for each save, so a save refused for lack of room can be
 * repeated. Every path ends in Idle, which reports to the owner or takes the next queued message.
 */
#include "mms_job_engine.h"

#include <atomic>
#include <cstring>

#include "engine_trace.h"
#include "message_reference.h"
#include "messaging_environment.h"
#include "mms_message.h"
#include "mms_notification.h"
#include "mms_client_listener.h"
#include "mms_operations.h"
#include "mms_pdu.h"
#include "mms_push_handler.h"
#include "mms_received_observer.h"
#include "os_mem.h"

namespace {

// The client codes of a save refused for lack of room.
constexpr std::uint8_t kNoSpace = 5;
constexpr std::uint8_t kFull = 6;
// The code a save that could not be started is taken as.
constexpr std::uint8_t kNotSaved = 1;

// The filter's decisions.
constexpr std::uint32_t kRetrieveNow = 0;
constexpr std::uint32_t kNothingToDo = 1;

// Totals over all job engines, counted once for each received message in EndReceived.
std::atomic<std::uint32_t> g_received_stored{0};
std::atomic<std::uint32_t> g_received_failed{0};

}  // namespace

MmsReceivedSaves mms_received_saves() { return {g_received_stored.load(), g_received_failed.load()}; }

MmsJobEngine::MmsJobEngine() : received_(true, &virtual_item_deleter) {}

MmsJobEngine::~MmsJobEngine() {
    // The operations go before the job and the factory; a job still in progress is deleted without
    // Finish.
    DeleteRetrieve();
    DeleteResponse();
    delete job_;
    job_ = nullptr;
    ReleaseCopies();
    received_.clear();
    delete own_inbox_;
    delete own_factory_;
}

void MmsJobEngine::Init(MmsJobRunner* owner, MmsOperationFactory* factory, Folder* inbox,
                        MmsNotificationFilter* decider) {
    owner_ = owner;
    factory_ = factory;
    inbox_ = inbox;
    decider_ = decider;
    // Entering Idle sets action_ to 1, without which StartJob refuses jobs and SaveReceived only
    // queues.
    Enter(kIdle);
}

// ---- Jobs ----

void MmsJobEngine::StartJob(IMmsNotification* job) {
    // The job is taken in every case: when the engine is busy it is deleted here, without Finish
    // and without a report to the owner.
    if (!job) return;
    if (action_ != 1) {
        delete job;
        return;
    }
    job_ = job;
    save_refused_ = 0;
    cancelled_ = 0;
    save_attempts_ = 0;
    ++jobs_started_;
    // The phase tells where to go on: 1 retrieves, 2 rejects, 3 accepts. A job handed in with
    // phase 3 is thus answered without being retrieved again.
    switch (job_->GetPhase()) {
        case 1:
            if (state_ == kIdle) Enter(kRetrieving);
            break;
        case 2:
            if (state_ == kIdle || state_ == kRetrieving) Enter(kRejecting);
            break;
        case 3:
            if (state_ == kIdle) Enter(kAccepting);
            break;
        default:
            // A handled entry has nothing left to do.
            engine_debug_printf("MMS JOB : entry of phase %u dropped\n", static_cast<unsigned>(job_->GetPhase()));
            Enter(kIdle);
            break;
    }
}

void MmsJobEngine::Cancel() {
    // The flag outlasts this call. During a save (action 3) or a bearer release (action 6) nothing
    // is interrupted; the flag is read later, by Enter before a response is sent and by
    // OnDisconnected.
    cancelled_ = 1;
    switch (action_) {
        case 2:
            if (retrieve_) retrieve_->Cancel();
            break;
        case 4:
        case 5:
            if (response_) response_->Cancel();
            break;
        case 7:
            if (owner_) owner_->OnCancelled();
            break;
        default:
            break;
    }
}

void MmsJobEngine::FinishJob(std::uint8_t flag) {
    IMmsNotification* job = job_;
    // Cleared before Finish, so that a call back into the engine no longer finds the job. Without
    // a job this does nothing, which lets received messages share the paths that call it.
    job_ = nullptr;
    if (!job) return;
    job->Finish(flag);
    delete job;
}

void MmsJobEngine::DeleteRetrieve() {
    delete retrieve_;
    retrieve_ = nullptr;
}

void MmsJobEngine::DeleteResponse() {
    delete response_;
    response_ = nullptr;
}

// ---- States and actions ----

void MmsJobEngine::Enter(State state) {
    state_ = state;
    // No step is awaited until Start sets one, so a late answer that arrives during the change
    // matches no action and is ignored.
    action_ = 0;
    switch (state) {
        case kIdle:
            // A job still held here was not settled by FinishJob; it is deleted without Finish.
            delete job_;
            job_ = nullptr;
            Start(1);
            break;
        case kRetrieving:
            Decide();
            break;
        case kSaving:
            Start(3);
            break;
        case kAccepting:
        case kRejecting:
            if (!job_) {
                Enter(kIdle);
                break;
            }
            // The phase is stored before the response is sent, and also when the job was
            // cancelled. Cancelled during the save, a job gets phase 3 here and then goes to Idle
            // unanswered.
            job_->SetPhase(state == kAccepting ? 3 : 2);
            job_->Store();
            if (cancelled_) {
                Enter(kIdle);
            } else {
                Start(state == kAccepting ? 4 : 5);
            }
            break;
        case kRoom:
            if (!copy_) {
                Enter(kIdle);
            } else {
                // The first refusal releases the bearer (6) before the observer is asked; after a
                // second one the bearer has already been released, so the observer is asked
                // directly (7).
                Start(save_attempts_ < 2 ? 6 : 7);
            }
            break;
    }
}

void MmsJobEngine::Decide() {
    // Without a filter the message is retrieved. Decisions other than "retrieve" and "nothing to
    // do" lead to a rejection.
    const std::uint32_t decision = decider_ && job_ ? decider_->Decide(*job_) : kRetrieveNow;
    if (decision == kRetrieveNow) {
        if (cancelled_) {
            DeleteRetrieve();
            Enter(kIdle);
        } else {
            Start(2);
        }
    } else if (decision == kNothingToDo) {
        DeleteRetrieve();
        FinishJob(0);
        Enter(kIdle);
    } else {
        DeleteRetrieve();
        Enter(kRejecting);
    }
}

void MmsJobEngine::Start(std::uint32_t action) {
    action_ = action;
    switch (action) {
        case 1:
            // jobs_started_ keeps the Idle entered by Init from being reported as a finished job.
            // The owner may start the next job from inside OnJobDone, hence the second test of
            // action and state before a received message is ended.
            if (jobs_started_ >= 1 && owner_) owner_->OnJobDone(save_refused_);
            if (receiving_ && action_ == 1 && state_ == kIdle) EndReceived();
            break;
        case 2:
            // An operation left from an earlier attempt is used again when OnRetry leads back
            // here.
            if (!retrieve_ && factory_) retrieve_ = factory_->CreateRetrieve(this);
            if (!retrieve_ || !job_) {
                engine_debug_printf("MMS JOB : no retrieve operation\n");
                Enter(kIdle);
                break;
            }
            retrieve_->Start(job_->GetNotification());
            break;
        case 3: {
            // The answer may come before the call returns; a refused
            // submit has deleted the message and answers nothing.
            MmsMessage* fresh = DecodeCopy();
            if (!fresh || !inbox_ || inbox_->store_message(this, fresh) != 0) {
                // Without an inbox nobody has taken the fresh message, so it is deleted here.
                // kNotSaved is not a room code, so store_failed ends the job instead of asking the
                // observer.
                if (!inbox_) delete fresh;
                store_failed(nullptr, kNotSaved, 0);
            }
            break;
        }
        case 4:
        case 5:
            if (!response_ && factory_) response_ = factory_->CreateResponse(this);
            if (!response_ || !job_) {
                engine_debug_printf("MMS JOB : no response operation\n");
                Enter(kIdle);
                break;
            }
            if (action == 4) {
                response_->Accept(job_->GetNotification(), job_->IsAcknowledge());
            } else {
                // The status is the one OnFailed took from the retrieve operation, if the
                // rejection follows a failed retrieval.
                response_->Reject(job_->GetNotification(), job_->IsAcknowledge(), job_->GetStatus());
            }
            break;
        case 6:
            if (factory_) {
                factory_->ReleaseBearer(static_cast<MmsDisconnectToken*>(this));
            } else {
                // With no factory there is no release to wait for; action_ is already 6, so the
                // handler accepts the direct call and goes on to 7.
                OnDisconnected();
            }
            break;
        case 7:
            if (observer_) {
                observer_->OnStoreNoRoom(copy_, missing_);
            } else {
                // Nobody can be asked: the message is given up.
                GiveUp();
            }
            break;
        default:
            break;
    }
}

// ---- The copy ----

MmsMessage* MmsJobEngine::DecodeCopy() const {
    if (copy_length_ == 0) return nullptr;
    // The decoder gets a block of its own, so copy_buffer_ stays intact for the next save attempt.
    auto* block = static_cast<std::uint8_t*>(os_block_alloc(copy_length_));
    if (!block) {
        engine_debug_printf("MMS JOB : no memory for a copy of %u octets\n", static_cast<unsigned>(copy_length_));
        return nullptr;
    }
    std::memcpy(block, copy_buffer_, copy_length_);
    MmsMessage* message = nullptr;
    if (mms_pdu_decode(block, copy_length_, message) != MMS_OK) {
        engine_debug_printf("MMS JOB : the copy does not decode\n");
        delete message;
        return nullptr;
    }
    return message;
}

void MmsJobEngine::MakeCopy(MmsMessage* message) {
    // Takes the message and deletes it; its encoded form is what remains. On failure copy_ stays
    // null, and that is what the callers test.
    ReleaseCopies();
    copy_length_ = 0;
    if (!message) return;
    std::uint8_t* pdu = nullptr;
    std::uint32_t length = 0;
    const MmsResult taken = message->TakeEncoded(pdu, length, false);
    delete message;
    if (taken != MMS_OK || !pdu) {
        // A block can come back even with an error result and must still be freed.
        if (pdu) os_block_dealloc(pdu);
        engine_debug_printf("MMS JOB : the message has no PDU (%u)\n", static_cast<unsigned>(taken));
        return;
    }
    // copy_buffer_ has a fixed size, so the length must be checked before the copying; an empty
    // PDU is refused as well.
    if (length == 0 || length > kCopyLimit) {
        engine_debug_printf("MMS JOB : a message of %u octets cannot be kept\n", static_cast<unsigned>(length));
        os_block_dealloc(pdu);
        return;
    }
    std::memcpy(copy_buffer_, pdu, length);
    // Must be set before DecodeCopy, which reads the length from here.
    copy_length_ = length;
    os_block_dealloc(pdu);
    copy_ = DecodeCopy();
}

void MmsJobEngine::ReleaseCopies() {
    delete message_;
    message_ = nullptr;
    delete copy_;
    copy_ = nullptr;
}

// ---- Messages that arrive without a server ----

void MmsJobEngine::SaveReceived(MmsMessage* message) {
    if (!message) return;
    if (!environment_) {
        engine_debug_printf("MMS JOB : no environment, received message dropped\n");
        delete message;
        return;
    }
    // Only one message or job is in progress at a time; others wait in received_ until EndReceived
    // takes them in order of arrival.
    if (receiving_ || state_ != kIdle || action_ != 1) {
        const std::uint32_t before = received_.count();
        // Queued as EngineObject and cast back through the same type in EndReceived, because the
        // list keeps untyped pointers. An unchanged count means the message was not queued.
        if (received_.push_back(static_cast<EngineObject*>(message)) == before) {
            engine_debug_printf("MMS JOB : no memory to queue a received message, dropped\n");
            delete message;
        }
        return;
    }
    BeginReceived(message);
}

void MmsJobEngine::BeginReceived(MmsMessage* message) {
    // One factory and one inbox folder serve every message of this kind;
    // they are kept until the engine goes.
    if (!own_factory_) {
        own_factory_ = new MmsOperationFactory;
        if (own_factory_) own_factory_->Attach(environment_->Client());
    }
    if (!own_inbox_) own_inbox_ = environment_->NewInbox();
    factory_ = own_factory_;
    inbox_ = own_inbox_;
    // Read anew for each message, so that a changed observer takes effect with the next one.
    observer_ = environment_->ReceivedObserver();
    receiving_ = true;
    received_stored_ = false;
    save_refused_ = 0;
    save_attempts_ = 0;
    cancelled_ = 0;
    MakeCopy(message);
    // A message that cannot be copied goes straight to Idle, whose Start(1) calls EndReceived: it
    // is counted as failed and the next one begins.
    Enter(copy_ ? kSaving : kIdle);
}

void MmsJobEngine::EndReceived() {
    // Cleared first; BeginReceived sets it again if another message is queued.
    receiving_ = false;
    (received_stored_ ? g_received_stored : g_received_failed).fetch_add(1);
    if (received_.is_empty()) return;
    auto* next = static_cast<MmsMessage*>(static_cast<EngineObject*>(received_.pop_front()));
    BeginReceived(next);
}

// ---- The observer's answers ----

void MmsJobEngine::RetrySave() {
    // save_attempts_ is kept: if this save is refused for room too, the count reaches 2 and the
    // observer is asked again without another bearer release.
    if (action_ == 7 && state_ == kRoom) Enter(kSaving);
}

void MmsJobEngine::GiveUp() {
    // Works from inside OnStoreNoRoom too, as action_ is set to 7 before the observer is called.
    if (action_ != 7) return;
    ReleaseCopies();
    // The user let the message go: its notification is forgotten (nothing
    // is answered), or it would be fetched again at once and the user asked
    // again, for as long as the inbox stays full.
    if (state_ == kRoom) {
        FinishJob(0);
        Enter(kIdle);
    }
}

// ---- Events ----

void MmsJobEngine::OnDone() {
    switch (action_) {
        case 2: {
            // The message must be taken out before the operation that holds it is deleted.
            MmsMessage* message = retrieve_ ? retrieve_->TakeMessage() : nullptr;
            DeleteRetrieve();
            MakeCopy(message);
            if (!copy_) {
                Enter(kIdle);
                break;
            }
            // Done before the save starts, because the save may be answered at once and lead on to
            // the accept, which uses this job.
            if (job_ && job_->IsAcknowledge()) job_->SetTransactionId(copy_->TransactionId());
            if (state_ == kRetrieving) Enter(kSaving);
            break;
        }
        case 4:
            DeleteResponse();
            // A sent accept finishes the job with flag 1, a sent reject with 0; a failed response
            // in OnFailed finishes it the same way and is not repeated.
            FinishJob(1);
            if (state_ == kAccepting) Enter(kIdle);
            break;
        case 5:
            DeleteResponse();
            FinishJob(0);
            if (state_ == kRejecting) Enter(kIdle);
            break;
        default:
            break;
    }
}

void MmsJobEngine::OnFailed() {
    switch (action_) {
        case 2: {
            std::uint8_t reject_now = 0;
            std::uint8_t status = 0;
            // Read before the operation is deleted, and the status is set on the job before
            // Rejecting is entered, since the reject sends it.
            if (retrieve_) retrieve_->TakeResult(reject_now, status);
            DeleteRetrieve();
            if (job_) job_->SetStatus(status);
            if (reject_now) {
                if (state_ == kIdle || state_ == kRetrieving) Enter(kRejecting);
            } else {
                FinishJob(0);
                if (state_ == kRetrieving) Enter(kIdle);
            }
            break;
        }
        case 4:
            DeleteResponse();
            FinishJob(1);
            if (state_ == kAccepting) Enter(kIdle);
            break;
        case 5:
            DeleteResponse();
            FinishJob(0);
            if (state_ == kRejecting) Enter(kIdle);
            break;
        default:
            break;
    }
}

void MmsJobEngine::OnAborted() {
    // Unlike a failure, an abort does not call Finish: entering Idle only deletes the job object.
    if (state_ == kRetrieving) {
        DeleteRetrieve();
        Enter(kIdle);
    } else if (state_ == kAccepting || state_ == kRejecting) {
        DeleteResponse();
        Enter(kIdle);
    }
}

void MmsJobEngine::OnRetry() {
    if (action_ == 2) {
        // The filter is asked again, so a retry can also end in a rejection or in nothing to do.
        Decide();
    } else if (action_ == 4 || action_ == 5) {
        // Repeats the response with the same operation, without entering the state again and
        // storing the phase a second time.
        Start(action_);
    }
}

void MmsJobEngine::stored(MessageReference* reference, MmsMessage* message) {
    // This is the message decoded for the save, handed back; with the message stored, the kept
    // copy is no longer needed either.
    delete message;
    ReleaseCopies();
    if (action_ != 3) {
        delete reference;
        return;
    }
    // Set before Idle is entered below, where EndReceived reads it to choose the counter.
    if (receiving_) received_stored_ = true;
    if (observer_) {
        // The reference is the observer's from here on; without an observer it is deleted.
        observer_->OnMessageStored(reference);
    } else {
        delete reference;
    }
    if (state_ != kSaving) return;
    // A retrieved message in the inbox: the server is told so.
    if (job_) {
        // Only a retrieved message has a job and thus a server to answer; a received one goes
        // straight to Idle.
        Enter(kAccepting);
    } else {
        Enter(kIdle);
    }
}

void MmsJobEngine::store_failed(MmsMessage* message, std::uint8_t code, std::uint32_t detail) {
    delete message;
    if (action_ != 3) return;
    // Example: code 5 on the first save sets save_attempts_ to 1 and enters Room, the bearer is
    // released, and OnDisconnected asks the observer, passing detail as the missing room. Code 5
    // again after RetrySave makes it 2, and the observer is asked at once.
    if (code == kNoSpace || code == kFull) {
        missing_ = detail;
        ++save_attempts_;
        if (state_ == kSaving) Enter(kRoom);
    } else {
        // The saving has ended: the copy is not kept for a retry.
        ReleaseCopies();
        // Set before Idle is entered, because that passes it to the owner in OnJobDone.
        save_refused_ = 1;
        FinishJob(1);
        if (state_ == kSaving) Enter(kIdle);
    }
}

void MmsJobEngine::OnDisconnected() {
    if (action_ != 6) return;
    // A cancel during the save or the release was only noted by Cancel; the owner hears of it now,
    // before the observer is asked.
    if (cancelled_ && owner_) owner_->OnCancelled();
    Start(7);
}
