/*
 * Splits a time too long for one framework timer into steps. Start sets the whole time, Step runs
 * the next part, and timer_expired either takes another step or tells the listener.
 */
#include "mms_timer.h"

#include "engine_trace.h"

MmsTimer::MmsTimer(MmsTimerListener* listener) : listener_(listener) {}

MmsTimer::~MmsTimer() { delete timer_; }

void MmsTimer::Start(std::uint32_t ms) {
    if (!timer_) {
        timer_ = engine_one_shot_timer(this);
        // Told once: a task without framework timers has none for any.
        static bool told = false;
        if (!timer_ && !told) {
            told = true;
            engine_debug_printf("MMS TIMER : no framework timer, %u ms not timed\n", unsigned(ms));
        }
    }
    remaining_ = ms;
    running_ = 1;
    Step();
}

void MmsTimer::Step() {
    // 600,000 ms runs as 327,675 ms and then 272,325 ms; remaining_ is 0 during the last step,
    // which makes its expiry the final one.
    step_ = remaining_ > kMaxStepMs ? kMaxStepMs : remaining_;
    remaining_ -= step_;
    if (timer_) timer_->start(step_);
}

void MmsTimer::Stop() {
    if (timer_) timer_->stop();
    running_ = 0;
    remaining_ = 0;
    step_ = 0;
}

void MmsTimer::timer_expired(TimerRef*) {
    if (!running_) return;
    if (remaining_ > 0) {
        Step();
        return;
    }
    running_ = 0;
    step_ = 0;
    // The listener may delete the timer.
    if (listener_) listener_->OnTimer();
}
