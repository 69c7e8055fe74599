/*
 * Owns the parts of the MMS engine, connects them once in Activate and passes calls on to the part
 * concerned. Sends go to the send service, bearer requests to the scheduler, and complete messages
 * from outside the network to a job engine made on first use. The receive service and that job
 * engine share one observer of received messages, so its answers are offered to both. The C
 * functions at the end wrap the same calls and give access to the current engine.
 */
#include "mms_engine.h"

#include "engine_trace.h"
#include "messaging_environment.h"
#include "mms_bearer_scheduler.h"
#include "mms_client_listener.h"
#include "mms_job_engine.h"
#include "mms_message.h"
#include "mms_receive_service.h"
#include "mms_received_observer.h"
#include "mms_send_service.h"

namespace {

// The engine constructed last; null again once that one is deleted.
MmsEngine* g_engine = nullptr;

}  // namespace

MmsEngine::MmsEngine(MessagingEnvironment* environment) : environment_(environment) {
    factory_ = new MmsOperationFactory;
    scheduler_ = new MmsBearerScheduler;
    receive_ = new MmsReceiveService;
    send_ = new MmsSendService;
    services_ = new PointerList(false);
    // A part that could not be made stays null, which is why the methods below test the pointers
    // before use.
    if (!factory_ || !scheduler_ || !receive_ || !send_ || !services_) {
        engine_debug_printf("MMS ENGINE : no memory for its parts\n");
    }
    g_engine = this;
}

MmsEngine::~MmsEngine() {
    // An engine that a later one has replaced must not clear the later one's entry.
    if (g_engine == this) g_engine = nullptr;
    // The services, the scheduler and the saver were given pointers to the factory or the
    // environment, so those two are deleted last.
    delete send_;
    delete receive_;
    delete scheduler_;
    delete services_;
    delete saver_;
    delete factory_;
    delete environment_;
}

void MmsEngine::Activate() {
    // A second run would put the services into the list twice.
    if (activated_) return;
    activated_ = true;
    if (services_) {
        // The list keeps untyped pointers and the scheduler casts them back to IMmsService. The
        // cast must therefore be made before the push, as a base class's address can differ from
        // the object's.
        if (send_) services_->push_back(static_cast<IMmsService*>(send_));
        if (receive_) services_->push_back(static_cast<IMmsService*>(receive_));
    }
    if (factory_ && environment_) {
        factory_->Attach(environment_->Client());
        environment_->AttachFactory(factory_);
    }
    if (factory_ && factory_->Listener()) {
        factory_->Listener()->SetSettingsListener(this);
        factory_->Listener()->SetConnectionListener(this);
    }
    if (scheduler_) scheduler_->Setup(factory_, services_);
    if (send_) {
        send_->Setup(environment_, scheduler_, factory_);
        send_->SetSentListener(this);
    }
    if (receive_) {
        receive_->Setup(environment_, scheduler_, factory_);
        // Takes over an observer that the environment already holds; later changes come through
        // SetReceivedObserver.
        receive_->SetObserver(environment_ ? environment_->ReceivedObserver() : nullptr);
    }
    if (factory_) factory_->ActivateClient();
    // Comes last: Start arms the timer that leads to the first service run, and the services must
    // be set up by then.
    if (scheduler_) scheduler_->Start();
}

void MmsEngine::OnNoServerAddress() {
    engine_debug_printf("MMS ENGINE : no MMS server address in the WAP settings\n");
}

void MmsEngine::SendNew(MmsMessage* message, MmsSendRequestListener* listener) {
    if (!send_) {
        // The message is taken even when it is refused, so the caller must not use it after this
        // call.
        delete message;
        if (listener) listener->OnRefused(1);
        return;
    }
    send_->SendNew(message, listener);
}

void MmsEngine::SendStored(MessageReference* reference, MmsSendRequestListener* listener) {
    if (!send_) {
        delete reference;
        if (listener) listener->OnRefused(1);
        return;
    }
    send_->SendStored(reference, listener);
}

void MmsEngine::AddRequester(MmsBearerRequester* requester) {
    if (scheduler_) scheduler_->AddRequester(requester);
}

void MmsEngine::RemoveRequester(MmsBearerRequester* requester) {
    if (scheduler_) scheduler_->RemoveRequester(requester);
}

void MmsEngine::SetReceivedObserver(MmsReceivedObserver* observer) {
    if (environment_) environment_->SetReceivedObserver(observer);
    if (receive_) receive_->SetObserver(observer);
    // The saver reads the environment's observer when it begins a message; this call also reaches
    // the message it is saving now.
    if (saver_) saver_->SetObserver(observer);
}

void MmsEngine::RetrySave() {
    // Only the engine that waits on the observer acts on its answer.
    if (receive_) receive_->job_engine().RetrySave();
    if (saver_) saver_->RetrySave();
}

void MmsEngine::GiveUp() {
    if (receive_) receive_->job_engine().GiveUp();
    if (saver_) saver_->GiveUp();
}

void MmsEngine::SaveReceived(MmsMessage* message) {
    if (!saver_) {
        saver_ = new MmsJobEngine;
        if (!saver_) {
            engine_debug_printf("MMS ENGINE : no memory for the saver of received messages\n");
            delete message;
            return;
        }
        // Both calls must precede SaveReceived: without an environment it drops the message, and
        // Init brings the job engine to Idle, where a message is begun at once instead of queued.
        // BeginReceived fills in the factory and the inbox left null here.
        saver_->SetEnvironment(environment_);
        saver_->Init(nullptr, nullptr, nullptr, nullptr);
    }
    saver_->SaveReceived(message);
}

// ---- The C functions ----

namespace {

class CallbackObserver final : public EngineObject, public MmsReceivedObserver {
public:
    CallbackObserver(void* context, mms_received_stored_fn stored, mms_received_no_room_fn no_room)
        : context_(context), stored_(stored), no_room_(no_room) {}
    // The reference passes to the callback: the job engine does not delete it after this call.
    void OnMessageStored(MessageReference* reference) override { stored_(context_, reference); }
    // The message stays the job engine's, which still needs it if the save is tried again, so the
    // callback must not delete it.
    void OnStoreNoRoom(MmsMessage* message, std::uint32_t missing) override { no_room_(context_, message, missing); }

private:
    void* context_;
    mms_received_stored_fn stored_;
    mms_received_no_room_fn no_room_;
};

}  // namespace

extern "C" {

MmsReceivedObserver* mms_received_observer_new(void* context, mms_received_stored_fn stored,
                                               mms_received_no_room_fn no_room) {
    // Both callbacks are required, because CallbackObserver calls them without a test.
    if (!stored || !no_room) return nullptr;
    return new CallbackObserver(context, stored, no_room);
}

void mms_received_observer_delete(MmsReceivedObserver* observer) {
    // The cast is unchecked, so pass only an observer from mms_received_observer_new, or null.
    // Take it away from the engine first, which keeps the bare pointer.
    delete static_cast<CallbackObserver*>(observer);
}

void mms_engine_set_received_observer(MmsEngine* engine, MmsReceivedObserver* observer) {
    if (engine) engine->SetReceivedObserver(observer);
}

void mms_engine_retry_save(MmsEngine* engine) {
    if (engine) engine->RetrySave();
}

void mms_engine_give_up(MmsEngine* engine) {
    if (engine) engine->GiveUp();
}

// Null while no engine is registered.
MmsEngine* mms_engine_current() { return g_engine; }

}  // extern "C"
