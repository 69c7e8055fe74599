// The driver task of the infrared scenarios and their task table.
#include "irda_scenario_support.h"

#include <gtest/gtest.h>

#include <memory>
#include <mutex>
#include <thread>

#include "irda_harness.h"
#include "irda_mgr.h"

namespace irda_scenario {

namespace {

std::mutex g_lock;
std::function<void()> g_work;
// True at the start, so the driver idles until work is handed over; changed together with g_work
// under g_lock.
bool g_done = true;
void (*g_body)() = nullptr;
std::function<void()> g_before_work;

void driver_loop() {
    for (;;) {
        // Armed again on every pass, idle ones included, because the tick's message is what brings
        // the loop back to look at g_work.
        os_timer_start(kTick, 2);
        (void)os_msg_receive();
        std::function<void()> w;
        {
            std::lock_guard<std::mutex> g(g_lock);
            if (g_done || !g_work) continue;
            w = g_work;
        }
        // Runs on a copy with g_lock released: the work locks that mutex itself to mark
        // completion, and its clearing of g_work must not destroy the closure being executed.
        w();
    }
}

void driver_task() {
    if (g_body) {
        // Detached because the driver has to go on to its loop: work that the body hands over is
        // run there, so waiting here for the body would leave it unserved.
        std::thread([] {
            g_body();
            kt::finish();
        }).detach();
    }
    driver_loop();
}

void sink_task() {
    for (;;) (void)os_msg_receive();
}

}  // namespace

void before_work_set(std::function<void()> hook) { g_before_work = std::move(hook); }

bool on_phone(std::function<void()> w) {
    // The driver holds one piece of work: callers on other host threads
    // wait their turn rather than replace each other's.
    static std::mutex callers;
    std::lock_guard<std::mutex> turn(callers);
    if (g_before_work) g_before_work();
    auto shared = std::make_shared<std::function<void()>>(std::move(w));
    {
        std::lock_guard<std::mutex> g(g_lock);
        g_done = false;
        g_work = [shared] {
            (*shared)();
            std::lock_guard<std::mutex> g2(g_lock);
            g_done = true;
            g_work = nullptr;
        };
    }
    const bool ran = kt::wait_until([] {
        std::lock_guard<std::mutex> g(g_lock);
        return g_done;
    });
    if (!ran) ADD_FAILURE() << "the driver task did not run the work in time";
    return ran;
}

void on_phone_repeated(std::function<bool()> w) {
    if (g_before_work) g_before_work();
    auto shared = std::make_shared<std::function<bool()>>(std::move(w));
    std::lock_guard<std::mutex> g(g_lock);
    g_done = false;
    // Returning false leaves g_work set, so the driver runs it again at the next tick. There is
    // one slot: wait for phone_work_done() before handing over more, or the later work replaces
    // this.
    g_work = [shared] {
        if (!(*shared)()) return;
        std::lock_guard<std::mutex> g2(g_lock);
        g_done = true;
        g_work = nullptr;
    };
}

bool phone_work_done() {
    std::lock_guard<std::mutex> g(g_lock);
    return g_done;
}

void tables(kt::Tables& t, void (*body)()) {
    // Stored before the phone boots, as driver_task reads it without a lock.
    g_body = body;
    irda_test::timers(t);
    irda_test::tasks(t, IRDA_TASK_entry, IRDA_MGR_TASK_entry);
    t.task(IRDA_ZN_TASK, "IRDA_ZN_TASK", sink_task, 80);
    t.task(kDriver, "IRDA_SCENARIO_DRIVER", driver_task, 90);
    t.timer(kTick, "SCENARIO_TICK", kDriver);
    kt::resume_order({IRDA_TASK, IRDA_MGR_TASK, IRDA_ZN_TASK, kDriver});
}

bool open_stack() {
    if (!on_phone([] { irda_mgr_open(); })) return false;
    return kt::wait_until(
        [] { return phone_read<std::uint8_t>([] { return irda_mgr_mode_get(); }) == IRDA_MGR_MODE_IDLE; },
        60000);
}

}  // namespace irda_scenario
