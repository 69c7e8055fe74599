#include "mms_receive_service.h"

#include "engine_trace.h"
#include "messaging_environment.h"
#include "mms_bearer_scheduler.h"
#include "mms_client_listener.h"

void MmsReceiveService::Setup(MessagingEnvironment* environment, MmsBearerScheduler* scheduler,
                              MmsOperationFactory* factory) {
    scheduler_ = scheduler;
    if (environment &&
        !push_.SetUp(environment->Notifications(), this, environment->Settings(), environment->Network())) {
        engine_debug_printf("MMS RECEIVE : no notification filter\n");
    }
    if (factory && factory->Listener()) factory->Listener()->SetPushHandler(&push_);
    engine_.Init(this, factory, environment ? environment->Inbox() : nullptr, push_.Filter());
}

void MmsReceiveService::Run() {
    IMmsNotification* entry = push_.TakeNextEntry();
    if (entry) {
        engine_.StartJob(entry);
    } else if (scheduler_) {
        scheduler_->ServiceDone(0);
    }
}

void MmsReceiveService::RequestRun() {
    if (scheduler_) scheduler_->RequestRun(this);
}

void MmsReceiveService::OnJobDone(std::uint8_t flag) {
    if (scheduler_) scheduler_->ServiceDone(flag);
}

void MmsReceiveService::OnCancelled() {
    if (scheduler_) scheduler_->GrantWaiting();
}

void MmsReceiveService::SetObserver(MmsReceivedObserver* observer) {
    push_.SetObserver(observer);
    engine_.SetObserver(observer);
}
