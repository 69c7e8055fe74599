// A one-shot millisecond timer of the MMS engine over an engine timer of
// the running task. The framework counts a timer in 16-bit ticks of 5 ms
// (at most 327,675 ms); a longer time runs in steps, and the listener is
// told once, when the whole time has passed.
//
// Runs in the task of the engine's server object; nothing is locked.
#pragma once

#include <cstdint>

#include "engine_heap.h"
#include "task_dispatcher.h"

class MmsTimerListener {
public:
    virtual ~MmsTimerListener() = default;
    virtual void OnTimer() = 0;
};

class MmsTimer final : public EngineObject, public EngineTimerClient {
public:
    // The longest step one framework timer runs.
    static constexpr std::uint32_t kMaxStepMs = 0xFFFFu * 5u;

    explicit MmsTimer(MmsTimerListener* listener);
    // Stops the timer.
    ~MmsTimer() override;

    // (Re)starts with the time. Without a framework timer (no memory, or
    // the task has none) the timer counts as running but never expires by
    // itself.
    void Start(std::uint32_t ms);
    void Stop();
    bool IsRunning() const { return running_ != 0; }
    // The time still to run after the current step.
    std::uint32_t RemainingAfterStep() const { return remaining_; }
    // The length of the current step.
    std::uint32_t StepMs() const { return step_; }

    // The framework timer's expiry: the next step, or the listener's
    // OnTimer once nothing remains. An expiry while stopped is ignored.
    void timer_expired(TimerRef* owner) override;

private:
    void Step();

    MmsTimerListener* listener_;
    OneShotTimerRef* timer_ = nullptr;
    std::uint32_t remaining_ = 0;
    std::uint32_t step_ = 0;
    std::uint8_t running_ = 0;
};
