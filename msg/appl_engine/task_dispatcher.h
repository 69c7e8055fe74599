// The dispatcher of a task's engine objects: which message link serves
// which KMF resource, the task's subscriptions built from what the links
// want to hear, and the task's engine timers. One per EngineServer; the
// first one made in a task is the task's (current()).
#pragma once

#include <cstdint>

#include "engine_heap.h"
#include "engine_message.h"
#include "pointer_map.h"

class TimerRef;

class TaskDispatcher : public EngineObject {
public:
    // connection: the task's ConnLayerEntity framework object (not owned).
    // Enters itself in the registry under the running task unless the task
    // has a dispatcher already.
    explicit TaskDispatcher(void* connection);
    // Frees the subscription list (taking it back from the comm manager
    // while the connection object is still registered, so the dispatcher
    // goes before its connection object), leaves the registry, deletes the
    // timer map and the link table (not the links).
    ~TaskDispatcher() override;

    // The dispatcher of the running phone task, or null.
    static TaskDispatcher* current();

    void* connection_object() const { return connection_; }

    // A second link for a resource is not entered.
    void register_link(MessageLink* link, std::uint8_t resource);
    // Takes the link out of the table (a link being destroyed): nothing is
    // dispatched to it afterwards.
    void unregister_link(MessageLink* link);
    // The payload of a received KMF message (its link header in the 8 bytes
    // before it): to the link of its resource, which takes it over, or freed.
    void dispatch(std::uint8_t* payload);
    // Rebuilds and installs the task's subscription list: the number of
    // indication ids installed (the comm manager gives no result of its
    // own), 0 when there is nothing to subscribe (nothing installed; a list
    // installed before is taken back from the comm manager).
    int update_subscriptions();

    // The timer map: framework timer handle -> EngineTimer.
    void add_timer(std::uint32_t handle, class EngineTimer* timer);
    void remove_timer(std::uint32_t handle);
    // The expiry of a framework timer: the timer's client told with the
    // timer's owner; an unknown handle is ignored.
    void timer_expired(std::uint32_t handle);

private:
    void* connection_;
    std::uint16_t* subscriptions_ = nullptr;
    // What the comm manager is given: its lists of lists end with a null.
    const std::uint16_t* subscriptions_ref_[2] = {nullptr, nullptr};
    bool installed_ = false;
    PointerMap* links_ = nullptr;
    PointerMap* timers_ = nullptr;
};

// Told when an engine timer expires, with the timer's owner.
class EngineTimerClient {
public:
    virtual ~EngineTimerClient() = default;
    virtual void timer_expired(TimerRef* owner) = 0;
};

// A millisecond timer over a framework timer of the running task (one
// framework tick is 5 ms).
class EngineTimer : public EngineObject {
public:
    EngineTimer(std::uint32_t handle, EngineTimerClient* client);
    // Stops and deletes the framework timer and leaves the current
    // dispatcher's timer map.
    ~EngineTimer() override;

    // No framework tick left (not running, or expired).
    virtual bool is_idle();
    // Restarts with ms / 5 ticks.
    virtual void start(std::uint32_t ms);
    virtual void stop();
    // Ticks left, times 5.
    virtual std::uint32_t remaining_ms();

    EngineTimerClient* client() const { return client_; }
    TimerRef* owner() const { return owner_; }
    void set_owner(TimerRef* owner) { owner_ = owner; }
    std::uint32_t handle() const { return handle_; }

private:
    EngineTimerClient* client_;
    TimerRef* owner_ = nullptr;
    std::uint32_t handle_;
};

// Holds and owns an EngineTimer; its operations are the timer's.
class TimerRef : public EngineObject {
public:
    explicit TimerRef(EngineTimer* timer);
    ~TimerRef() override;

    bool is_idle() { return timer_->is_idle(); }
    void start(std::uint32_t ms) { timer_->start(ms); }
    void stop() { timer_->stop(); }
    std::uint32_t remaining_ms() { return timer_->remaining_ms(); }
    EngineTimer* timer() const { return timer_; }

private:
    EngineTimer* timer_;
};

class OneShotTimerRef : public TimerRef {
public:
    using TimerRef::TimerRef;
    ~OneShotTimerRef() override;
};

class PeriodicTimerRef : public TimerRef {
public:
    using TimerRef::TimerRef;
    ~PeriodicTimerRef() override;
};

// A framework timer of type 1 (one-shot) or 3 (periodic) of the running
// task's dispatcher, owned by the returned reference; null when no memory
// or no framework timer can be had, or the task has no dispatcher.
OneShotTimerRef* engine_one_shot_timer(EngineTimerClient* client);
PeriodicTimerRef* engine_periodic_timer(EngineTimerClient* client);
