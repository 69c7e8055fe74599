// Host posts into a booted phone: the phone software starts on a fresh data
// folder in a child process (one boot per process), and the host side's
// requests reach the UI task's objects through the phone-OS access.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <mutex>
#include <sstream>
#include <utility>
#include <vector>

#include "SimBrowserInterface.h"
#include "SimDevice.h"
#include "SimStatusCounters.h"
#include "SimulationStart.h"
#include "ota_push_handler.h"
#include "SimPhoneServices.h"
#include "child_checks.h"
#include "os_mem.h"
#include "rzx_buffer.h"
#include "host/thread.h"
#include "host_bridge_fake.h"
#include "kavo_phone_main.h"
#include "sim_test_env.h"
#include "start_url_app.h"
#include "time_server.h"
#include "watched_blocks.h"

namespace host_posts_test {

namespace {

template <typename Pred>
bool WaitUntil(Pred done) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::minutes(1);
    while (!done()) {
        if (std::chrono::steady_clock::now() > end) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

std::int32_t Flag(std::int32_t* record) {
    return std::atomic_ref<std::int32_t>(record[SIM_DEVICE_INFO_FILLED]).load(std::memory_order_acquire);
}

bool UrlTaken(const std::string& url) {
    const auto urls = StartUrlApp_HostUrlsForTest();
    return std::find(urls.begin(), urls.end(), url) != urls.end();
}

std::mutex g_warningsLock;
std::vector<std::string> g_warnings;
void OnWarning(const char* text) {
    std::lock_guard<std::mutex> guard(g_warningsLock);
    g_warnings.emplace_back(text);
}
std::size_t Warnings(const std::string& text) {
    std::lock_guard<std::mutex> guard(g_warningsLock);
    return static_cast<std::size_t>(std::count(g_warnings.begin(), g_warnings.end(), text));
}

// Pushes from the host reach the push application, which hands a push
// with headers to the push handler and warns of one without; every block
// made for them is freed: the header record with its bytes and the body.
void CheckPushes() {
    watched_blocks::Start();
    DeviceWarningSetHook(OnWarning);
    OtaPushHandler_RecordForTest(true);
    const std::size_t start = OtaPushHandler_TakenForTest().size();
    const struct {
        const char* what;
        std::vector<std::uint8_t> headers;
        std::vector<std::uint8_t> body;
        std::size_t blocks;  // made for the post
        bool handed;         // reaches the push handler
    } cases[] = {
        {"a service indication", {0xAD, 0x8D, 0x20}, std::vector<std::uint8_t>(3000, 0x5A), 3, true},
        {"a push without headers", {}, {1, 2, 3, 4}, 2, false},
    };
    for (const auto& c : cases) {
        const std::size_t before = OtaPushHandler_TakenForTest().size();
        const std::size_t warned = Warnings("Invalid Headers or Data");
        CHECK_THAT(SimPushContentPost(c.headers.data(), c.headers.size(), c.body.data(), c.body.size()) == 0,
                   c.what << ": posted");
        if (c.handed) {
            CHECK_THAT(WaitUntil([&] { return OtaPushHandler_TakenForTest().size() == before + 1; }),
                       c.what << ": handed on");
            const auto seen = OtaPushHandler_TakenForTest();
            if (seen.size() == before + 1) {
                CHECK_THAT(seen.back().headers == c.headers, c.what << ": the header bytes");
                CHECK_THAT(seen.back().body == c.body, c.what << ": the body");
            }
        } else {
            CHECK_THAT(WaitUntil([&] { return Warnings("Invalid Headers or Data") == warned + 1; }),
                       c.what << ": warned");
        }
        const std::vector<void*> blocks = watched_blocks::Take();
        CHECK_THAT(blocks.size() == c.blocks, c.what << ": " << blocks.size() << " blocks made");
        CHECK_THAT(WaitUntil([&] { return watched_blocks::AllFreed(blocks); }), c.what << ": every block freed");
    }
    CHECK_THAT(OtaPushHandler_TakenForTest().size() == start + 1, "only the push with headers is handed on");
    OtaPushHandler_RecordForTest(false);
    CHECK_THAT(Warnings("Invalid Headers or Data") == 1, "the push without headers is warned once");
    DeviceWarningSetHook(nullptr);
    watched_blocks::Stop();
}

void BootChild() {
    const std::string dir = std::getenv("R740_TEST_SCRATCH");
    ::setenv("R740_HOME", R740_RUN_DIR, 1);
    if (::chdir(dir.c_str()) != 0) g_failures.push_back("no scratch folder");
    SimPhoneEntrySet(kavo_phone_main);
    FakeHostBridge bridge;
    SimDeviceResetForTest();
    SimulationStartResetForTest();
    SimDeviceInitialize();

    // Before the phone has started a post is refused; the caller keeps and
    // frees its blocks.
    CHECK_THAT(SimTextMsgPost("http://early.example/") == -1, "a start URL before the start is refused");

    SimulationInit();
    std::thread(SimulationThread).detach();
    CHECK_THAT(WaitUntil([] { return DeviceStateGet() == SIM_DEVICE_RUNNING; }), "state 2 within a minute");

    // The start-URL application set the phone clock from the PC's at its
    // creation: the time server holds a date and time set by the user.
    // (Read as stored: the server's state belongs to its task, which other
    // servers' requests keep busy while the phone starts.)
    CHECK_THAT(WaitUntil([] { return time_server_written_clock_state() == TIME_CLOCK_USER; }),
               "the phone clock set from the PC's, state " << int(time_server_written_clock_state()));

    // A start URL after the start reaches the start-URL application.
    CHECK_THAT(SimTextMsgPost("http://late.example/") == 0, "posted");
    CHECK_THAT(WaitUntil([] { return UrlTaken("http://late.example/"); }), "the start URL arrives");
    CHECK_THAT(!UrlTaken("http://early.example/"), "the refused URL never arrives");

    // The status request: words 0 to 4 filled, then the flag; the window's
    // own words stay.
    alignas(8) static std::int32_t record[SIM_DEVICE_INFO_WORDS];
    std::fill(std::begin(record), std::end(record), -7);
    std::atomic_ref<std::int32_t>(record[SIM_DEVICE_INFO_FILLED]).store(0);
    SimDeviceInfoRequest(record);
    CHECK_THAT(WaitUntil([] { return Flag(record) == 1; }), "the record is filled");
    CHECK_THAT(record[0] >= 0, "heap allocated bytes " << record[0]);
    CHECK_THAT(record[1] > 0, "heap free bytes " << record[1]);
    CHECK_THAT(record[2] > 0, "flash free bytes " << record[2]);
    CHECK_THAT(record[3] >= 0 && record[4] >= 0, "folder sizes " << record[3] << ", " << record[4]);
    for (int w = 5; w < SIM_DEVICE_INFO_FILLED; ++w) CHECK_THAT(record[w] == -7, "word " << w << " untouched");

    // A second request for the filled record leaves it unchanged: a request
    // for another record queued after it is served after it.
    record[0] = 12345;
    SimDeviceInfoRequest(record);
    alignas(8) static std::int32_t second[SIM_DEVICE_INFO_WORDS];
    SimDeviceInfoRequest(second);
    CHECK_THAT(WaitUntil([] { return Flag(second) == 1; }), "the second record is filled");
    CHECK_THAT(record[0] == 12345, "a filled record is left alone, word 0 reads " << record[0]);

    CheckPushes();

    FinishChild();
}

class HostPostsTest : public SimTestEnv {
protected:
    void SetUp() override {
        SimTestEnv::SetUp();
        GTEST_FLAG_SET(death_test_style, "threadsafe");
    }
};

TEST_F(HostPostsTest, RequestsReachTheUiTaskOfABootedPhone) {
    EXPECT_EXIT(BootChild(), ::testing::ExitedWithCode(0), "");
}

}  // namespace

}  // namespace host_posts_test
