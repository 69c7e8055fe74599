// The host side of the start: the start URL's form, the phone's call-back
// table, the small queries of the window, and a shutdown that meets the
// start under way.
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <unistd.h>

#include "SimDevice.h"
#include "SimOS.h"
#include "SimPhoneServices.h"
#include "SimUrlLoading.h"
#include "SimulationStart.h"
#include "host_bridge_fake.h"
#include "sim_test_env.h"

namespace {

TEST(StartUrl, KeptOrTurnedIntoAFileUrl) {
    struct Case {
        const char* given;
        const char* opened;
    };
    const Case cases[] = {
        {"http://example.com/a.wml", "http://example.com/a.wml"},
        {"HTTP://EXAMPLE.COM/", "HTTP://EXAMPLE.COM/"},
        {"https://example.com/", "https://example.com/"},
        {"file:///tmp/a.wml", "file:///tmp/a.wml"},
        {"www.example.com", "http://www.example.com"},
        {"C:\\decks\\a.wml", "file:///C:/decks/a.wml"},
        {"/home/me/my deck.wml", "file:///home/me/my%20deck.wml"},
        {"/x/{a}.wml", "file:///x/%7Ba%7D.wml"},
        {"/x/\xC3\xA9.wml", "file:///x/%C3%A9.wml"},
    };
    for (const Case& c : cases) {
        char out[256];
        ASSERT_TRUE(SimStartUrlForm(c.given, out, sizeof out)) << c.given;
        EXPECT_STREQ(out, c.opened) << c.given;
    }
    // A relative path is a file of the current folder.
    char folder[512];
    ASSERT_NE(::getcwd(folder, sizeof folder), nullptr);
    char expected[1024];
    ASSERT_NE(SimPathToFileUrl(expected, sizeof expected, (std::string(folder) + "/decks/a.wml").c_str()), nullptr);
    char out[1024];
    ASSERT_TRUE(SimStartUrlForm("decks/a.wml", out, sizeof out));
    EXPECT_STREQ(out, expected);
    char tiny[8];
    EXPECT_FALSE(SimStartUrlForm("http://example.com/", tiny, sizeof tiny));
    EXPECT_FALSE(SimStartUrlForm("/a/long/path.wml", tiny, sizeof tiny));
}

TEST(ModelName, CopiedIntoTheBuffer) {
    EXPECT_EQ(SimModelNameCopy(nullptr), nullptr);
    char name[5];
    std::memset(name, 'x', sizeof name);
    EXPECT_EQ(SimModelNameCopy(name), name);
    EXPECT_STREQ(name, "R740");
}

// The runtime binds itself to the phone's table: its trampoline goes into
// the call slot, and the first init function runs once through it.
int init_runs = 0;
SimWord first_init(SimWord argument) {
    ++init_runs;
    EXPECT_EQ(argument, 0u);
    return 0;
}
const SimCallFunction kInitList[] = {first_init};

TEST(KavoDLLInit, WritesTheCallSlotAndRunsTheFirstInitFunctionOnce) {
    SimCallbackTable table{};
    table.words[12] = 1;
    table.words[SIM_CALLBACK_INIT_LIST] = reinterpret_cast<SimWord>(&kInitList[0]);
    EXPECT_EQ(KavoDLLInit(&table), 0);
    EXPECT_EQ(table.words[SIM_CALLBACK_CALL_SLOT], reinterpret_cast<SimWord>(&SimCallTrampoline));
    EXPECT_EQ(init_runs, 1);
    EXPECT_EQ(SimCallbackTableGet(), &table);
    EXPECT_EQ(SimPhoneCall([](SimWord a) -> SimWord { return a + 1; }, 41), 42u);
}

// The start without the phone software (the host-only start), on a fresh
// device in state 1.
class StartStopTest : public SimTestEnv {
protected:
    void SetUp() override {
        SimTestEnv::SetUp();
        bridge_ = std::make_unique<FakeHostBridge>();
        SimDeviceResetForTest();
        SimulationStartResetForTest();
        SimPhoneEntrySet(nullptr);
        SimDeviceInitialize();
    }
    void TearDown() override {
        bridge_.reset();
        SimulationStartResetForTest();
        SimDeviceResetForTest();
        SimTestEnv::TearDown();
    }
    std::vector<int> States() {
        std::lock_guard<std::mutex> lock(bridge_->lock);
        return bridge_->states;
    }
    int WindowCloses() {
        std::lock_guard<std::mutex> lock(bridge_->lock);
        return bridge_->windowCloses;
    }
    // Waits up to a minute for `done`.
    template <typename Pred>
    static bool WaitUntil(Pred done) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::minutes(1);
        while (!done()) {
            if (std::chrono::steady_clock::now() > end) return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return true;
    }

private:
    std::unique_ptr<FakeHostBridge> bridge_;
};

TEST_F(StartStopTest, AShutdownDuringTheStartWaitsForItAndIsTheLastState) {
    SimulationInit();  // the start is under way
    std::thread shutdown([] { SimShutdown(); });
    ASSERT_TRUE(WaitUntil([] { return SimStopRequested(); }));
    EXPECT_EQ(States(), (std::vector<int>{1})) << "nothing reported while the start runs on";
    EXPECT_EQ(SimShutdownCount(), 0u);
    // The simulation thread's start sees the request and stops before state 2.
    std::thread start([] { SimulationThread(); });
    start.join();
    shutdown.join();
    EXPECT_EQ(States(), (std::vector<int>{1, 3}));
    EXPECT_EQ(SimShutdownCount(), 1u);
    EXPECT_EQ(WindowCloses(), 1) << "the window, if open, is closed";
    EXPECT_FALSE(SimIsPhoneStarted());
}

TEST_F(StartStopTest, AfterTheStartAShutdownRunsOnceAndStateThreeStays) {
    SimulationInit();
    std::thread start([] { SimulationThread(); });
    start.join();
    EXPECT_EQ(States(), (std::vector<int>{1, 2}));
    SimShutdown();
    SimShutdown();
    DeviceStateSet(SIM_DEVICE_RUNNING);
    EXPECT_EQ(States(), (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(SimShutdownCount(), 1u);
}

// The phone's stores are written back before the host hears of the end, and
// once more after it; a second shutdown does nothing.
std::vector<std::vector<int>> g_states_at_checkpoint;
std::function<std::vector<int>()> g_states;

TEST_F(StartStopTest, AShutdownWritesThePhonesStoresBackBeforeAndAfterStateThree) {
    g_states = [this] { return States(); };
    g_states_at_checkpoint.clear();
    SimPhoneServices services{};
    services.storageCheckpoint = [] {
        g_states_at_checkpoint.push_back(g_states());
        return true;
    };
    SimPhoneServicesRegister(&services);
    SimulationInit();
    std::thread start([] { SimulationThread(); });
    start.join();
    SimShutdown();
    SimShutdown();
    SimPhoneServicesRegister(nullptr);
    EXPECT_EQ(g_states_at_checkpoint, (std::vector<std::vector<int>>{{1, 2}, {1, 2, 3}}));
}

TEST_F(StartStopTest, ShutdownsFromManyThreadsRunOnceAndAllReturnAfterIt) {
    std::vector<std::thread> threads;
    std::vector<std::vector<int>> seen(4);
    for (int i = 0; i < 4; ++i)
        threads.emplace_back([this, &seen, i] {
            SimShutdown();
            seen[static_cast<std::size_t>(i)] = States();
        });
    for (std::thread& t : threads) t.join();
    EXPECT_EQ(States(), (std::vector<int>{1, 3}));
    EXPECT_EQ(SimShutdownCount(), 1u);
    for (const auto& states : seen) EXPECT_EQ(states, (std::vector<int>{1, 3})) << "returned before state 3";
}

}  // namespace
