// The ways into the phone OS from host threads (the external interface and
// the RPC gateway) on a running kernel, and the phone-side start's function
// keys, test buttons, block reports and clock-mode query.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <future>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "asic.h"
#include "ctsi.h"
#include "kavo_ports.h"
#include "kavo_rpc.h"
#include "kavo_start.h"
#include "kernel_harness.h"
#include "simulation.h"
#include "simulation_ext_if.h"

namespace gateway_test {

namespace {

// ---- Without a phone OS nothing waits for ever ----

TEST(GatewayWithoutPhone, RequestsAreRefusedAtOnce) {
    EXPECT_FALSE(simulation_ext_if_ready());
    EXPECT_EQ(simulation_os_if_call(30, nullptr), 0);
    EXPECT_EQ(simulation_os_if_alloc(16), nullptr);
    EXPECT_EQ(KavoNOS_RPC([](KavoNOS_RPCMsg*) -> std::uint16_t { return 1; }, 0, 0, 0), KAVO_RPC_FAILED);
}

// ---- On a running kernel ----

constexpr os_task_id kTarget = 2;   // a task that never receives: its ring fills
constexpr os_task_id kStarter = 3;  // creates the interface and runs the checks on a host thread

std::mutex order_lock;
std::vector<SimWord> posted_order;

std::uint16_t times_six(KavoNOS_RPCMsg* m) {
    const std::uint16_t offset = os_running_task_get() == KAVORPC_TASK ? 0 : 1000;
    return static_cast<std::uint16_t>(m->argument1 * 6 + offset);
}

std::uint16_t record(KavoNOS_RPCMsg* m) {
    std::lock_guard<std::mutex> guard(order_lock);
    posted_order.push_back(m->argument1);
    return 7;
}

void checks() {
    // Two host threads at once: each gets its own answer.
    std::uint16_t a = 0, b = 0;
    std::thread first([&] { a = KavoNOS_RPC(times_six, 3, 0, 0); });
    std::thread second([&] { b = KavoNOS_RPC(times_six, 5, 0, 0); });
    first.join();
    second.join();
    EXPECT_EQ(a, 18);
    EXPECT_EQ(b, 30);

    // Posted calls run one after another, before a later synchronous call.
    KavoNOS_RPC_post(record, 1, 0, 0);
    KavoNOS_RPC_post(record, 2, 0, 0);
    EXPECT_TRUE(kt::wait_until([] {
        std::lock_guard<std::mutex> guard(order_lock);
        return posted_order.size() == 2;
    }));
    EXPECT_EQ(KavoNOS_RPC(record, 3, 0, 0), 7);
    {
        std::lock_guard<std::mutex> guard(order_lock);
        EXPECT_EQ(posted_order, (std::vector<SimWord>{1, 2, 3}));
    }

    // A full receive queue: refused at once, nothing blocks.
    EXPECT_EQ(simulation_os_if_call(kTarget, reinterpret_cast<void*>(0x5000)), 1);
    EXPECT_EQ(simulation_os_if_call(kTarget, reinterpret_cast<void*>(0x5001)), 0);

    // Direct allocation shows in the block status read through the IRQ run;
    // a simple event block sent to the gateway task is freed there.
    std::uint8_t allocated[SIM_EXT_IF_BLOCK_SETS] = {};
    std::uint8_t free_before[SIM_EXT_IF_BLOCK_SETS] = {};
    simulation_os_if_block_status(allocated, free_before);
    const std::uint8_t before = allocated[1];
    auto* block = static_cast<std::uint8_t*>(simulation_os_if_alloc(16));
    ASSERT_NE(block, nullptr);
    simulation_os_if_block_status(allocated, free_before);
    EXPECT_EQ(allocated[1], before + 1);
    std::memset(block, 0, 16);
    block[0] = 1;
    EXPECT_EQ(simulation_os_if_call(KAVORPC_TASK, block), 1);
    EXPECT_EQ(KavoNOS_RPC(times_six, 1, 0, 0), 6);  // served after the block
    simulation_os_if_block_status(allocated, free_before);
    EXPECT_EQ(allocated[1], before);
    kt::finish();
}

// A host thread's request waits for the phone's next interrupt run, which
// cannot come while a phone task waits for a host thread (as a socket close
// joins its receive thread). A block that such a host thread wants
// meanwhile is not held up behind the request.
void alloc_beside_a_pending_request() {
    void* event = simulation_os_if_alloc(16);
    ASSERT_NE(event, nullptr);
    std::memset(event, 0, 16);
    static_cast<std::uint8_t*>(event)[0] = 1;  // a simple event block: freed by the gateway task
    std::thread([event] { simulation_os_if_call(KAVORPC_TASK, event); }).detach();
    ASSERT_TRUE(kt::wait_until([] { return simulation_ext_if_pending(); }));
    // Shared: on a failure the thread finishes after this task has gone on.
    auto done = std::make_shared<std::promise<bool>>();
    std::future<bool> got = done->get_future();
    std::thread([done] {
        void* block = simulation_os_if_alloc(32);
        simulation_os_if_free(block);
        done->set_value(block != nullptr);
    }).detach();
    const bool ready = got.wait_for(std::chrono::seconds(30)) == std::future_status::ready;
    ASSERT_TRUE(ready);
    EXPECT_TRUE(got.get());
}

void starter() {
    simulation_ext_if_init();
    kavo_rpc_init();
    alloc_beside_a_pending_request();
    std::thread(checks).detach();
    for (;;) os_msg_receive();
}

void target() { os_task_suspend(kTarget); }

TEST(Gateway, HostThreadsReachThePhoneOs) {
    kt::Tables t;
    t.task(KAVORPC_TASK, "KAVORPC_TASK", kavo_rpc_task_entry, 20);
    t.task(kTarget, "TARGET", target, 10, 2);
    t.task(kStarter, "STARTER", starter, 30);
    kt::resume_order({KAVORPC_TASK, kTarget, kStarter});
    EXPECT_EQ(kt::run_phone(t), 0);
}

// ---- Phone-side start pieces ----

TEST(BlockTraces, ReportLine) {
    char text[48];
    EXPECT_EQ(OSBlockTraces_format(text, sizeof text, 787, 5, 255), 12);
    EXPECT_STREQ(text, "782/255/787\n");
}

std::atomic<unsigned> captures{0};
std::atomic<int> last_log{-1};
std::atomic<unsigned> logs{0};

TEST(TestButtons, CaptureWinsOverLogCommands) {
    kavo_simulation_ports_init();
    kavo_test_button_actions_set({[] { captures.fetch_add(1); },
                                  [](std::uint8_t command) {
                                      last_log.store(command);
                                      logs.fetch_add(1);
                                  }});
    ASSERT_TRUE(kavo_test_button_press(6, 1));
    EXPECT_EQ(last_log.load(), 0);
    EXPECT_EQ(logs.load(), 1u);
    ASSERT_TRUE(kavo_test_button_press(3, 1));  // 3 and 6 both pressed now
    EXPECT_EQ(captures.load(), 1u);
    EXPECT_EQ(logs.load(), 1u);
    EXPECT_EQ(kavo_test_button_state(6), 1);
    ASSERT_TRUE(kavo_test_button_press(3, 2));  // only exactly 1 counts
    EXPECT_EQ(logs.load(), 2u);
    EXPECT_EQ(last_log.load(), 0);
    kavo_test_button_press(3, 0);
    kavo_test_button_press(6, 0);
    // Buttons 6 to 11 give the commands 0, 1, 3, 4, 5 and 6.
    const std::uint8_t commands[] = {0, 1, 3, 4, 5, 6};
    for (unsigned i = 0; i < 6; ++i) {
        ASSERT_TRUE(kavo_test_button_press(6 + i, 1));
        EXPECT_EQ(last_log.load(), commands[i]) << "button " << 6 + i;
        kavo_test_button_press(6 + i, 0);
    }
    // Buttons 0 to 11 exist.
    EXPECT_TRUE(kavo_test_button_press(11, 0));
    EXPECT_FALSE(kavo_test_button_press(12, 1));
    EXPECT_EQ(kavo_test_button_state(12), 0);
    kavo_test_button_actions_set({nullptr, nullptr});
}

TEST(ClockMode, FromTheClockControlRegisterAndTheStoredSystem) {
    simulation_block_table_sort();
    struct Case {
        std::uint16_t bits;
        std::uint8_t stored;
        std::uint8_t mode;
    };
    const Case cases[] = {
        {0x40 | 0x10, 1, 1}, {0x40, 5, 5}, {0x20, 5, 2}, {0x10, 6, 6}, {0x10, 1, 3}, {0x08, 1, 4}, {0x00, 4, 4},
    };
    for (const Case& c : cases) {
        kavo_system_type_store(c.stored);
        asic_cell_put(CTSISSSR, c.bits);
        EXPECT_EQ(hw_misc_clock_mode_get(), c.mode) << std::hex << c.bits << " stored " << int(c.stored);
    }
}

}  // namespace

}  // namespace gateway_test
