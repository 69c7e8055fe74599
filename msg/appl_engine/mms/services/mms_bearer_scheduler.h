// MmsBearerScheduler: runs at most one of the MMS engine's services at a
// time while it holds the data bearer, and gives the bearer up when another
// part of the phone asks for it. After Start it waits 60 s for the phone
// to settle before the first service runs. A service that ends with the
// stop flag set (a storage failure) leaves the scheduler stopped for good:
// it only grants the bearer from then on.
//
// Runs in the task of the engine's server object; nothing is locked.
#pragma once

#include <cstdint>

#include "engine_heap.h"
#include "mms_client.h"
#include "mms_service.h"
#include "pointer_list.h"
#include "task_dispatcher.h"

class MmsBearerScheduler final : public EngineObject, public EngineTimerClient, public MmsDisconnectToken {
public:
    enum State : std::uint32_t {
        kCreated = 1,
        kSettling = 2,
        kIdle = 3,
        kRunning = 4,
        kReleasing = 5,
        kGranting = 6,
        kStopped = 7,
    };
    static constexpr std::uint32_t kSettlingMs = 60000;

    MmsBearerScheduler();
    // Deletes the timer and the waiting requesters' entries (the requesters
    // are not told).
    ~MmsBearerScheduler() override;

    // factory: releases the bearer (not owned); services: IMmsService
    // pointers in the order they are offered the bearer (not owned).
    void Setup(MmsOperationFactory* factory, PointerList* services);
    void Start();
    // A service with new work; taken only while Idle.
    void RequestRun(IMmsService* service);
    // The current service has ended its work.
    void ServiceDone(std::uint8_t stop);
    void AddRequester(MmsBearerRequester* requester);
    void RemoveRequester(MmsBearerRequester* requester);
    // Every waiting requester not yet granted is granted (a service that
    // has let the bearer go while it waits on the user).
    void GrantWaiting();

    // The settling timer's expiry.
    void OnTimer();
    // The bearer has been released.
    void OnDisconnected() override;

    State state() const { return state_; }
    std::uint8_t stop() const { return stop_; }
    IMmsService* current() const { return current_; }
    std::uint32_t waiting() const { return waiting_.count(); }
    bool timer_running() const { return timer_ != nullptr; }

private:
    struct Waiting {
        MmsBearerRequester* requester;
        std::uint8_t granted;
    };

    void timer_expired(TimerRef* owner) override;
    void Enter(State state);
    // The first service in list order that has work, or null.
    IMmsService* NextWithWork() const;
    Waiting* Find(MmsBearerRequester* requester);
    void ReleaseBearer();

    PointerList waiting_;
    TimerRef* timer_ = nullptr;
    State state_ = kCreated;
    std::uint8_t stop_ = 0;
    IMmsService* current_ = nullptr;
    MmsOperationFactory* factory_ = nullptr;
    PointerList* services_ = nullptr;
};
