// The OS event hooks and their trace flags: the start-up's report objects
// seen by a recorder, the flag ports with the settings file, the hook texts,
// the block accounts with the block-set report, and hooks raised by phone
// tasks of a running kernel while a host thread asks for reports.
#include <gtest/gtest.h>

#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "SimOS.h"
#include "kavo_hook_states.h"
#include "kavo_mm_simulation.h"
#include "kavo_os_hooks.h"
#include "kernel_harness.h"
#include "os.h"
#include "os_mem.h"

namespace {

// One call of OnReport, copied in full: the callback's pointers need not stay valid after it
// returns. A report without a value leaves the value vector empty.
struct Record {
    std::string object, event, text;
    std::vector<std::uint8_t> value;
};

// Guards both lists below, since the hooks are raised by the test's thread, by phone tasks and by
// a host thread.
std::mutex g_lock;
// In order of creation and not emptied, unlike g_reports: the start-up test counts on both.
std::vector<std::pair<std::string, std::string>> g_objects;  // subtype, name
std::vector<Record> g_reports;

void OnObject(const char* subtype, const char* name) {
    std::lock_guard<std::mutex> lock(g_lock);
    g_objects.emplace_back(subtype, name);
}
void OnReport(const char* object, const char* event, const char* text, const void* value, std::size_t bytes) {
    std::lock_guard<std::mutex> lock(g_lock);
    const auto* v = static_cast<const std::uint8_t*>(value);
    // A null value becomes an empty vector, whatever the byte count says; otherwise exactly that
    // many bytes are copied.
    g_reports.push_back({object, event, text, v ? std::vector<std::uint8_t>(v, v + bytes) : std::vector<std::uint8_t>{}});
}
// At namespace scope, so the pointer that Start hands over stays valid for the rest of the
// process.
const KavoHookRecorder kRecorder = {OnObject, OnReport};

// Hands out the reports gathered so far and leaves the list empty, in one step under the lock, so
// no report is lost or seen twice. Called without using the result, it just drops what an earlier
// step left behind.
std::vector<Record> Take() {
    std::lock_guard<std::mutex> lock(g_lock);
    std::vector<Record> out;
    out.swap(g_reports);
    return out;
}

// The hooks start once per process, in a folder of their own (the settings
// file lies in the working directory), removed after the last test (the
// phone's threads end the process without its exit handlers).
char g_folder[] = "/tmp/r740_hooks_XXXXXX";

class FolderRemoval : public ::testing::Environment {
public:
    void TearDown() override {
        std::error_code ignored;
        // The overload with an error code does not throw: a folder that cannot be removed does not
        // fail the run. If no test called Start, the name is still the bare template and there is
        // nothing to remove.
        std::filesystem::remove_all(g_folder, ignored);
    }
};
// Registered while the globals are set up, before the tests run. The test framework owns and
// deletes the object; the variable exists only to make the call happen.
[[maybe_unused]] ::testing::Environment* const g_folder_removal =
    ::testing::AddGlobalTestEnvironment(new FolderRemoval);

// The start-up's own reports, taken from the recorder by the start: every
// later case takes (and drops) what the recorder holds.
std::vector<Record> g_start_reports;

// Every test calls this first, so one can run alone or in another order; only the first call does
// the work.
void Start() {
    static std::once_flag once;
    std::call_once(once, [] {
        // Replaces the X's in g_folder in place, which is why it is a writable array. The removal
        // later uses the same, now final, name.
        ASSERT_NE(mkdtemp(g_folder), nullptr);
        ASSERT_EQ(chdir(g_folder), 0);
        // Must come before the initialisation: the report objects and the first blocks_left
        // reports are made there and would otherwise go unrecorded.
        kavo_os_hooks_recorder_set(&kRecorder);
        kavo_hook_states_init();
        g_start_reports = Take();
    });
}

// Flags are numbered from 1 to KAVO_TRACE_FLAG_COUNT, both here and at their ports, while
// kavo_trace_flags and kavo_trace_flag_names are indexed from 0, hence the flag - 1 in the tests.
void SetFlag(unsigned flag, std::uint8_t value) { kavo_port_write_byte(kavo_trace_flag_port(flag), value); }

void PortByName(const char* name, std::uint8_t value) {
    // The command ports follow the flags; found by name through the flags' neighbours.
    static std::map<std::string, SimHandle> ports;
    // Filled by the first call and only read afterwards. The filling takes no lock, so that first
    // call must be over before a second thread comes here.
    if (ports.empty()) {
        // Relies on consecutive handles: if the last flag's port were 100, save would be 101, load
        // 102, clear 103 and the memory report 104. A port created in between, or in another
        // order, would break this table.
        const SimHandle last = kavo_trace_flag_port(KAVO_TRACE_FLAG_COUNT);
        ports["SaveTraceFlags"] = static_cast<SimHandle>(last + 1);
        ports["LoadTraceFlags"] = static_cast<SimHandle>(last + 2);
        ports["ClearTraceFlags"] = static_cast<SimHandle>(last + 3);
        ports["MEMORY_TRACE_REPORT"] = static_cast<SimHandle>(last + 4);
    }
    // A misspelt name throws here instead of writing to handle 0.
    kavo_port_write_byte(ports.at(name), value);
}

// A missing file reads as an empty string, the same as an empty one.
std::string ReadFile(const char* name) {
    std::ifstream in(name, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// The stream is a temporary: it is closed at the end of the statement, so the text is in the file
// before the next port write loads it. Older contents are replaced.
void WriteFile(const char* name, const std::string& text) { std::ofstream(name, std::ios::binary) << text; }

std::string Repeat(const std::string& part, unsigned n) {
    std::string out;
    for (unsigned i = 0; i < n; ++i) out += part;
    return out;
}

// The common starting point of most cases: flags cleared through the port and checked one by one,
// then the recorder emptied, so that the next Take holds only what the case itself caused.
void AllFlagsOff() {
    PortByName("ClearTraceFlags", 1);
    for (unsigned f = 1; f <= KAVO_TRACE_FLAG_COUNT; ++f) ASSERT_EQ(kavo_trace_flags[f - 1], 0) << f;
    Take();
}

// ---- Start-up ----

TEST(HookStartUp, CreatesTheReportObjectsOnceAndAFullBlocksLeftPerSet) {
    Start();
    std::map<std::string, std::vector<std::string>> bySubtype;
    {
        std::lock_guard<std::mutex> lock(g_lock);
        // Keeps the order of creation within each subtype, so a position in the list is the
        // object's number: bySubtype["os_timer"][87] is timer 87.
        for (const auto& [subtype, name] : g_objects) bySubtype[subtype].push_back(name);
    }
    // These are fatal checks because the names below are looked up by index, up to 49 for the
    // tasks.
    ASSERT_EQ(bySubtype["os_timer"].size(), 162u);
    ASSERT_EQ(bySubtype["os_task"].size(), 50u);
    ASSERT_EQ(bySubtype["os_error"], std::vector<std::string>{"Error"});
    ASSERT_EQ(bySubtype["os_block"].size(), 17u);
    const struct {
        const char* subtype;
        unsigned index;
        const char* name;
    } names[] = {
        {"os_timer", 0, "Timer0"},          {"os_timer", 1, "Timer1"},
        {"os_timer", 87, "TimerMIDI_CM_TIMER_1"}, {"os_task", 0, "Task0"},
        {"os_task", 22, "TaskMIDI_TASK"},   {"os_task", 48, "TaskOS_IDLE_TASK"},
        {"os_task", 49, "InterruptHandler"}, {"os_block", 0, "BlockSet0"},
        {"os_block", 16, "BlockSet16"},
    };
    for (const auto& n : names) EXPECT_EQ(bySubtype[n.subtype][n.index], n.name) << n.subtype << " " << n.index;
    EXPECT_STREQ(kavo_os_hook_task_name(22), "TaskMIDI_TASK");
    // The 50th task object stands for the interrupt handler. It has no entry among the task names,
    // so valid task indexes end at 48.
    EXPECT_EQ(kavo_os_hook_task_name(49), nullptr);

    const std::vector<Record>& reports = g_start_reports;
    ASSERT_EQ(reports.size(), 17u);
    // The percentage travels in the value, not in the text. For set 16 with its 5 blocks the text
    // is "0 allocated - 5 remaining = %" and the value the single byte 100.
    for (unsigned n = 0; n < 17; ++n) {
        EXPECT_EQ(reports[n].object, "BlockSet" + std::to_string(n));
        EXPECT_EQ(reports[n].event, "blocks_left");
        EXPECT_EQ(reports[n].text, "0 allocated - " + std::to_string(os_block_set_table[n].count) + " remaining = %");
        EXPECT_EQ(reports[n].value, std::vector<std::uint8_t>{100});
    }
    EXPECT_EQ(kavo_block_set_descriptors[0].count, 787);
    EXPECT_EQ(kavo_block_set_descriptors[16].size, 2052);

    Take();
    // Initialising again must change nothing: no second set of objects and no new reports. The
    // Take before makes sure the empty result is due to these two calls.
    const std::size_t before = g_objects.size();
    kavo_os_hooks_init();
    kavo_hook_states_init();
    EXPECT_EQ(g_objects.size(), before);
    EXPECT_TRUE(Take().empty());
}

// ---- Flags and the settings file ----

TEST(HookFlags, StartOffAndSaveAsSeventyOneZeros) {
    Start();
    // Holds after other tests too, as they switch their flags off again before they end.
    for (unsigned f = 1; f <= KAVO_TRACE_FLAG_COUNT; ++f) EXPECT_EQ(kavo_trace_flags[f - 1], 0) << f;
    // Without this a file left by an earlier test could pass for the one saved here.
    std::remove(KAVO_HOOK_SETTINGS_FILE);
    PortByName("SaveTraceFlags", 1);
    // Each value is followed by a comma, the last one included, and there is no line end: 142
    // bytes.
    EXPECT_EQ(ReadFile(KAVO_HOOK_SETTINGS_FILE), Repeat("0,", 71));
}

TEST(HookFlags, AnyNonZeroPortValueSwitchesAFlagOn) {
    Start();
    // The value is reduced to 0 or 1, not stored as written: 2 and 255 both give 1. The last step
    // leaves the flag off for the tests that follow.
    const struct {
        std::uint8_t value;
        std::uint8_t flag;
    } steps[] = {{2, 1}, {0, 0}, {1, 1}, {255, 1}, {0, 0}};
    for (const auto& s : steps) {
        SetFlag(MONITOR_BLOCK_ALLOC, s.value);
        EXPECT_EQ(kavo_trace_flags[MONITOR_BLOCK_ALLOC - 1], s.flag) << int(s.value);
    }
}

TEST(HookFlags, SaveClearLoadRestoresEveryFlag) {
    Start();
    AllFlagsOff();
    std::string expected;
    for (unsigned f = 1; f <= KAVO_TRACE_FLAG_COUNT; ++f) {
        // Flags 3, 6, ... 69 and also 71, which is no multiple of 3, so that the very last value
        // is a 1 and a list cut short by one would show. The file begins "0,0,1,0,0,1,".
        const std::uint8_t on = (f % 3 == 0 || f == 71) ? 1 : 0;
        SetFlag(f, on);
        expected += std::to_string(on) + ",";
    }
    PortByName("SaveTraceFlags", 1);
    EXPECT_EQ(ReadFile(KAVO_HOOK_SETTINGS_FILE), expected);
    // Everything goes off between saving and loading; otherwise a load that did nothing would
    // pass.
    PortByName("ClearTraceFlags", 1);
    for (unsigned f = 1; f <= KAVO_TRACE_FLAG_COUNT; ++f) ASSERT_EQ(kavo_trace_flags[f - 1], 0) << f;
    PortByName("LoadTraceFlags", 1);
    for (unsigned f = 1; f <= KAVO_TRACE_FLAG_COUNT; ++f)
        EXPECT_EQ(kavo_trace_flags[f - 1], (f % 3 == 0 || f == 71) ? 1 : 0) << f;
    AllFlagsOff();
}

TEST(HookFlags, LoadKeepsFlagsWhoseValuesAreMissingOrUnreadable) {
    Start();
    // Every case starts with flags 1, 2, 70 and 71 on. "0,1," switches 1 off, sets 2 and leaves 70
    // and 71 alone. "0 ,0," still stores its first 0, so flag 1 goes off, but the second 0 is not
    // reached and flag 2 stays on. With "-3," the low byte is 253, so flag 3 goes on.
    const struct {
        const char* file;  // null: no file
        std::vector<unsigned> on;
    } cases[] = {
        {nullptr, {1, 2, 70, 71}},               // no file: nothing changes
        {"0,1,", {2, 70, 71}},                  // short: only the first two are loaded
        {"1,0,x,0,", {1, 70, 71}},              // the third is unreadable: it and the rest stay
        {" 1, 1,\n-3,", {1, 2, 3, 70, 71}},     // white space and a sign; -3 is not 0
        {"0 ,0,", {2, 70, 71}},                 // a value not followed by its comma ends the reading
        {"256,", {2, 70, 71}},                  // the value's low byte: 0
        {"", {1, 2, 70, 71}},
    };
    for (const auto& c : cases) {
        AllFlagsOff();
        for (unsigned f : {1u, 2u, 70u, 71u}) SetFlag(f, 1);
        // Removes the previous case's file, so that the case without a file really has none.
        std::remove(KAVO_HOOK_SETTINGS_FILE);
        if (c.file) WriteFile(KAVO_HOOK_SETTINGS_FILE, c.file);
        PortByName("LoadTraceFlags", 1);
        std::vector<unsigned> on;
        for (unsigned f = 1; f <= KAVO_TRACE_FLAG_COUNT; ++f)
            if (kavo_trace_flags[f - 1]) on.push_back(f);
        EXPECT_EQ(on, c.on) << (c.file ? c.file : "(no file)");
    }
    AllFlagsOff();
}

TEST(HookFlags, SettingsParserReadsAtMostSeventyOneValues) {
    // Exactly as many places as there are flags: a 72nd value out of the 80 offered would be
    // written past the end.
    int values[KAVO_TRACE_FLAG_COUNT];
    const std::string many = Repeat("7,", 80);
    EXPECT_EQ(kavo_hook_settings_parse(many.data(), many.size(), values), 71u);
    EXPECT_EQ(values[70], 7);
    const char cut[] = {'1', ',', '2'};  // not NUL-terminated: nothing read past the length
    EXPECT_EQ(kavo_hook_settings_parse(cut, 2, values), 1u);
    // A number too large for an int still counts as one value; what is stored for it is left open
    // here. A sign without digits, as in the next check, is no value at all.
    EXPECT_EQ(kavo_hook_settings_parse("99999999999999,", 15, values), 1u);
    EXPECT_EQ(kavo_hook_settings_parse("-", 1, values), 0u);
}

// ---- Hook texts ----

TEST(HookTexts, EachHookReportsItsTextOnItsObjectOnlyWhileItsFlagIsOn) {
    Start();
    AllFlagsOff();
    // Task names exist for 0 to 48 and timers for 0 to 161; beyond that the hooks differ. Resume,
    // schedule and the sender of a message report a bad index on the Error object, a receive or a
    // timer read stays silent, and an unknown addressee is only called unknown in the text. Index
    // 254 is the interrupt handler as a sender.
    const struct {
        unsigned flag;
        std::function<void()> call;
        std::vector<std::vector<std::string>> reports;  // object, event, text
    } cases[] = {
        {MONITOR_TASK_CHANGE_PRIOR, [] { TASK_CHANGE_PRIOR_HOOK(22, 74); },
         {{"TaskMIDI_TASK", "os_task_change_prior", "Priority = 74"}}},
        {MONITOR_TASK_RESUME, [] { TASK_RESUME_HOOK(0, 48); }, {{"TaskOS_IDLE_TASK", "os_task_resume", "Resumed"}}},
        {MONITOR_TASK_RESUME, [] { TASK_RESUME_HOOK(0, 49); },
         {{"Error", "os_monitor_error", "TASK_RESUME_HOOK: Invalid task index 49"}}},
        {MONITOR_TASK_SUSPEND, [] { TASK_TASK_SUSPEND_HOOK(0, 22); }, {{"TaskMIDI_TASK", "os_task_suspend", "Suspended"}}},
        {MONITOR_START_TASK, [] { START_TASK_HOOK(0); }, {{"Task0", "os_start_task", "Started. "}}},
        {MONITOR_MSG_SEND_NO_WAIT, [] { MSG_SEND_NO_WAIT_HOOK(254, 22, 0x1ABC); },
         {{"InterruptHandler", "os_msg_send_no_wait", "sent message 0x1ABC to TaskMIDI_TASK"}}},
        {MONITOR_MSG_SEND_NO_WAIT, [] { MSG_SEND_NO_WAIT_HOOK(22, 60, 5); },
         {{"TaskMIDI_TASK", "os_msg_send_no_wait", "sent message 0x5 to unknown."}}},
        {MONITOR_MSG_SEND_NO_WAIT, [] { MSG_SEND_NO_WAIT_HOOK(200, 22, 5); },
         {{"Error", "os_monitor_error", "MSG_SEND_NO_WAIT_HOOK: Invalid task index 200"}}},
        {MONITOR_MSG_SEND_WAIT, [] { MSG_SEND_WAIT_HOOK(22, 48); },
         {{"TaskMIDI_TASK", "os_msg_send_wait", "sent message(wait) to TaskOS_IDLE_TASK"}}},
        {MONITOR_FASTMSG_SEND_NO_WAIT, [] { FASTMSG_SEND_NO_WAIT_HOOK(22, 49); },
         {{"TaskMIDI_TASK", "os_fastmsg_send_no_wait", "sent fast message to unknown."}}},
        {MONITOR_FASTMSG_SEND_WAIT, [] { FASTMSG_SEND_WAIT_HOOK(22, 22); },
         {{"TaskMIDI_TASK", "os_fastmsg_send_wait", "sent fast(wait) message to TaskMIDI_TASK"}}},
        {MONITOR_MSG_RECEIVE, [] { MSG_RECEIVE_HOOK(22, 0xC0); },
         {{"TaskMIDI_TASK", "os_msg_receive", "received message 0xC0"}}},
        {MONITOR_MSG_RECEIVE, [] { MSG_RECEIVE_HOOK(49, 0xC0); }, {}},
        {MONITOR_FASTMSG_RECEIVE, [] { FASTMSG_RECEIVE_HOOK(22, 0xAB); },
         {{"TaskMIDI_TASK", "os_fastmsg_receive", "received fastmessage 0xAB"}}},
        {MONITOR_TIMERMSG_RECEIVE, [] { TIMERMSG_RECEIVE_HOOK(22, 87, 0x117); },
         {{"TaskMIDI_TASK", "os_timermsg_receive", "received message 117 from timer 87"}}},
        {MONITOR_MSG_COUNT_READ, [] { MSG_COUNT_READ_HOOK(22, 3); },
         {{"TaskMIDI_TASK", "os_msg_count_read", "read message count (3)"}}},
        {MONITOR_FASTMSG_SELECT, [] { TASK_FASTMSG_SELECT_HOOK(22); },
         {{"TaskMIDI_TASK", "os_fastmsg_select", "Fast message selected"}}},
        {MONITOR_TIMER_START, [] { TIMER_START_HOOK(22, 87, 200); },
         {{"TimerMIDI_CM_TIMER_1", "os_timer_start", "TaskMIDI_TASK : Timer started. Ticks = 200"}}},
        {MONITOR_TIMER_STOP, [] { TIMER_STOP_HOOK(49, 0, 7); },
         {{"Timer0", "os_timer_stop", "(unknown) : Timer stopped. Ticks = 7"}}},
        {MONITOR_TIMER_READ, [] { TIMER_READ_HOOK(22, 161, 1); },
         {{"TimerJAVA_CM_TIMER_1", "os_timer_read", "TaskMIDI_TASK : Timer read. Ticks = 1"}}},
        {MONITOR_TIMER_READ, [] { TIMER_READ_HOOK(22, 162, 1); }, {}},
        {MONITOR_TIMERMSG_REMOVE, [] { TIMERMSG_REMOVE_HOOK(22, 87); },
         {{"TimerMIDI_CM_TIMER_1", "os_timermsg_remove", "TaskMIDI_TASK : Timermsg removed."}}},
        {MONITOR_TIMER_EXPIRED, [] { TIMER_EXPIRED_HOOK(22, 87, 2); },
         {{"TimerMIDI_CM_TIMER_1", "os_timer_expired", "TaskMIDI_TASK : Timer expired. Type = 2"}}},
        {MONITOR_TIMER_LIST_INSERT, [] { TIMER_LIST_INSERT_HOOK(87, 1, 4); },
         {{"TimerMIDI_CM_TIMER_1", "os_timer_list_insert",
           "TimerMIDI_CM_TIMER_1 : Timer list insert. List type = 1, Index = 4."}}},
        {MONITOR_BLOCK_ALLOC_STATUS_GET, [] { BLOCK_ALLOC_STATUS_GET_HOOK(22); },
         {{"TaskMIDI_TASK", "block_alloc_status_get", "TaskMIDI_TASK : Get block alloc status."}}},
        {MONITOR_BLOCK_COUNT_READ, [] { BLOCK_COUNT_READ_HOOK(22, 64, 153); },
         {{"TaskMIDI_TASK", "os_block_count_read", "TaskMIDI_TASK : BlockSize = 64, BlockCount = "}}},
        {MONITOR_TASK_LIST_INSERT, [] { TASK_LIST_INSERT_HOOK(22, 3, 1); },
         {{"TaskMIDI_TASK", "os_task_list_insert", "Inserted to READY_LIST with index 3"}}},
        {MONITOR_TASK_LIST_REMOVE, [] { TASK_LIST_REMOVE_HOOK(22, 0); },
         {{"TaskMIDI_TASK", "os_task_list_remove", "Removed from WAIT_LIST"}}},
        {MONITOR_SCHEDULE, [] { TASK_SCHEDULE_HOOK(22, 48); },
         {{"TaskMIDI_TASK", "os_schedule", "Scheduled out: "},
          {"TaskOS_IDLE_TASK", "os_schedule", "Scheduled after TaskMIDI_TASK: "}}},
        {MONITOR_SCHEDULE, [] { TASK_SCHEDULE_HOOK(49, 22); },
         {{"Error", "os_monitor_error", "TASK_SCHEDULE_HOOK: Invalid task index 49"},
          {"TaskMIDI_TASK", "os_schedule", "Scheduled after (unknown): "}}},
    };
    for (const auto& c : cases) {
        // The same call is made twice, so the silence and the report differ only by the flag.
        c.call();  // flag off: silent
        EXPECT_TRUE(Take().empty()) << kavo_trace_flag_names[c.flag - 1];
        SetFlag(c.flag, 1);
        c.call();
        // Off again at once: several rows share a flag, and the next row's first call expects
        // silence.
        SetFlag(c.flag, 0);
        std::vector<std::vector<std::string>> got;
        // Only object, event and text are compared here; the value bytes of two of the hooks
        // follow after the loop.
        for (const Record& r : Take()) got.push_back({r.object, r.event, r.text});
        EXPECT_EQ(got, c.reports) << kavo_trace_flag_names[c.flag - 1];
    }
    // The values: the schedule's 0 and 1 (32-bit), the block count (16-bit).
    SetFlag(MONITOR_SCHEDULE, 1);
    // One switch gives two reports: first the task that leaves, with the value 0, then the one
    // that takes over, with 1.
    TASK_SCHEDULE_HOOK(22, 48);
    SetFlag(MONITOR_SCHEDULE, 0);
    const std::vector<Record> schedule = Take();
    ASSERT_EQ(schedule.size(), 2u);
    EXPECT_EQ(schedule[0].value, (std::vector<std::uint8_t>{0, 0, 0, 0}));
    EXPECT_EQ(schedule[1].value, (std::vector<std::uint8_t>{1, 0, 0, 0}));
    SetFlag(MONITOR_BLOCK_COUNT_READ, 1);
    // Two different bytes show both the width and the order: 0x0102 arrives as 02, 01, low byte
    // first.
    BLOCK_COUNT_READ_HOOK(22, 64, 0x0102);
    SetFlag(MONITOR_BLOCK_COUNT_READ, 0);
    const std::vector<Record> count = Take();
    ASSERT_EQ(count.size(), 1u);
    EXPECT_EQ(count[0].value, (std::vector<std::uint8_t>{0x02, 0x01}));
}

// ---- Block accounts ----

std::string P(const void* p) {
    // The form of %p is up to the C library, so the expected texts are made with it as well
    // instead of spelling out an address. 32 characters hold a 64-bit one.
    char text[32];
    std::snprintf(text, sizeof text, "%p", p);
    return text;
}

// Low byte first: {0x02, 0x01} gives 0x0102. A value of another size gives 0xFFFF, a total that no
// test here expects, so the comparison fails instead of reading past the end.
std::uint16_t U16(const std::vector<std::uint8_t>& v) {
    return v.size() == 2 ? static_cast<std::uint16_t>(v[0] | v[1] << 8) : 0xFFFF;
}

TEST(HookBlocks, AccountsKeptWithFlagsOffAndListedNewestFirst) {
    Start();
    AllFlagsOff();
    // Only the addresses matter: they play the blocks, and nothing is allocated from the kernel in
    // this test.
    int a = 0, b = 0;
    BLOCK_ALLOC_HOOK(22, &a, 10, 3);
    BLOCK_ALLOC_NO_WAIT_HOOK(254, &b, 20, 3);
    BLOCK_ALLOC_HOOK(22, &b, 20, 17);  // no such set: ignored
    EXPECT_TRUE(Take().empty());
    // Writing 0 to the report port asks for nothing.
    PortByName("MEMORY_TRACE_REPORT", 0);
    EXPECT_TRUE(Take().empty());
    PortByName("MEMORY_TRACE_REPORT", 1);
    std::vector<std::string> set3;
    for (const Record& r : Take()) {
        EXPECT_EQ(r.event, "os_block_trace_report");
        // The report covers other sets as well; only set 3 is compared.
        if (r.object == "BlockSet3") set3.push_back(r.text);
    }
    // An empty-looking line, the heading, then the blocks with the latest first: b before a. The
    // interrupt's index 254 has no task name, so b's owner appears as unknown.
    EXPECT_EQ(set3, (std::vector<std::string>{"     ", "Report for BlockSet3 : Blocksize: 40, Total: 454, Allocated: 2",
                                               "(unknown) : Block = " + P(&b) + ", Requested = 20",
                                               "TaskMIDI_TASK : Block = " + P(&a) + ", Requested = 10"}));
    BLOCK_DEALLOC_HOOK(22, &b, 3);
    // The second freeing must not lower the count again: the report below still says 1, for a, and
    // not 0.
    BLOCK_DEALLOC_HOOK(22, &b, 3);  // not in the list any more: no change
    PortByName("MEMORY_TRACE_REPORT", 1);
    set3.clear();
    for (const Record& r : Take())
        if (r.object == "BlockSet3") set3.push_back(r.text);
    EXPECT_EQ(set3, (std::vector<std::string>{"     ", "Report for BlockSet3 : Blocksize: 40, Total: 454, Allocated: 1",
                                               "TaskMIDI_TASK : Block = " + P(&a) + ", Requested = 10"}));

    // Freeing the only block: Total = 0 and all remaining.
    SetFlag(MONITOR_BLOCK_DEALLOC, 1);
    BLOCK_DEALLOC_HOOK(22, &a, 3);
    SetFlag(MONITOR_BLOCK_DEALLOC, 0);
    const std::vector<Record> freed = Take();
    // The freeing itself with the new total as a 16-bit value, then the set's blocks_left, back to
    // all 454 and 100 percent.
    ASSERT_EQ(freed.size(), 2u);
    EXPECT_EQ(freed[0].event, "os_block_dealloc");
    EXPECT_EQ(freed[0].text, "TaskMIDI_TASK: Block = " + P(&a) + ", Total = ");
    EXPECT_EQ(U16(freed[0].value), 0);
    EXPECT_EQ(freed[1].text, "0 allocated - 454 remaining = %");
    EXPECT_EQ(freed[1].value, std::vector<std::uint8_t>{100});
}

TEST(HookBlocks, AllocationTextsNameTheTaskTheInterruptOrAnUnknownIndex) {
    Start();
    AllFlagsOff();
    int x = 0, y = 0, z = 0;
    SetFlag(MONITOR_BLOCK_ALLOC, 1);
    SetFlag(MONITOR_BLOCK_ALLOC_NO_WAIT, 1);
    // Index 254 means the interrupt handler only in the hook that does not wait; in the waiting
    // one it is an unknown index, as is 60 in either list of names. An unknown owner is still
    // counted.
    BLOCK_ALLOC_HOOK(22, &x, 100, 16);
    BLOCK_ALLOC_HOOK(254, &y, 100, 16);
    BLOCK_ALLOC_NO_WAIT_HOOK(254, &z, 90, 16);
    BLOCK_ALLOC_NO_WAIT_HOOK(60, &z, 80, 16);
    SetFlag(MONITOR_BLOCK_ALLOC, 0);
    SetFlag(MONITOR_BLOCK_ALLOC_NO_WAIT, 0);
    std::vector<std::vector<std::string>> got;
    std::vector<std::uint16_t> totals;
    for (const Record& r : Take()) {
        got.push_back({r.event, r.text});
        // The blocks_left value is a single byte, which U16 would turn into 0xFFFF, so it is left
        // out of the totals.
        if (r.event != "blocks_left") totals.push_back(U16(r.value));
    }
    // Only the waiting allocation is followed by blocks_left. The totals run on across both hooks,
    // from 1 to 4 of the set's 5 blocks.
    EXPECT_EQ(got, (std::vector<std::vector<std::string>>{
                       {"os_block_alloc", "TaskMIDI_TASK: Size = 100, Block = " + P(&x) + ", Total = "},
                       {"blocks_left", "1 allocated - 4 remaining = %"},
                       {"os_block_alloc", "Unknown(254): Size = 100, Block = " + P(&y) + ", Total = "},
                       {"blocks_left", "2 allocated - 3 remaining = %"},
                       {"os_block_alloc_no_wait", "Int handler: Size = 90, Block = " + P(&z) + ", Total = "},
                       {"os_block_alloc_no_wait", "Unknown(60): Size = 80, Block = " + P(&z) + ", Total = "},
                   }));
    EXPECT_EQ(totals, (std::vector<std::uint16_t>{1, 2, 3, 4}));
    // z was entered twice and so has to be freed twice. After the four calls the set is empty
    // again, which the report below confirms and later tests can build on.
    for (void* p : {static_cast<void*>(&x), static_cast<void*>(&y), static_cast<void*>(&z), static_cast<void*>(&z)})
        BLOCK_DEALLOC_HOOK(22, p, 16);
    PortByName("MEMORY_TRACE_REPORT", 1);
    for (const Record& r : Take()) {
        // True for a text that begins with "Report", which picks the heading and passes over the
        // blank line before it.
        if (r.object == "BlockSet16" && r.text.rfind("Report", 0) == 0) {
            EXPECT_EQ(r.text, "Report for BlockSet16 : Blocksize: 2052, Total: 5, Allocated: 0");
        }
    }
}

// ---- On a running kernel ----

constexpr os_task_id kSender = 22;    // MIDI_TASK's id, so the reports name it
constexpr os_task_id kReceiver = 21;  // FILE_TASK's

// Works in two parts, each started by a message. The first message is reported through the hook
// for the sender to check; the second, whose content is ignored, starts the block part once the
// sender has finished with the recorder.
void ReceiverTask() {
    const SimWord word = os_msg_receive();
    MSG_RECEIVE_HOOK(os_current_task_get(), word);
    os_msg_receive();
    // Blocks allocated and freed while a host thread walks the accounts.
    std::atomic<bool> reporting{true};
    // A plain host thread, not a phone task, so the kernel's scheduling does not keep it from
    // walking the accounts while this task changes them.
    std::thread reporter([&reporting] {
        while (reporting.load()) PortByName("MEMORY_TRACE_REPORT", 1);
    });
    for (int i = 0; i < 300; ++i) {
        void* block = os_block_alloc(12);
        BLOCK_ALLOC_HOOK(os_current_task_get(), block, 12, 0);
        // The account goes before the block does: once the kernel has the block back it could hand
        // out the same address again while the old entry was still listed.
        BLOCK_DEALLOC_HOOK(os_current_task_get(), block, 0);
        os_block_dealloc(block);
    }
    // Stays allocated, so the final report has one entry to show. Allocated: 1 also proves that
    // the 300 pairs cancelled out.
    void* kept = os_block_alloc(12);
    BLOCK_ALLOC_HOOK(os_current_task_get(), kept, 12, 0);
    reporting.store(false);
    // The reporter must have ended before the Take below, or its late reports would mix with the
    // one being compared.
    reporter.join();
    Take();
    PortByName("MEMORY_TRACE_REPORT", 1);
    std::vector<std::string> set0;
    for (const Record& r : Take())
        if (r.object == "BlockSet0") set0.push_back(r.text);
    EXPECT_EQ(set0, (std::vector<std::string>{"     ", "Report for BlockSet0 : Blocksize: 12, Total: 787, Allocated: 1",
                                               "TaskFILE_TASK : Block = " + P(kept) + ", Requested = 12"}));
    kt::finish();
}

void SenderTask() {
    SetFlag(MONITOR_MSG_SEND_NO_WAIT, 1);
    SetFlag(MONITOR_MSG_RECEIVE, 1);
    Take();
    // Raised before the send, because the receiver runs inside it: the other way round, its report
    // would come first.
    MSG_SEND_NO_WAIT_HOOK(os_current_task_get(), kReceiver, 0x1234);
    os_msg_send_no_wait(kReceiver, 0x1234);
    // The receiver has the better priority: it ran and reported before the
    // send returned.
    std::vector<std::vector<std::string>> got;
    for (const Record& r : Take()) got.push_back({r.object, r.text});
    EXPECT_EQ(got, (std::vector<std::vector<std::string>>{{"TaskMIDI_TASK", "sent message 0x1234 to TaskFILE_TASK"},
                                                          {"TaskFILE_TASK", "received message 0x1234"}}));
    SetFlag(MONITOR_MSG_SEND_NO_WAIT, 0);
    SetFlag(MONITOR_MSG_RECEIVE, 0);
    // Flags are off and the reports compared by now; this releases the receiver into its block
    // part, which uses the recorder itself.
    os_msg_send_no_wait(kReceiver, 2);
}

TEST(HookKernel, PhoneTasksRaiseHooksWhileAHostThreadAsksForReports) {
    Start();
    // Also makes the first PortByName call on this thread, so the reporter finds the port table
    // already filled.
    AllFlagsOff();
    kt::Tables t;
    // The priority 10 is better than 20, so the receiver is already waiting for its message when
    // the sender first runs.
    t.task(kReceiver, "FILE_TASK", ReceiverTask, 10);
    t.task(kSender, "MIDI_TASK", SenderTask, 20);
    kt::resume_order({kReceiver, kSender});
    EXPECT_EQ(kt::run_phone(t), 0);
}

}  // namespace
