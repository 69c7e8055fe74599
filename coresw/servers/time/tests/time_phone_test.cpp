// The time server in CORE_HI_TASK under the kernel, with RTC_TASK running
// the simulated clock: the state-control task's place starts the basic group
// with the time server, a client task asks it and hears its indications.
// Time passes by moving the clock's counter from the client's task; every
// wait is for an event, bounded by the kernel harness.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "boot_test_support.h"
#include "cm_group.h"
#include "fw_test_support.h"
#include "kavo_rtc.h"
#include "kmf_msg.h"
#include "pmm.h"
#include "pmm_test_folder.h"
#include "SimConfig.h"
#include "time_lib.h"
#include "time_server.h"
#include "time_test_support.h"
#include "zn.h"

namespace {

using Bytes = std::vector<std::uint8_t>;
using time_test::Secs;
using time_test::StampSecs;
using time_test::TimeRequest;

constexpr os_task_id kClient = 8;  // IRDA_TASK's id: no medium runs there in this test
constexpr os_task_id kMtc = 15;
constexpr os_task_id kCoreHi = 17;
constexpr std::uint16_t kCoreHiCm = 14;
constexpr std::uint16_t kClientObject = 0x124;
constexpr SimWord kGo = 1000;
constexpr SimWord kDone = 1001;
constexpr std::uint32_t kDay = 86400;

const std::uint32_t kD = Secs(2026, 12, 18);

// ---- Tables ----

const std::uint16_t kBasicMembers[] = {TIME_SERVER_OBJECT};
const CM_GroupCm kBasicCms[] = {{kCoreHiCm, kBasicMembers, 1}};
const CM_GroupInfo kBasic = {1, kBasicCms, 1, "BASIC"};
void basic_group_use() { boot_test::basic_group_use(&kBasic); }

// ---- The client ----

CM_ComMgrDyn g_dyn;
CM_ComMgrRecord g_records[4];
const CM_StartEntry kNoStart[] = {{0, 0, nullptr}};
const CM_ComMgrInstance kInstance = {&g_dyn, g_records, kNoStart, nullptr, "CM_CLIENT", 4, 0, fwt::kCmX};
const CM_TaskLoopConfig kLoop = {&kInstance, nullptr, 0, nullptr, nullptr, nullptr};

fwt::TestObj g_client_mem;
std::vector<fwt::Seen> g_seen;
struct Got {
    std::uint16_t key;
    Bytes payload;
    std::int32_t counter;  // the clock's counter when it arrived
};
std::vector<Got> g_got;

void Keep(fwt::TestObj*, void*, std::uint8_t* p, std::uint16_t key) {
    g_got.push_back({key, Bytes(p, p + kmf_payload_available(p)), kavo_rtc_seconds_get()});
    CM_KMFMes_Free(p);
}

const std::uint16_t kHeard[] = {0xFFFF, 0x190E, 0x190F, 0x1916, 0x1917, 0};
const std::uint16_t* const kSubscriptions[] = {kHeard, nullptr};

void Send(const Bytes& request) {
    std::uint8_t* m = CM_KMFMes_Alloc(static_cast<std::uint32_t>(request.size()));
    std::memcpy(m, request.data(), request.size());
    EXPECT_EQ(CM_ComMgr_SendToResource(TIME_RESOURCE, &g_client_mem, m), 0);
}

// Handles the task's messages until a message of `key` arrives that
// `accept` takes; returns it. The kernel harness bounds the wait.
template <typename Accept>
Got Until(std::uint16_t key, Accept accept) {
    std::size_t seen = g_got.size();
    for (;;) {
        for (; seen < g_got.size(); ++seen)
            if (g_got[seen].key == key && accept(g_got[seen])) return g_got[seen];
        CM_TaskLoop_Handle(kLoop, os_msg_receive());
    }
}
Got Until(std::uint16_t key) {
    return Until(key, [](const Got&) { return true; });
}

Bytes Ask(const Bytes& request) {
    Send(request);
    return Until(static_cast<std::uint16_t>(TIME_RESOURCE << 8 | (request[1] + 1))).payload;
}

// Sets the clock and waits until a second tick reports it valid (the
// counter write has settled).
void SetClock(std::uint32_t secs) {
    EXPECT_EQ(Ask(TimeRequest(TIME_SET_REQ, 1, TIME_FMT_DATE_TIME, secs)), (Bytes{7, TIME_SET_RESP, TIME_OK, 0}));
    Until(0x190E, [](const Got& g) { return g.payload.size() >= 20 && g.payload[18] == 1; });
}

void Scenario() {
    EXPECT_EQ(Ask({1, TIME_TICK_SUBSCRIBE_REQ, 1, 1}), (Bytes{1, TIME_TICK_SUBSCRIBE_RESP, TIME_OK, 0}));

    // A daily clock alarm at 10:01 fires once the counter reached 10:01:00.
    SetClock(kD + 10 * 3600);
    EXPECT_EQ(Ask(TimeRequest(TIME_ALARM_SET_REQ, 2, TIME_FMT_TIME, kD + 10 * 3600 + 60))[2], TIME_OK);
    kavo_rtc_seconds_set(10 * 3600 + 58);
    const Got clock = Until(0x1916);
    EXPECT_GE(clock.counter, 10 * 3600 + 60);
    EXPECT_EQ(clock.payload[6], TIME_KIND_CLOCK_ALARM);

    // A wake-up alarm at midnight: the RTC alarm goes to 0; it fires at
    // 00:00 of the next day, and the date after midnight is that day.
    SetClock(kD + 23 * 3600 + 59 * 60);
    EXPECT_EQ(Ask(TimeRequest(TIME_ALARM_SET_REQ, 4, TIME_FMT_DATE_TIME, kD + kDay))[2], TIME_OK);
    Until(0x190E);  // the server has gone on past its answer
    EXPECT_EQ(kavo_rtc_alarm_get(), 0u);
    kavo_rtc_seconds_set(kDay - 2);
    const Got wake = Until(0x1917);
    EXPECT_EQ(StampSecs(wake.payload, 4), kD + kDay);
    Until(0x190E, [](const Got& g) { return g.counter >= 4 && g.counter < 60; });
    const Bytes now = Ask({3, TIME_GET_REQ});
    ASSERT_EQ(now.size(), 20u);
    EXPECT_EQ(StampSecs(now, 4) / kDay, (kD + kDay) / kDay);

    // The date library read first from this task after the next midnight
    // (the counter moved past it): it adds the day once, for everyone.
    kavo_rtc_seconds_set(kDay + 10);
    const std::uint32_t read_here = time_current_secs_get();
    EXPECT_EQ(read_here / kDay, (kD + 2 * kDay) / kDay);
    EXPECT_LT(kavo_rtc_seconds_get(), 60);
    Until(0x190E, [](const Got& g) { return g.counter >= 13 && g.counter < 60; });
    const Bytes after = Ask({3, TIME_GET_REQ});
    ASSERT_EQ(after.size(), 20u);
    EXPECT_EQ(StampSecs(after, 4) / kDay, (kD + 2 * kDay) / kDay);

    // A minute subscriber hears the minute.
    EXPECT_EQ(Ask({1, TIME_TICK_SUBSCRIBE_REQ, 2, 1})[2], TIME_OK);
    kavo_rtc_seconds_set(118);
    const Got minute = Until(0x190F);
    EXPECT_GE(minute.counter, 120);
    EXPECT_EQ(StampSecs(minute.payload, 4) % 60, 0u);
}

// ---- A restart in a process of its own ----

constexpr char kRestartFolder[] = "R740_TIME_RESTART_FOLDER";
constexpr char kRestartStep[] = "R740_TIME_RESTART_STEP";
int g_step = 0;

void RestartScenario() {
    if (g_step == 1) {
        EXPECT_EQ(Ask({1, TIME_TICK_SUBSCRIBE_REQ, 1, 1})[2], TIME_OK);
        SetClock(kD + 10 * 3600);
        // Setting 3 at 3 is held in memory; the next store keeps it as 2.
        EXPECT_EQ(Ask({1, TIME_SETTING_SET_REQ, 3, 0, 0, 3})[2], TIME_OK);
        EXPECT_EQ(Ask({1, TIME_SETTING_SET_REQ, 9, 0, 0, 99})[2], TIME_OK);
        // The answer goes before the store; one more round trip lets the
        // server finish before this process ends.
        Ask({3, TIME_GET_REQ});
        return;
    }
    // The counter starts at 0 again: the date and the settings are kept,
    // the time of day is not.
    const Bytes now = Ask({3, TIME_GET_REQ});
    ASSERT_EQ(now.size(), 20u);
    EXPECT_EQ(now[7], TIME_FMT_DATE_TIME);
    EXPECT_EQ(now[18], 1);
    EXPECT_EQ(StampSecs(now, 4) / kDay, kD / kDay);
    const Bytes settings = Ask({2, TIME_SETTINGS_GET_REQ, 1});
    ASSERT_EQ(settings.size(), 4u + 9 * 8);
    // Sub-block of index i at 4 + (i - 1) * 8: current value in its last two bytes.
    auto current = [&](unsigned i) { return settings[4 + (i - 1) * 8 + 6] << 8 | settings[4 + (i - 1) * 8 + 7]; };
    EXPECT_EQ(current(9), 99);
    EXPECT_EQ(current(3), 2);
}

void Client() {
    CM_TaskLoop_Init(kLoop);
    fwt::TestObj* client = fwt::make_obj(&g_client_mem, kClientObject, 0, &g_seen);
    client->hook = Keep;
    CM_ComMgr_SetSubscriptions(client, kSubscriptions);
    CM_ComMgr_SetReady(client);
    for (SimWord w = os_msg_receive(); w != kGo; w = os_msg_receive()) CM_TaskLoop_Handle(kLoop, w);
    CM_ComMgr_UpdateSubscriptions();
    if (g_step) RestartScenario();
    else Scenario();
    os_msg_send_no_wait(kMtc, kDone);
    for (;;) CM_TaskLoop_Handle(kLoop, os_msg_receive());
}

void Driver() {
    zn_init();
    pmm_init();
    CM_Group* g = CM_Group_Create(nullptr, 1);
    ASSERT_NE(g, nullptr);
    ASSERT_EQ(CM_Group_Activate(g), 0);
    EXPECT_TRUE(time_srv_rtc_present());
    os_msg_send_no_wait(kClient, kGo);
    for (SimWord w = os_msg_receive(); w != kDone; w = os_msg_receive()) {
    }
    kt::finish();
    for (;;) os_msg_receive();
}

int RunPhone() {
    boot_test::standins_reset();
    boot_test::client_routes_use(kClient, {fwt::kCmX, kClientObject});
    basic_group_use();
    kavo_rtc_seconds_set(0);
    kt::Tables t;
    boot_test::builtin_task_rows(t, kCoreHi, "CORE_HI_TASK");
    t.task(RTC_TASK, "RTC_TASK", kavo_rtc_task, 100, 20, 0);
    t.timer(RTC_TIMER, "RTC_TIMER", RTC_TASK);
    t.task(kMtc, "MTC_CTRL_TASK", Driver, 90);
    t.task(kClient, "TIME_CLIENT", Client, 100);
    kt::resume_order({kCoreHi, kClient, RTC_TASK, kMtc});
    const int rc = kt::run_phone(t);
    CM_Group_TableUse(nullptr, 0);
    zn_object_table_use(nullptr, 0);
    return rc;
}

TEST(TimeServerPhone, AlarmsMidnightAndTicksOnTheRunningClock) {
    PmmTestFolder folder;
    EXPECT_EQ(RunPhone(), 0);
}

// One step of the restart below; runs only in the child process it starts.
TEST(TimeServerRestart, Step) {
    const char* folder = std::getenv(kRestartFolder);
    const char* step = std::getenv(kRestartStep);
    if (!folder || !step) GTEST_SKIP() << "a step of the restart test";
    g_step = std::atoi(step);
    SimConfigGet()->SetString(PMM_FOLDER_PROPERTY, folder, 0);
    EXPECT_EQ(RunPhone(), 0);
}

// Runs the step in a process of its own; its exit code, -1 on a signal.
int RunStep(const std::string& folder, const char* step) {
    ::setenv(kRestartFolder, folder.c_str(), 1);
    ::setenv(kRestartStep, step, 1);
    const pid_t pid = ::fork();
    if (pid == 0) {
        char exe[] = "/proc/self/exe";
        char filter[] = "--gtest_filter=TimeServerRestart.Step";
        char* argv[] = {exe, filter, nullptr};
        ::execv(exe, argv);
        std::_Exit(91);
    }
    ::unsetenv(kRestartFolder);
    ::unsetenv(kRestartStep);
    int status = 0;
    if (pid < 0 || ::waitpid(pid, &status, 0) != pid) return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(TimeServerPhone, DateAndSettingsSurviveARestartInItsOwnProcess) {
    std::string pattern = (std::filesystem::temp_directory_path() / "r740-time-XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    EXPECT_EQ(RunStep(pattern, "1"), 0);
    EXPECT_EQ(RunStep(pattern, "2"), 0);
    std::error_code ec;
    std::filesystem::remove_all(pattern, ec);
}

}  // namespace
