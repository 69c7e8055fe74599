// One alarm cycle of the calendar server on the UI task against the phone's
// time server: the time server in CORE_HI_TASK, started by the basic group,
// with RTC_TASK running the simulated clock; time passes by moving the
// clock's counter. A daily note's alarm rings once, is acknowledged, and
// the time server then holds the next day's alarm. A restart in a process
// of its own on the same data folder reads the note back unchanged.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>

#include "SimConfig.h"
#include "boot_test_support.h"
#include "cldr_msg.h"
#include "cldr_server_harness.h"
#include "cldr_store_test_support.h"
#include "cm_group.h"
#include "kavo_rtc.h"
#include "kernel_harness.h"
#include "kmf_msg.h"
#include "pmm.h"
#include "time_msg.h"
#include "time_server.h"
#include "time_test_support.h"

namespace cldr_cycle_test {

using cldr_harness::Bytes;
namespace h = cldr_harness;
using time_test::Secs;
using time_test::StampSecs;

constexpr os_task_id kCoreHi = 17;
constexpr std::uint16_t kCoreHiCm = 14;

// ---- The phone's time server ----

const std::uint16_t kBasicMembers[] = {TIME_SERVER_OBJECT};
const CM_GroupCm kBasicCms[] = {{kCoreHiCm, kBasicMembers, 1}};
const CM_GroupInfo kBasic = {1, kBasicCms, 1, "BASIC"};

void TimeExtras(dialog_test::PhoneExtras& extras) {
    extras.routes.push_back({TIME_SERVER_OBJECT, kCoreHi});
    extras.routes.push_back({kCoreHiCm, kCoreHi});
    extras.groups.push_back({1, &kBasic});
    extras.resume.push_back(kCoreHi);
    extras.resume.push_back(RTC_TASK);
}
void TimeTasks(kt::Tables& t) {
    boot_test::builtin_task_rows(t, kCoreHi, "CORE_HI_TASK");
    t.task(RTC_TASK, "RTC_TASK", kavo_rtc_task, 100, 20, 0);
    t.timer(RTC_TIMER, "RTC_TIMER", RTC_TASK);
}

// ---- Requests ----

Bytes Packed(std::uint8_t* m) {
    Bytes b(m, m + CM_KMFMes_GetLength(m));
    CM_KMFMes_Free(m);
    return b;
}

std::size_t Count(std::uint16_t key) {
    std::size_t n = 0;
    for (const h::Received& r : h::ReceivedAll()) n += r.key == key;
    return n;
}
Bytes Last(std::uint16_t key) {
    Bytes b;
    for (const h::Received& r : h::ReceivedAll())
        if (r.key == key) b = r.bytes;
    return b;
}

// Sends the request to the resource and waits for its reply (id + 1).
Bytes Ask(std::uint8_t resource, const Bytes& request) {
    const std::uint16_t key = static_cast<std::uint16_t>(resource << 8 | (request[1] + 1));
    const std::size_t before = Count(key);
    if (resource == CLDR_RESOURCE) h::Send(request);
    else h::SendTo(resource, request);
    EXPECT_TRUE(h::WaitFor([&] { return Count(key) > before; })) << std::hex << key;
    return Last(key);
}

std::string Hex(const Bytes& b) {
    std::string s;
    char t[4];
    for (std::uint8_t c : b) {
        std::snprintf(t, sizeof t, "%02X ", c);
        s += t;
    }
    return s;
}

// The calendar's alarm moments the time server holds (kind 5), in seconds.
std::vector<std::uint32_t> TimeServerReminders() {
    const Bytes r = Ask(TIME_RESOURCE, {4, TIME_ALARM_GET_REQ, 0, TIME_KIND_REMINDER});
    std::vector<std::uint32_t> v;
    if (r.size() < 4 || r[2] != TIME_OK) return v;
    const std::size_t each = r[3] ? (r.size() - 4) / r[3] : 0;
    for (unsigned i = 0; i < r[3]; ++i) v.push_back(StampSecs(r, 4 + i * each));
    return v;
}

// Asks again, a kernel tick apart, until `answered` holds (each try a round
// trip of its own, so no wait nests in another), up to 30 s of the phone's
// time; false when it never did.
bool AskUntil(const std::function<bool()>& answered) {
    for (int i = 0; i < 6000; ++i) {
        if (answered()) return true;
        dialog_test::Tick();
    }
    return false;
}

const CldrDateTime kStart = cst::D(2003, 5, 17, 10, 2);
const std::uint32_t kSetAt = Secs(2003, 5, 17, 10, 0);

Bytes ReadNote(std::uint32_t id) {
    cldr_note_read_req q{};
    q.transaction = 9;
    q.note_id = id;
    q.year = kStart.year, q.month = kStart.month, q.day = kStart.day;
    return Ask(CLDR_RESOURCE, Packed(cldr_kmf_note_read_req_pack(CLDR_NOTE_READ_REQ, &q)));
}

// ---- The restart's steps ----

constexpr char kFolderVar[] = "R740_CLDR_CYCLE_FOLDER";
constexpr char kStepVar[] = "R740_CLDR_CYCLE_STEP";
std::string g_folder;
int g_step = 0;

std::string ReadFile() { return g_folder + "/read_back.bin"; }

void FirstStep() {
    // The user sets the clock; the server starts on it and the MTC link
    // arms the delivery.
    EXPECT_EQ(Ask(TIME_RESOURCE, time_test::TimeRequest(TIME_SET_REQ, 1, TIME_FMT_DATE_TIME, kSetAt)),
              (Bytes{7, TIME_SET_RESP, TIME_OK, 0}));
    // The counter write settles before the clock reads valid again.
    ASSERT_TRUE(AskUntil([] {
        const Bytes now = Ask(TIME_RESOURCE, {3, TIME_GET_REQ});
        return now.size() >= 20 && now[18] == 1;
    }));
    h::StartServer();
    h::Indicate(0x15, {0, 0xC0, 1, 4});

    // A new daily note with its alarm at its start, two whole minutes ahead.
    const Bytes idr = Ask(CLDR_RESOURCE, {1, CLDR_NOTE_ID_REQ, 0, 0});
    ASSERT_GE(idr.size(), 8u);
    ASSERT_EQ(idr[2], CLDR_STATUS_DONE);
    const std::uint32_t id = static_cast<std::uint32_t>(idr[4]) << 24 | idr[5] << 16 | idr[6] << 8 | idr[7];
    cst::Request note(id, 8, kStart);
    note.parts(5, 3, 0, 0);
    note.note.transaction = 2;
    note.note.repeat = 24;
    note.note.alarm_lead = 0;
    const Bytes wr = Ask(CLDR_RESOURCE, Packed(cldr_kmf_note_write_req_pack(CLDR_NOTE_WRITE_REQ, &note.note)));
    ASSERT_GE(wr.size(), 3u);
    ASSERT_EQ(wr[2], CLDR_STATUS_DONE);
    ASSERT_TRUE(AskUntil([] { return TimeServerReminders() == std::vector<std::uint32_t>{Secs(2003, 5, 17, 10, 2)}; }))
        << Hex(Ask(TIME_RESOURCE, {4, TIME_ALARM_GET_REQ, 0, TIME_KIND_REMINDER}));
    const Bytes before = ReadNote(id);
    ASSERT_GE(before.size(), 3u);
    ASSERT_EQ(before[2], CLDR_STATUS_DONE);

    // The counter moved to two seconds before the alarm: it rings once.
    const std::uint16_t ind = CLDR_RESOURCE << 8 | CLDR_ALARM_IND;
    kavo_rtc_seconds_set(10 * 3600 + 60 + 58);
    ASSERT_TRUE(h::WaitFor([&] { return Count(ind) >= 1; }));
    {
        std::uint8_t* m = CM_KMFMes_Alloc(static_cast<std::uint32_t>(Last(ind).size()));
        const Bytes b = Last(ind);
        std::copy(b.begin(), b.end(), m);
        CldrNoteRead r{};
        ASSERT_TRUE(cldr_kmf_alarm_ind_unpack(m, &r));
        CM_KMFMes_Free(m);
        EXPECT_EQ(r.note_id, id);
        EXPECT_EQ((Bytes{static_cast<std::uint8_t>(r.start_year - 2000), r.start_month, r.start_day, r.start_hour,
                         r.start_minute}),
                  (Bytes{3, 5, 17, 10, 2}));
        EXPECT_EQ(r.repeat, 24);
        cldr_alarm_ind_clean(&r);
    }
    // A minute later, still unacknowledged: no second indication, and the
    // time server holds no calendar alarm meanwhile.
    kavo_rtc_seconds_set(10 * 3600 + 3 * 60 + 58);
    ASSERT_TRUE(AskUntil([] {
        const Bytes now = Ask(TIME_RESOURCE, {3, TIME_GET_REQ});
        return now.size() >= 20 && StampSecs(now, 4) >= Secs(2003, 5, 17, 10, 4);
    }));
    EXPECT_EQ(Count(ind), 1u);
    EXPECT_TRUE(TimeServerReminders().empty());

    // The acknowledgement: the time server then holds tomorrow's alarm.
    cldr_alarm_done_req done{};
    done.transaction = 3;
    done.note_id = id;
    const Bytes dr = Ask(CLDR_RESOURCE, Packed(cldr_kmf_alarm_done_req_pack(CLDR_ALARM_DONE_REQ, &done)));
    ASSERT_GE(dr.size(), 3u);
    EXPECT_EQ(dr[2], CLDR_STATUS_DONE);
    EXPECT_TRUE(AskUntil([] { return TimeServerReminders() == std::vector<std::uint32_t>{Secs(2003, 5, 18, 10, 2)}; }))
        << TimeServerReminders().size();
    EXPECT_EQ(Count(ind), 1u);

    const Bytes after = ReadNote(id);
    EXPECT_EQ(after, before);
    std::ofstream(ReadFile(), std::ios::binary).write(reinterpret_cast<const char*>(after.data()),
                                                       static_cast<std::streamsize>(after.size()));
    // The note's id for the next step.
    std::ofstream(g_folder + "/id.txt") << id;
}

void SecondStep() {
    h::StartServer();
    std::uint32_t id = 0;
    std::ifstream(g_folder + "/id.txt") >> id;
    std::ifstream in(ReadFile(), std::ios::binary);
    const Bytes expected((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_FALSE(expected.empty());
    EXPECT_EQ(ReadNote(id), expected);
}

TEST(CalendarAlarmCycleRestart, Step) {
    const char* folder = std::getenv(kFolderVar);
    const char* step = std::getenv(kStepVar);
    if (!folder || !step) GTEST_SKIP() << "a step of the restart test";
    g_folder = folder;
    g_step = std::atoi(step);
    SimConfigGet()->SetString(PMM_FOLDER_PROPERTY, folder, 0);
    boot_test::standins_reset();
    kavo_rtc_seconds_set(0);
    h::UsePhoneTimeServer(TimeExtras, TimeTasks);
    h::Run(g_step == 1 ? FirstStep : SecondStep, true);
}

// Runs the step in a process of its own; its exit code, -1 on a signal.
int RunStep(const std::string& folder, const char* step) {
    ::setenv(kFolderVar, folder.c_str(), 1);
    ::setenv(kStepVar, step, 1);
    const pid_t pid = ::fork();
    if (pid == 0) {
        char exe[] = "/proc/self/exe";
        char filter[] = "--gtest_filter=CalendarAlarmCycleRestart.Step";
        char* argv[] = {exe, filter, nullptr};
        ::execv(exe, argv);
        std::_Exit(91);
    }
    ::unsetenv(kFolderVar);
    ::unsetenv(kStepVar);
    int status = 0;
    if (pid < 0 || ::waitpid(pid, &status, 0) != pid) return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(CalendarAlarmCycle, ADailyNoteRingsOnceOnThePhonesTimeServerAndIsReadBackAfterARestart) {
    std::string pattern = (std::filesystem::temp_directory_path() / "r740-cldr-cycle-XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    EXPECT_EQ(RunStep(pattern, "1"), 0);
    EXPECT_EQ(RunStep(pattern, "2"), 0);
    std::error_code ec;
    std::filesystem::remove_all(pattern, ec);
}

}  // namespace cldr_cycle_test
