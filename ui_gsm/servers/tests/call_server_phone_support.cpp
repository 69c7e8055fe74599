#include "call_server_phone_support.h"

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>

#include "kavo_cs_call.h"
#include "kavo_ports.h"
#include "kavo_rpc.h"
#include "kavo_start.h"
#include "kernel_harness.h"
#include "tasks.h"

namespace csp {

namespace {

std::mutex g_lock;
std::function<void()> g_job;
std::atomic<int> g_jobs_done{0};

std::uint16_t PostJob(KavoNOS_RPCMsg*) { return static_cast<std::uint16_t>(ui_event_post(kJobEvent)); }

}  // namespace

bool RunJob(std::uint16_t id) {
    if (id != kJobEvent) return false;
    std::function<void()> job;
    {
        std::lock_guard<std::mutex> lock(g_lock);
        job = g_job;
    }
    job();
    g_jobs_done.fetch_add(1);
    return true;
}

void InUi(std::function<void()> job) {
    {
        std::lock_guard<std::mutex> lock(g_lock);
        g_job = std::move(job);
    }
    const int before = g_jobs_done.load();
    ASSERT_EQ(KavoNOS_RPC(PostJob, 0, 0, 0), 1);
    ASSERT_TRUE(kt::wait_until([before] { return g_jobs_done.load() > before; }, kWaitMs));
}

void Press(unsigned key) {
    EXPECT_TRUE(kavo_input_port_set(FunctionKeyHandles[key], 1));
    EXPECT_TRUE(kavo_input_port_set(FunctionKeyHandles[key], 0));
}

void RejectSwitch(std::uint8_t to) {
    Press(22);
    EXPECT_TRUE(kt::wait_until(
        [to] {
            std::uint8_t reject = 0xFF;
            InUi([&reject] { reject = cs_sim_state().reject; });
            return reject == to;
        },
        kWaitMs));
}

}  // namespace csp
