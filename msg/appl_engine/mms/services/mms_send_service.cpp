#include "mms_send_service.h"

#include "SimMms.h"
#include "engine_trace.h"
#include "messaging_environment.h"
#include "mms_bearer_scheduler.h"
#include "mms_message.h"
#include "mms_client_listener.h"
#include "os_mem.h"
#include "settings_records.h"

namespace {

// The client code of a message that is gone (a stale reference): the job
// ends without a failure.
constexpr std::uint8_t kGone = 4;
// The client codes of a folder without room.
constexpr std::uint8_t kNoSpace = 5;
constexpr std::uint8_t kFull = 6;
// What a request that could not be submitted is refused with.
constexpr std::uint8_t kNotSubmitted = 1;

// The find of the next message to send: of any type but failed, the oldest.
constexpr std::uint32_t kFindNotOfType = 1;
constexpr std::uint32_t kFindOldest = 2;

}  // namespace

// ---- Outbox requests ----

void MmsOutboxRequest::Attach(MmsOutboxFinder* finder, Folder* outbox) {
    finder_ = finder;
    outbox_ = outbox;
}

void MmsOutboxRequest::Finish(bool run) { finder_->Finished(this, run); }

void MmsOutboxRequest::Refused(std::uint8_t code) {
    if (listener_) listener_->OnRefused(code);
}

MmsOutboxSaveRequest::MmsOutboxSaveRequest(MmsMessage* message, MmsSendRequestListener* listener)
    : MmsOutboxRequest(listener), message_(message) {}

MmsOutboxSaveRequest::~MmsOutboxSaveRequest() { delete message_; }

void MmsOutboxSaveRequest::Begin() {
    MmsMessage* message = message_;
    message_ = nullptr;
    if (!outbox_ || !message) {
        delete message;
        Refused(kNotSubmitted);
        Finish(false);
        return;
    }
    // The answer may come before the call returns; a refused submit has
    // deleted the message and answers nothing.
    if (outbox_->store_message(this, message) != 0) {
        Refused(kNotSubmitted);
        Finish(false);
    }
}

void MmsOutboxSaveRequest::stored(MessageReference* reference, MmsMessage* message) {
    if (listener_) {
        listener_->OnQueued(reference, message);
    } else {
        delete reference;
        delete message;
    }
    Finish(true);
}

void MmsOutboxSaveRequest::store_failed(MmsMessage* message, std::uint8_t code, std::uint32_t detail) {
    if (listener_ && (code == kNoSpace || code == kFull)) {
        listener_->OnNoRoom(message, code, detail);
    } else {
        delete message;
        Refused(code);
    }
    Finish(false);
}

MmsOutboxMoveRequest::MmsOutboxMoveRequest(MessageReference* reference, MmsSendRequestListener* listener)
    : MmsOutboxRequest(listener), reference_(reference) {}

MmsOutboxMoveRequest::~MmsOutboxMoveRequest() { delete reference_; }

void MmsOutboxMoveRequest::Begin() {
    if (!reference_ || !outbox_ || reference_->move_to(this, outbox_) != 0) Failed(kNotSubmitted);
}

void MmsOutboxMoveRequest::Failed(std::uint8_t code) {
    if (listener_) {
        if (code == kGone) {
            listener_->OnGone();
        } else {
            listener_->OnRefused(code);
        }
    }
    Finish(false);
}

void MmsOutboxMoveRequest::moved(MessageReference* reference) {
    // The old reference's answer is the last thing it does.
    delete reference_;
    reference_ = reference;
    if (!reference_) {
        Failed(kNotSubmitted);
        return;
    }
    reference_->set_type(MMS_OUTBOX_WAITING);
    if (reference_->store_attributes(this, false) != 0) Failed(kNotSubmitted);
}

void MmsOutboxMoveRequest::move_failed(std::uint8_t code) { Failed(code); }

void MmsOutboxMoveRequest::attributes_stored() {
    MessageReference* reference = reference_;
    reference_ = nullptr;
    if (listener_) {
        listener_->OnQueued(reference, nullptr);
    } else {
        delete reference;
    }
    Finish(true);
}

void MmsOutboxMoveRequest::storing_failed(std::uint8_t code) { Failed(code); }

void MmsOutboxMoveRequest::loaded(MmsMessage* message) { delete message; }
void MmsOutboxMoveRequest::rewrite_failed(MmsMessage* message, std::uint8_t, std::uint32_t) { delete message; }
void MmsOutboxMoveRequest::rewritten(MmsMessage* message) { delete message; }

// ---- Outbox finder ----

MmsOutboxFinder::MmsOutboxFinder() : requests_(true, &virtual_item_deleter) {}

MmsOutboxFinder::~MmsOutboxFinder() { requests_.clear(); }

void MmsOutboxFinder::Setup(MmsSendCallback* callback, Folder* outbox) {
    callback_ = callback;
    outbox_ = outbox;
}

void MmsOutboxFinder::Find() {
    if (!outbox_ || outbox_->find_message(this, MMS_OUTBOX_FAILED, kFindNotOfType, kFindOldest) != 0) {
        NothingFound();
    }
}

void MmsOutboxFinder::found(MessageReference* reference) {
    if (!reference) {
        NothingFound();
        return;
    }
    pending_ = 1;
    if (callback_) {
        callback_->OnFound(reference);
    } else {
        delete reference;
    }
}

void MmsOutboxFinder::failed(std::uint8_t) { NothingFound(); }

void MmsOutboxFinder::NothingFound() {
    pending_ = 0;
    if (callback_) callback_->OnNothingFound();
}

void MmsOutboxFinder::Add(MmsOutboxRequest* request) {
    if (!request) return;
    const std::uint32_t before = requests_.count();
    if (requests_.push_back(static_cast<EngineObject*>(request)) == before) {
        engine_debug_printf("MMS SEND : no memory for an outbox request\n");
        delete request;
        return;
    }
    request->Attach(this, outbox_);
    request->Begin();
}

void MmsOutboxFinder::Finished(MmsOutboxRequest* request, bool run) {
    requests_.remove_item(static_cast<EngineObject*>(request));
    delete request;
    if (run) {
        pending_ = 1;
        if (callback_) callback_->RequestRun();
    }
}

// ---- Outbox sender ----

MmsOutboxSender::~MmsOutboxSender() {
    delete operation_;
    delete message_;
    delete reference_;
}

void MmsOutboxSender::Setup(MmsSendCallback* service, MmsOperationFactory* factory, Folder* sent,
                            MmsSettingsRecord* settings) {
    service_ = service;
    factory_ = factory;
    sent_ = sent;
    settings_ = settings;
    Enter(kIdle);
}

void MmsOutboxSender::Enter(State state) {
    state_ = state;
    switch (state) {
        case kIdle:
            Step(1);
            break;
        case kSending:
            Step(2);
            break;
        case kCompleting: {
            bool keep = false;
            if (settings_) {
                settings_->load(0);
                keep = settings_->setting4() && settings_->setting4()->value() != 0;
            }
            Step(keep ? 6 : 7);
            break;
        }
        case kFailing:
            Step(9);
            break;
    }
}

void MmsOutboxSender::DropOperation() {
    delete operation_;
    operation_ = nullptr;
}

void MmsOutboxSender::EndWith(std::uint8_t code) {
    if (code != kGone) failure_ = 1;
    Enter(kIdle);
}

void MmsOutboxSender::Step(std::uint32_t step) {
    step_ = step;
    switch (step) {
        case 1:
            if (jobs_started_ >= 1) {
                delete reference_;
                reference_ = nullptr;
                if (service_) service_->OnSenderDone(failure_);
            }
            break;
        case 2:
            // The answer may come before the call returns.
            if (!reference_ || reference_->read(this) != 0) {
                DropOperation();
                EndWith(kNotSubmitted);
            }
            break;
        case 3: {
            MmsMessage* message = message_;
            message_ = nullptr;
            if (!operation_ && factory_) operation_ = factory_->CreateSend(this);
            if (!operation_) {
                engine_debug_printf("MMS SEND : no send operation\n");
                delete message;
                if (sent_listener_) sent_listener_->OnSendFailed();
                Enter(kFailing);
                break;
            }
            operation_->Start(message);
            break;
        }
        case 5:
            if (operation_) operation_->Cancel();
            break;
        case 6:
            if (!reference_ || reference_->move_to(this, sent_) != 0) EndWith(kNotSubmitted);
            break;
        case 7:
            if (!reference_ || reference_->remove(this) != 0) EndWith(kNotSubmitted);
            break;
        case 8:
        case 9:
            if (!reference_) {
                EndWith(kNotSubmitted);
                break;
            }
            reference_->set_type(step == 8 ? MMS_OUTBOX_SENT : MMS_OUTBOX_FAILED);
            if (reference_->store_attributes(this, false) != 0) EndWith(kNotSubmitted);
            break;
        default:
            break;
    }
}

void MmsOutboxSender::OnFound(MessageReference* reference) {
    if (step_ != 1) {
        delete reference;
        return;
    }
    reference_ = reference;
    failure_ = 0;
    ++jobs_started_;
    Enter(kSending);
}

void MmsOutboxSender::Cancel() {
    if (step_ == 2) {
        step_ = 4;
    } else if (step_ == 3) {
        Step(5);
    }
}

void MmsOutboxSender::loaded(MmsMessage* message) {
    if (step_ == 4) {
        delete message;
        Enter(kIdle);
        return;
    }
    if (step_ != 2 || !message) {
        delete message;
        return;
    }
    delete message_;
    message_ = message;
    // The PC's outbox folder takes the message's encoding when it is
    // configured.
    int written = -1;
    if (!message_->IsExpanded()) {
        written = SimMmsOutboxWrite(message_->Pdu(), message_->PduLength());
    } else {
        std::uint8_t* pdu = nullptr;
        std::uint32_t length = 0;
        if (message_->TakeEncoded(pdu, length, false) == MMS_OK) {
            written = SimMmsOutboxWrite(pdu, length);
            os_block_dealloc(pdu);
        }
    }
    if (written == 0) {
        delete message_;
        message_ = nullptr;
        Enter(kCompleting);
    } else {
        Step(3);
    }
}

void MmsOutboxSender::load_failed(std::uint8_t code) {
    if (step_ != 2 && step_ != 4) return;
    DropOperation();
    EndWith(code);
}

void MmsOutboxSender::OnDone() {
    if (step_ != 3 && step_ != 5) return;
    DropOperation();
    if (sent_listener_) sent_listener_->OnSent();
    Enter(kCompleting);
}

void MmsOutboxSender::OnFailed() {
    if (step_ != 3 && step_ != 5) return;
    DropOperation();
    if (sent_listener_) sent_listener_->OnSendFailed();
    Enter(kFailing);
}

void MmsOutboxSender::OnAborted() {
    if (step_ != 5) return;
    DropOperation();
    Enter(kIdle);
}

void MmsOutboxSender::OnRetry() {
    if (step_ == 3) {
        Step(2);
    } else if (step_ == 5) {
        DropOperation();
        Enter(kIdle);
    }
}

void MmsOutboxSender::moved(MessageReference* reference) {
    if (step_ != 6) {
        delete reference;
        return;
    }
    // The old reference's answer is the last thing it does.
    delete reference_;
    reference_ = reference;
    Step(8);
}

void MmsOutboxSender::move_failed(std::uint8_t code) {
    if (step_ == 6) EndWith(code);
}

void MmsOutboxSender::deleted() {
    if (step_ == 7) Enter(kIdle);
}

void MmsOutboxSender::delete_failed(std::uint8_t code) {
    if (step_ == 7) EndWith(code);
}

void MmsOutboxSender::attributes_stored() {
    if (step_ == 8 || step_ == 9) Enter(kIdle);
}

void MmsOutboxSender::storing_failed(std::uint8_t code) {
    if (step_ == 8 || step_ == 9) EndWith(code);
}

void MmsOutboxSender::rewrite_failed(MmsMessage* message, std::uint8_t, std::uint32_t) { delete message; }
void MmsOutboxSender::rewritten(MmsMessage* message) { delete message; }

// ---- Send service ----

void MmsSendService::Setup(MessagingEnvironment* environment, MmsBearerScheduler* scheduler,
                           MmsOperationFactory* factory) {
    scheduler_ = scheduler;
    finder_.Setup(this, environment ? environment->Outbox() : nullptr);
    sender_.Setup(this, factory, environment ? environment->Sent() : nullptr,
                  environment ? environment->Settings() : nullptr);
}

void MmsSendService::SendNew(MmsMessage* message, MmsSendRequestListener* listener) {
    auto* request = new MmsOutboxSaveRequest(message, listener);
    if (!request) {
        delete message;
        if (listener) listener->OnRefused(kNotSubmitted);
        return;
    }
    finder_.Add(request);
}

void MmsSendService::SendStored(MessageReference* reference, MmsSendRequestListener* listener) {
    auto* request = new MmsOutboxMoveRequest(reference, listener);
    if (!request) {
        delete reference;
        if (listener) listener->OnRefused(kNotSubmitted);
        return;
    }
    finder_.Add(request);
}

void MmsSendService::RequestRun() {
    if (scheduler_) scheduler_->RequestRun(this);
}

void MmsSendService::OnNothingFound() {
    if (scheduler_) scheduler_->ServiceDone(0);
}

void MmsSendService::OnSenderDone(std::uint8_t stop) {
    if (scheduler_) scheduler_->ServiceDone(stop);
}
