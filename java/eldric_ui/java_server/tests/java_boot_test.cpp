// A MIDlet suite in a booted phone: the real state-control task switches to
// state 1 and starts group 38 ("JAVA_UI_0"), whose member is the Java
// server in the phone's own Java task (its start table and loop). A client
// in the core low task stores a console suite compiled at test time in
// "applications" and drives it through the server as the Java widget does:
// start, display start, keys, the suite's own end, stop.
#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "java_display.h"
#include "cm_commgr.h"
#include "cm_connlayer.h"
#include "cm_group.h"
#include "cm_taskloop.h"
#include "fs.h"
#include "fw_test_support.h"
#include "jam_jad.h"
#include "java_server.h"
#include "java_suite_support.h"
#include "kernel_harness.h"
#include "kmf_msg.h"
#include "kvm_port.h"
#include "mtc.h"
#include "os.h"
#include "os_mem.h"
#include "pmm.h"
#include "pmm_test_folder.h"
#include "tasks.h"
#include "zn.h"

namespace java_boot_test {

namespace {

using Bytes = std::vector<std::uint8_t>;

constexpr os_task_id kCoreLo = 18;
constexpr std::uint16_t kCoreLoCm = 10, kJavaCm = 25, kClient = 0x24;
constexpr SimWord kGroupDone = 1001;
constexpr os_timer_id kTick = 80;

java_test::SuiteFiles g_suite;

// ---- The groups: an empty basic group, then group 38 ----

const CM_GroupInfo kBasic = {1, nullptr, 0, "BASIC"};
std::array<const CM_GroupInfo*, CM_GROUP_COUNT> g_groups;
const std::uint16_t kStateList[] = {1, 38, 0xFFFF};
const std::uint16_t* const kStateLists[MTC_STATE_COUNT] = {kStateList, kStateList, kStateList, kStateList,
                                                           kStateList, kStateList, kStateList, kStateList,
                                                           kStateList, kStateList, kStateList, kStateList,
                                                           kStateList};

// ---- The client ----

CM_ComMgrDyn g_dyn;
CM_ComMgrRecord g_records[4];
const CM_StartEntry kNoStart[] = {{0, 0, nullptr}};
const CM_ComMgrInstance kInstance = {&g_dyn, g_records, kNoStart, nullptr, "CM_CORE_LO", 4, 0, kCoreLoCm};
const CM_TaskLoopConfig kLoop = {&kInstance, nullptr, 0, nullptr, nullptr, nullptr};

fwt::TestObj g_client;
std::vector<fwt::Seen> g_seen;
std::vector<Bytes> g_got;
bool g_group_done = false;

void Keep(fwt::TestObj*, void*, std::uint8_t* p, std::uint16_t) {
    g_got.emplace_back(p, p + kmf_payload_available(p));
    CM_KMFMes_Free(p);
}

bool Until(const std::function<bool()>& done, const char* what) {
    const std::int64_t end = kt::now_us() + 30000000;
    while (!done()) {
        if (kt::now_us() > end) {
            ADD_FAILURE() << what;
            return false;
        }
        os_timer_start(kTick, 2);
        const SimWord w = os_msg_receive();
        if (w == kGroupDone) g_group_done = true;
        else if (w != OS_TIMER_MSG_BASE + kTick) CM_TaskLoop_Handle(kLoop, w);
        while (CM_ComMgr_DrainLocalQueue() != 0) {
        }
    }
    return true;
}

void Send(const Bytes& payload) {
    std::uint8_t* m = CM_KMFMes_Alloc(static_cast<std::uint32_t>(payload.size()));
    std::memcpy(m, payload.data(), payload.size());
    CM_ComMgr_SendToAddress(JAVA_SERVER_OBJECT, &g_client, JAVA_SERVER_RESOURCE, m);
}

// The first message with the id from `from` on, or null.
const Bytes* Find(std::uint8_t id, std::size_t from = 0, std::uint8_t state = 0xFF) {
    for (std::size_t i = from; i < g_got.size(); ++i)
        if (g_got[i].size() >= 8 && g_got[i][1] == id && (state == 0xFF || g_got[i][7] == state)) return &g_got[i];
    return nullptr;
}

std::uint8_t g_routes[0x140];

void Scenario() {
    zn_init();
    std::memset(g_routes, ZN_TASK_NONE, sizeof g_routes);
    static os_task_id java = 0;
    for (unsigned i = 0; i < OS_STATIC_TASK_AMOUNT; ++i)
        if (os_builtin_tables.task_names[i] && std::strcmp(os_builtin_tables.task_names[i], "JAVA_TASK") == 0)
            java = static_cast<os_task_id>(i + OS_FIRST_STATIC_TASK);
    g_routes[kJavaCm] = java;
    g_routes[JAVA_SERVER_OBJECT] = java;
    g_routes[kCoreLoCm] = kCoreLo;
    g_routes[kClient] = kCoreLo;
    zn_object_table_use(g_routes, sizeof g_routes);
    CM_TaskLoop_Init(kLoop);
    fwt::make_obj(&g_client, kClient, 0, &g_seen)->hook = Keep;
    CM_ComMgr_SetReady(&g_client);

    ASSERT_TRUE(Until([] { return g_group_done; }, "the switch to state 1"));
    EXPECT_EQ(java_test::BootGroupStarts(), (std::vector<std::string>{"start 1 = 0", "start 38 = 0"}));
    // The suite in "applications", stored while the manager is not running
    // (no memory limit yet).
    pmm_init();
    fs_content_preload();
    // The console from this phone's MIDlet on: what the process traced
    // before (a case's suites run in the test program itself) is not its.
    kvm_port_console_take();
    const std::uint32_t suite = java_test::InstallSuite(g_suite);
    ASSERT_NE(suite, JAM_NO_SUITE);
    // The display the widget creates for a started suite.
    const JAVA_ZONE zone = {0, 0, 128, 128};
    java_display_test_close();
    ASSERT_EQ(java_display_create(0, &zone, &zone, &zone, &zone), 1);

    // The widget's start request: exit timeout 200 ms, the suite, no text.
    Send({1, 0x01, 0, 200, static_cast<std::uint8_t>(suite >> 24), static_cast<std::uint8_t>(suite >> 16),
          static_cast<std::uint8_t>(suite >> 8), static_cast<std::uint8_t>(suite), 0, 0, 0, 0});
    ASSERT_TRUE(Until([] { return Find(0x81) != nullptr; }, "the start answer"));
    EXPECT_EQ(*Find(0x81), (Bytes{1, 0x81, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0}));
    Send({2, 0x02, 0, 1, 0, 1});
    // The MIDlet's first display update (the zone selection of a layout
    // change) runs the paint hook that reports it running.
    ASSERT_TRUE(Until([] {
        const JavaDisplayContext* c = java_display_test_context();
        return c && c->hook;
    }, "the paint hook"));
    ASSERT_EQ(java_display_zone_select(1, 0), 1);
    ASSERT_TRUE(Until([] { return Find(0x82) && Find(0xA1, 0, 1); }, "the MIDlet start and running state"));
    EXPECT_EQ(*Find(0x82), (Bytes{2, 0x82, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0}));
    // Keys: press, repeat and release of '5'.
    for (std::uint8_t id : {0x05, 0x06, 0x07}) Send({0, id, 0, 1, 0, 0, 0, '5'});
    // The suite ends itself: exit begun (reason 1), then ended.
    ASSERT_TRUE(Until([] { return Find(0xA1, 0, 0) != nullptr; }, "the end"));
    const Bytes* begun = Find(0xA1, 0, 2);
    ASSERT_NE(begun, nullptr);
    EXPECT_EQ(begun->size(), 28u);
    EXPECT_EQ((*begun)[11], 1) << "reason 1";
    EXPECT_LT(begun, Find(0xA1, 0, 0)) << "exit begun before the end";
    const std::string out = kvm_port_console_take();
    // Messages come before slices: the keys may be taken before the first
    // slice prints.
    EXPECT_EQ(out.rfind("Midlet start event\n", 0), 0u) << out;
    EXPECT_NE(out.find("hello\n"), std::string::npos) << out;
    EXPECT_NE(out.find("Key press event: KEY_NUM5\nKey repeat event: KEY_NUM5\nKey release event: KEY_NUM5\n"),
              std::string::npos)
        << out;
    // The stop; a version request after it shows it was handled.
    Send({0, 0x0A, 0, 1});
    const std::size_t before = g_got.size();
    Send({7, 0xF0, 2});
    ASSERT_TRUE(Until([&] { return g_got.size() > before; }, "the version answer"));
    EXPECT_EQ(g_got.back().size(), 31u);
    kt::finish();
}

void Boot() {
    for (unsigned i = 0; i < CM_GROUP_COUNT; ++i) g_groups[i] = cm_group_arr[i];
    g_groups[1] = &kBasic;
    CM_Group_TableUse(g_groups.data(), CM_GROUP_COUNT);
    java_test::BootPortsUse(kStateLists, kCoreLo, kGroupDone);
    // The events traced for this case's phone only.
    ::setenv("KVM-traceevents", "1", 1);

    kt::Tables t;
    t.task(kCoreLo, "CORE_LO_TASK", Scenario, 100, 32, 4);
    const os_task_id java = java_test::AddJavaAndStateTasks(t);
    t.timer(kTick, "CORE_LO_TICK", kCoreLo);
    ASSERT_NE(java, 0);
    kt::resume_order({kCoreLo, java, MTC_TASK_ID});
    EXPECT_EQ(kt::run_phone(t, 120000), 0);
    ::unsetenv("KVM-traceevents");
    java_test::BootPortsDone();
    CM_Group_TableUse(nullptr, 0);
    zn_object_table_use(nullptr, 0);
}

TEST(JavaBoot, GroupThirtyEightStartsTheServerAndASuiteRunsThroughIt) {
    PmmTestFolder folder;
    const java_test::SuiteFiles suite = java_test::MakeSuite(
        folder.path + "/suite", "Console",
        "public class Console extends javax.microedition.midlet.MIDlet implements Runnable {\n"
        " protected void startApp() { System.out.println(\"hello\"); new Thread(this).start(); }\n"
        " public void run() { try { Thread.sleep(500); } catch (InterruptedException e) {} notifyDestroyed(); }\n"
        " protected void pauseApp() {}\n protected void destroyApp(boolean u) {}\n}\n",
        false, {}, "c");
    ASSERT_FALSE(::testing::Test::HasFailure());
    g_suite = suite;
    Boot();
}

}  // namespace

}  // namespace java_boot_test
