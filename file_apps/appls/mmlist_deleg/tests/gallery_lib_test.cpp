// The gallery library on running phone tasks: lists in a UI task share the
// library's task, requests run there one after another and come back as
// completion events, a long sort in the task leaves the UI task handling
// its events, and an abort during the sort loses no record.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "cl_application.h"
#include "fw_test_support.h"
#include "host/fatal.h"
#include "mml_gallery_lib.h"
#include "os_mem.h"
#include "zn.h"

namespace {

using namespace fwt;

constexpr SimWord kMarker = 1001, kTick = 1002;
constexpr std::uint16_t kListObject = 0x23, kOtherListObject = 0x24;
constexpr std::uint16_t kEvHold = 0x4200, kEvNote = 0x4201, kEvSort = 0x4202, kEvAbort = 0x4203,
                        kEvDone = 0x9000;

// ---- The UI task ----

CM_ComMgrDyn g_dyn_x;
CM_ComMgrRecord g_recs_x[8];
const CM_StartEntry kNoStart[] = {{0, 0, nullptr}};
const CM_ComMgrInstance kInstX = {&g_dyn_x, g_recs_x, kNoStart, nullptr, "CM_X", 8, 0, kCmX};
constexpr os_timer_id kTimerX = 2;
const CM_TimerPair kTimersX[] = {{kTimerX, 1}};
const CM_TaskLoopConfig kLoopX = {&kInstX, kTimersX, 1, nullptr, nullptr, nullptr};

unsigned g_markers = 0;
// The UI task's event counter: the ticks the gallery task sends it.
std::atomic<unsigned> g_ui_events{0};
// Called by the UI task on each tick (the list closing during a sort).
std::function<void()> g_on_tick;

void Pump(const std::function<bool()>& until) {
    while (!until()) {
        const SimWord w = os_msg_receive();
        if (w == kMarker) {
            while (CM_ComMgr_DrainLocalQueue() != 0) {
            }
            ++g_markers;
        } else if (w == kTick) {
            ++g_ui_events;
            if (g_on_tick) g_on_tick();
        } else {
            CM_TaskLoop_Handle(kLoopX, w);
        }
    }
}
void Settle() {
    const unsigned target = g_markers + 1;
    os_msg_send_no_wait(kTaskX, kMarker);
    Pump([&] { return g_markers >= target; });
}

void Routes() {
    static std::array<std::uint8_t, 0x80> table = [] {
        std::array<std::uint8_t, 0x80> t{};
        t.fill(ZN_TASK_NONE);
        t[kCmX] = kTaskX;
        for (int o = 0x20; o < 0x30; ++o) t[o] = kTaskX;
        return t;
    }();
    zn_object_table_use(table.data(), static_cast<std::uint16_t>(table.size()));
}

void StartX() {
    zn_init();
    Routes();
    CM_TaskLoop_Init(kLoopX);
}

void RunScenario(void (*scenario)()) {
    kt::Tables t;
    t.task(kTaskX, "TASK_X", scenario, 100, 32, 4);
    t.timer(kTimerX, "CM_X_TIMER", kTaskX);
    kt::resume_order({kTaskX});
    EXPECT_EQ(kt::run_phone(t), 0);
}

// ---- A list: its requests run in the gallery task ----

struct Record {
    std::uint32_t key;
    std::uint32_t position;  // where it was made
};

struct SortJob {
    void** items;
    std::size_t count;
    std::vector<unsigned> events_seen;  // the UI task's counter at each comparison
    std::atomic<bool> closing{false};
};

bool ByKey(const void* a, const void* b, void* context) {
    auto* job = static_cast<SortJob*>(context);
    // The list's comparison: the UI task handles a tick between any two.
    job->events_seen.push_back(g_ui_events.load());
    os_msg_send_no_wait(kTaskX, kTick);
    if (job->closing.load()) C_SyncTask::AbortCall();
    return static_cast<const Record*>(a)->key < static_cast<const Record*>(b)->key;
}

std::vector<std::string> g_log;  // written by both tasks, one at a time
std::atomic<bool> g_release{false};

class List : public C_Application {
public:
    explicit List(std::uint16_t object) : C_Application(object, true) {
        CM_ComMgr_SetReady(&m_Framework);
        PushEventTable(kTable);
    }
    // Runs until the UI task releases it.
    OocWord Hold(DelegRPC&) {
        if (!C_SyncTask::InCall()) return 0;
        g_log.push_back("hold " + std::string(os_task_name_lookup(os_running_task_get())));
        os_msg_send_no_wait(kTaskX, kTick);
        while (!g_release.load()) os_schedule();
        g_log.push_back("hold end");
        return 11;
    }
    OocWord Note(DelegRPC& r) {
        if (!C_SyncTask::InCall()) {
            g_log.push_back("note done");
            return 0;
        }
        g_log.push_back("note " + std::to_string(r.arg1));
        return r.arg1 + 1;
    }
    OocWord Sort(DelegRPC& r) {
        auto* job = ooc_as<SortJob>(r.arg1);
        return GalleryLib_Sort(job->items, job->count, ByKey, job) ? 1 : 2;
    }
    OocWord Abort(DelegRPC&) {
        C_SyncTask::AbortCall();
        return 5;
    }
    OocWord Done(DelegRPC& r) {
        done.push_back(r);
        return 0;
    }
    std::vector<DelegRPC> done;
    static const C_EventTableEntry kTable[];
};
const C_EventTableEntry List::kTable[] = {
    C_EventBind(kEvHold, &List::Hold), C_EventBind(kEvNote, &List::Note), C_EventBind(kEvSort, &List::Sort),
    C_EventBind(kEvAbort, &List::Abort), C_EventBind(kEvDone, &List::Done), C_EventEnd};

// ---- Two lists, one task; requests in order ----

void SharingScenario() {
    StartX();
    auto* first = new List(kListObject);
    auto* second = new List(kOtherListObject);
    const std::uint32_t live = live_blocks();

    // Nothing is posted without a task.
    EXPECT_EQ(GalleryLib_Post(first->Framework(), kEvNote, 1, 0, 0, kEvDone), 0);
    EXPECT_EQ(GalleryLib_RemoveUser(), 0) << "no user to count off";

    ASSERT_EQ(GalleryLib_AddUser(first->Framework()), 1);
    const int task = GalleryLib_TaskId();
    ASSERT_GE(task, 0);
    const std::string name = os_task_name_lookup(static_cast<os_task_id>(task));
    EXPECT_EQ(name.rfind("CPP_SYNCTASK_", 0), 0u) << name;
    ASSERT_EQ(GalleryLib_AddUser(second->Framework()), 1);
    EXPECT_EQ(GalleryLib_TaskId(), task) << "the second list shares the task";
    EXPECT_EQ(GalleryLib_Users(), 2u);

    // A request posted while another runs waits behind it.
    ASSERT_EQ(GalleryLib_Post(first->Framework(), kEvHold, 0, 0, 0, kEvDone), 1);
    Pump([] { return g_ui_events.load() >= 1; });
    ASSERT_EQ(GalleryLib_Post(second->Framework(), kEvNote, 41, 0, 0, 0), 1);
    Settle();
    Settle();
    EXPECT_EQ(g_log, (std::vector<std::string>{"hold " + name}));
    EXPECT_NE(GalleryLib_RPC.load(), nullptr) << "the held request is the running one";
    g_release = true;
    Pump([&] { return !first->done.empty() && g_log.size() >= 4; });
    EXPECT_EQ(g_log, (std::vector<std::string>{"hold " + name, "hold end", "note 41", "note done"}));
    ASSERT_EQ(first->done.size(), 1u);
    EXPECT_EQ(first->done[0].event, kEvDone);
    EXPECT_EQ(first->done[0].result, 11u);
    EXPECT_EQ(first->done[0].kind, DELEGRPC_KIND_EVENT);
    EXPECT_EQ(GalleryLib_RPC.load(), nullptr);

    // An aborted request finishes with -1; its completion is still sent.
    ASSERT_EQ(GalleryLib_Post(first->Framework(), kEvAbort, 0, 0, 0, kEvDone), 1);
    Pump([&] { return first->done.size() >= 2; });
    EXPECT_EQ(first->done[1].result, static_cast<OocWord>(-1));
    EXPECT_EQ(first->done[1].event, kEvDone);

    // The task stays until the last list leaves.
    EXPECT_EQ(GalleryLib_RemoveUser(), 1);
    EXPECT_EQ(GalleryLib_TaskId(), task);
    EXPECT_NE(os_task_name_lookup(static_cast<os_task_id>(task)), nullptr);
    const unsigned long asserts = host::assert_report_count();
    EXPECT_EQ(GalleryLib_RemoveUser(), 1);
    EXPECT_EQ(host::assert_report_count(), asserts) << "no request was running";
    EXPECT_EQ(GalleryLib_TaskId(), -1);
    EXPECT_EQ(os_task_name_lookup(static_cast<os_task_id>(task)), nullptr);
    EXPECT_EQ(GalleryLib_Post(first->Framework(), kEvNote, 1, 0, 0, kEvDone), 0);

    // A list that comes later makes a task again.
    ASSERT_EQ(GalleryLib_AddUser(second->Framework()), 1);
    EXPECT_GE(GalleryLib_TaskId(), 0);
    EXPECT_EQ(GalleryLib_RemoveUser(), 1);
    EXPECT_EQ(GalleryLib_TaskId(), -1);
    Settle();
    EXPECT_EQ(live_blocks(), live);
    delete first;
    delete second;
    kt::finish();
}

TEST(GalleryLibOnTasks, TwoListsShareOneTaskAndRequestsRunInOrder) { RunScenario(SharingScenario); }

// ---- Sorting a large folder ----

constexpr std::size_t kEntries = 200;

// The folder's records as the list keeps them: phone blocks.
std::vector<void*> MakeRecords() {
    std::vector<void*> items;
    for (std::size_t i = 0; i < kEntries; ++i) {
        auto* r = static_cast<Record*>(os_block_alloc(sizeof(Record)));
        r->key = static_cast<std::uint32_t>((i * 7919u) % 1009u);
        r->position = static_cast<std::uint32_t>(i);
        items.push_back(r);
    }
    return items;
}

void FreeRecords(std::vector<void*>& items) {
    for (void* p : items) os_block_dealloc(p);
    items.clear();
}

void SortScenario() {
    StartX();
    auto* list = new List(kListObject);
    const std::uint32_t live = live_blocks();
    ASSERT_EQ(GalleryLib_AddUser(list->Framework()), 1);

    // The sort runs in the gallery task while the UI task handles its ticks.
    std::vector<void*> items = MakeRecords();
    std::vector<void*> before = items;
    SortJob job;
    job.items = items.data();
    job.count = items.size();
    const unsigned events_at_start = g_ui_events.load();
    ASSERT_EQ(GalleryLib_Post(list->Framework(), kEvSort, reinterpret_cast<OocWord>(&job), 0, 0, kEvDone), 1);
    Pump([&] { return !list->done.empty(); });
    EXPECT_EQ(list->done[0].result, 1u);
    ASSERT_GT(job.events_seen.size(), kEntries);
    // The UI task ran between comparisons: the counter that each comparison
    // reads keeps growing.
    unsigned advanced = 0;
    for (std::size_t i = 1; i < job.events_seen.size(); ++i) advanced += job.events_seen[i] > job.events_seen[i - 1];
    EXPECT_GT(advanced, job.events_seen.size() / 2);
    EXPECT_GT(g_ui_events.load(), events_at_start + kEntries);
    EXPECT_TRUE(std::is_sorted(items.begin(), items.end(), [](void* a, void* b) {
        return static_cast<Record*>(a)->key < static_cast<Record*>(b)->key;
    }));
    std::vector<void*> a = items, b = before;
    std::sort(a.begin(), a.end());
    std::sort(b.begin(), b.end());
    EXPECT_EQ(a, b) << "each record once";

    // The list closes during the next sort: the sort ends at its own mark,
    // the request finishes normally, every record is still the list's once.
    std::reverse(items.begin(), items.end());
    before = items;
    SortJob closing;
    closing.items = items.data();
    closing.count = items.size();
    const unsigned close_at = g_ui_events.load() + 50;
    g_on_tick = [&] {
        if (g_ui_events.load() >= close_at) closing.closing = true;
    };
    ASSERT_EQ(GalleryLib_Post(list->Framework(), kEvSort, reinterpret_cast<OocWord>(&closing), 0, 0, kEvDone), 1);
    Pump([&] { return list->done.size() >= 2; });
    g_on_tick = nullptr;
    EXPECT_EQ(list->done[1].result, 2u) << "aborted at the sort's mark, not at the request's";
    EXPECT_GE(closing.events_seen.size(), 50u);
    EXPECT_LT(closing.events_seen.size(), job.events_seen.size());
    EXPECT_EQ(items, before) << "an aborted sort leaves the records as they were";
    FreeRecords(items);
    Settle();

    EXPECT_EQ(GalleryLib_RemoveUser(), 1);
    EXPECT_EQ(GalleryLib_TaskId(), -1);
    Settle();
    EXPECT_EQ(live_blocks(), live);
    delete list;
    kt::finish();
}

TEST(GalleryLibOnTasks, ALargeSortLeavesTheUITaskRunningAndAnAbortLosesNoRecord) { RunScenario(SortScenario); }

}  // namespace
