/*
 * Shares the data bearer between the engine's services and outside requesters through one state
 * machine, in which Enter both records a state and does its work. Setup comes before Start; the
 * settling timer then leads to Idle, where the first service with work is run. After ServiceDone
 * the next service with work runs at once if nobody waits and the stop flag is not 1; otherwise
 * the bearer is released and OnDisconnected chooses granting, idle or stopped. The list of waiting
 * requesters steers these turns and may change during a callback to a requester.
 */
#include "mms_bearer_scheduler.h"

#include "engine_trace.h"
#include "mms_client_listener.h"

MmsBearerScheduler::MmsBearerScheduler() : waiting_(true) {}

MmsBearerScheduler::~MmsBearerScheduler() {
    delete timer_;
    timer_ = nullptr;
    waiting_.clear();
}

void MmsBearerScheduler::Setup(MmsOperationFactory* factory, PointerList* services) {
    factory_ = factory;
    services_ = services;
    Enter(kCreated);
}

void MmsBearerScheduler::Start() {
    if (state_ == kCreated) Enter(kSettling);
}

IMmsService* MmsBearerScheduler::NextWithWork() const {
    if (!services_) return nullptr;
    for (services_->reset_cursor(); !services_->at_end(); services_->advance()) {
        auto* service = static_cast<IMmsService*>(services_->current());
        if (service && service->HasWork()) return service;
    }
    return nullptr;
}

MmsBearerScheduler::Waiting* MmsBearerScheduler::Find(MmsBearerRequester* requester) {
    // On a hit the list's cursor stays on the entry found; RemoveRequester relies on this when it
    // calls remove_current straight afterwards.
    for (waiting_.reset_cursor(); !waiting_.at_end(); waiting_.advance()) {
        auto* w = static_cast<Waiting*>(waiting_.current());
        if (w->requester == requester) return w;
    }
    return nullptr;
}

void MmsBearerScheduler::GrantWaiting() {
    // A requester told may add or remove requesters: the list is walked
    // again from the front after each grant.
    for (;;) {
        Waiting* next = nullptr;
        for (waiting_.reset_cursor(); !waiting_.at_end() && !next; waiting_.advance()) {
            auto* w = static_cast<Waiting*>(waiting_.current());
            if (!w->granted) next = w;
        }
        if (!next) return;
        // Marked before the call, so that a requester calling back into the scheduler is not
        // granted twice. It may also remove itself, so next is not touched afterwards.
        next->granted = 1;
        next->requester->OnBearer(MMS_BEARER_GRANTED);
    }
}

void MmsBearerScheduler::ReleaseBearer() {
    if (!factory_) {
        // Nothing holds a bearer that could be released.
        OnDisconnected();
        return;
    }
    factory_->ReleaseBearer(static_cast<MmsDisconnectToken*>(this));
}

void MmsBearerScheduler::Enter(State state) {
    // Set before the work below, which can answer at once: without a factory, ReleaseBearer calls
    // OnDisconnected directly, and that returns unless the state is already Releasing.
    state_ = state;
    switch (state) {
        case kSettling:
            delete timer_;
            timer_ = engine_one_shot_timer(this);
            if (timer_) {
                timer_->start(kSettlingMs);
            } else {
                engine_debug_printf("MMS SCHEDULER : no settling timer\n");
            }
            break;
        case kIdle:
            // With no service ready the state stays Idle until RequestRun or AddRequester moves it
            // on.
            if (IMmsService* service = NextWithWork()) {
                current_ = service;
                Enter(kRunning);
            }
            break;
        case kRunning:
            if (current_) current_->Run();
            break;
        case kReleasing:
            ReleaseBearer();
            break;
        case kGranting:
            GrantWaiting();
            break;
        case kCreated:
        case kStopped:
            break;
    }
}

void MmsBearerScheduler::timer_expired(TimerRef*) { OnTimer(); }

void MmsBearerScheduler::OnTimer() {
    if (state_ != kSettling) return;
    delete timer_;
    timer_ = nullptr;
    // Requesters added while settling were granted at once. As long as one is still listed,
    // Granting holds the services back until RemoveRequester empties the list.
    Enter(waiting_.is_empty() ? kIdle : kGranting);
}

void MmsBearerScheduler::RequestRun(IMmsService* service) {
    // A request in another state is dropped, not queued; NextWithWork finds the service through
    // HasWork when the scheduler next looks for work.
    if (state_ != kIdle || !service) return;
    current_ = service;
    Enter(kRunning);
}

void MmsBearerScheduler::ServiceDone(std::uint8_t stop) {
    if (state_ != kRunning) return;
    stop_ = stop;
    // With stop 1 and a requester waiting, the path is Releasing, Granting and, once the last
    // requester is removed, Stopped. With stop 0 it ends in Idle instead and the services go on.
    if (waiting_.is_empty() && stop_ != 1) {
        if (IMmsService* service = NextWithWork()) {
            current_ = service;
            Enter(kRunning);
            return;
        }
    }
    Enter(kReleasing);
}

void MmsBearerScheduler::OnDisconnected() {
    if (state_ != kReleasing) return;
    if (waiting_.is_empty()) {
        Enter(stop_ == 1 ? kStopped : kIdle);
    } else {
        Enter(kGranting);
    }
}

void MmsBearerScheduler::AddRequester(MmsBearerRequester* requester) {
    if (!requester) return;
    auto* w = static_cast<Waiting*>(engine_alloc(sizeof(Waiting)));
    if (!w) {
        engine_debug_printf("MMS SCHEDULER : no memory for a requester\n");
        return;
    }
    w->requester = requester;
    w->granted = 0;
    const std::uint32_t before = waiting_.count();
    // push_back returns the new count, so an unchanged count means the entry was not added and
    // must be freed here.
    if (waiting_.push_back(w) == before) {
        engine_free(w);
        return;
    }
    switch (state_) {
        case kCreated:
        case kSettling:
        case kGranting:
        case kStopped:
            GrantWaiting();
            break;
        case kIdle:
            Enter(kGranting);
            break;
        case kRunning:
            // The service is only asked to yield; the grant comes later, after ServiceDone and the
            // release, or when GrantWaiting is called.
            if (current_) current_->Yield();
            break;
        case kReleasing:
            // OnDisconnected will find the list no longer empty and grant then.
            break;
    }
}

void MmsBearerScheduler::RemoveRequester(MmsBearerRequester* requester) {
    if (!requester) return;
    Waiting* w = Find(requester);
    if (!w) {
        requester->OnBearer(MMS_BEARER_NOT_WAITING);
        return;
    }
    // A requester not yet granted hears WITHDRAWN and then REMOVED; a granted one hears only
    // REMOVED.
    if (!w->granted) requester->OnBearer(MMS_BEARER_WITHDRAWN);
    // The requester told may have changed the list: look again.
    if ((w = Find(requester)) != nullptr) waiting_.remove_current(true);
    requester->OnBearer(MMS_BEARER_REMOVED);
    if (!waiting_.is_empty()) return;
    // The last requester has gone, so a service asked to yield may go on. In Releasing nothing is
    // done, since OnDisconnected tests the list itself.
    if (state_ == kRunning) {
        if (current_) current_->Resume();
    } else if (state_ == kGranting) {
        Enter(stop_ == 1 ? kStopped : kIdle);
    }
}
