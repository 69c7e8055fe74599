// The Java download delegate on a running UI task with the panel server:
// its chart with the real operations, the confirmation query stand-in and
// the notes of the UI services' probe (a test ends a note as the note
// service would, with the note end 0x41 and its end argument). The
// delegate's traces show the order of its states, operations and activity
// ends; its one report is the caller's.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "ConfirmationQuery.h"
#include "dialog_harness.h"
#include "java_download_deleg.h"
#include "java_download_impl.h"
#include "os_mem.h"
#include "panel_app.h"
#include "service_recorder.h"
#include "ui_services.h"

namespace {

using namespace dialog_test;
using State = JavaDownloadState;

std::vector<pJavaDownloadExit> g_exits;

void Record() {
    g_exits.clear();
    OnResult([](const Result& r) {
        if (r.event == JavaDownloadExit) g_exits.push_back(*ooc_as<const pJavaDownloadExit>(r.a1));
    });
}

void* Instance() {
    void* d = nullptr;
    InUi([&] { d = java_download_deleg_instance(); });
    return d;
}

std::uint8_t StateOf() {
    std::uint8_t s = 0;
    InUi([&] { s = java_download_deleg_state(java_download_deleg_instance()); });
    return s;
}

bool WaitFor(State s) {
    return SettleUntil([s] { return StateOf() == static_cast<std::uint8_t>(s); });
}

bool Gone() {
    return SettleUntil([] { return Instance() == nullptr; });
}

// The position of `name` among the traces from `from` on; npos when absent.
std::size_t Find(const std::vector<std::string>& traces, const std::string& name, std::size_t from = 0) {
    for (std::size_t i = from; i < traces.size(); ++i)
        if (traces[i] == name) return i;
    return std::string::npos;
}

// The traces hold `names` in this order (others may lie between them).
void ExpectOrder(const std::vector<std::string>& names) {
    const std::vector<std::string> traces = java_download_deleg_traces();
    std::size_t at = 0;
    for (const std::string& n : names) {
        const std::size_t found = Find(traces, n, at);
        ASSERT_NE(found, std::string::npos) << "missing after #" << at << ": " << n;
        at = found + 1;
    }
}

pJavaDownloadStart g_start{};

// A delegate owned by the caller, started with `start`.
void* Start(const pJavaDownloadStart& start) {
    Record();
    ClearResults();
    service_recorder::reset();
    InUi([] { java_download_deleg_views_clear(); });
    void* d = nullptr;
    g_start = start;
    InUi([&] {
        d = java_download_delegApplication_Create(0, Caller());
        ASSERT_NE(d, nullptr);
        ooc_send1(d, APPLICATION_ACTIVATION, ooc_ptr(&g_start));
    });
    return d;
}

void EndNote(void* d, std::uint8_t how) {
    InUi([&] { ooc_send2(d, PANELAPP_NOTIFIED, PNL_NOTE_NOTELOST, how); });
}

// ---- Scenarios ----

// A start kind other than update (1) or install (2) shows note 743 and ends
// with the report: exit reason 0 after the note's key, 2 after its End key.
// A second delegate is refused while one runs and the running one goes on.
void UnknownKind() {
    struct Case {
        std::uint32_t kind;
        std::uint8_t note_end;
        std::uint32_t reason;
    } cases[] = {{0, 2, JAVA_DOWNLOAD_EXIT_NORMAL}, {3, 1, JAVA_DOWNLOAD_EXIT_ENDED}};
    unsigned blocks = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        void* d = Start(pJavaDownloadStart{0, c.kind, nullptr, 0, nullptr, nullptr});
        ASSERT_TRUE(WaitFor(State::STATE_Wait_For_Note_Response));
        InUi([] { EXPECT_EQ(java_download_delegApplication_Create(0, Caller()), nullptr) << "one at a time"; });
        EXPECT_EQ(java_download_deleg_notes(), std::vector<std::uint16_t>{743});
        EXPECT_EQ(service_recorder::requests(UI_SERVICE_NOTES).size(), 1u);
        EndNote(d, c.note_end);
        ASSERT_TRUE(Gone());
        ASSERT_EQ(g_exits.size(), 1u);
        EXPECT_EQ(g_exits[0].reason, c.reason);
        EXPECT_EQ(g_exits[0].jar_loaded, 0);
        EXPECT_EQ(g_exits[0].installed, 0);
        ExpectOrder({"Entering State STATE_Java_download_idle", "APPLICATION_ACTIVATION",
                     "java_download_deleg_Decode_Request -> ActEx__FAIL",
                     "Entering State STATE_Wait_For_Note_Response", "NOTE_ERROR", "PNL_NOTE_NOTELOST",
                     std::string("Return Root ") + (c.note_end == 1 ? "AEV_EXIT" : "AEV_OK"), "Activity Tidy_Up",
                     "Free_download_memory", "Entering State STATE_AllowTidyUp", "JavaDownloadExit",
                     "java_download_deleg_Kill", "Destroy"});
        Settle();
        if (blocks == 0) blocks = LiveBlocks();
        EXPECT_EQ(LiveBlocks(), blocks) << "every block given back";
    }
}

// Events that do not belong to the state are ignored: a query answer, a
// load done and the panel's Stop while the note shows.
void StrayEvents() {
    void* d = Start(pJavaDownloadStart{0, 7, nullptr, 0, nullptr, nullptr});
    ASSERT_TRUE(WaitFor(State::STATE_Wait_For_Note_Response));
    InUi([&] {
        ooc_send1(d, CONF_QUERY_EXIT, 1);
        ooc_send0(d, LOAD_DONE);
        ooc_send1(d, PANELAPP_NOTIFIED, StopDownload);
    });
    EXPECT_EQ(StateOf(), static_cast<std::uint8_t>(State::STATE_Wait_For_Note_Response));
    EXPECT_TRUE(g_exits.empty());
    EndNote(d, 2);
    ASSERT_TRUE(Gone());
    ASSERT_EQ(g_exits.size(), 1u);
}

// Killed by its owner while its note shows: gone at once, no report.
void KilledByOwner() {
    void* d = Start(pJavaDownloadStart{0, 0, nullptr, 0, nullptr, nullptr});
    ASSERT_TRUE(WaitFor(State::STATE_Wait_For_Note_Response));
    InUi([&] { ooc_send0(d, java_download_deleg_Kill); });
    ASSERT_TRUE(Gone());
    Settle();
    EXPECT_TRUE(g_exits.empty());
    // A new one may be created now.
    InUi([] {
        void* again = java_download_delegApplication_Create(0, Caller());
        ASSERT_NE(again, nullptr);
        ooc_send0(again, java_download_deleg_Kill);
    });
    ASSERT_TRUE(Gone());
}

}  // namespace

TEST(JavaDownload, UnknownStartKind) { dialog_test::Run(UnknownKind); }
TEST(JavaDownload, StrayEventsIgnored) { dialog_test::Run(StrayEvents); }
TEST(JavaDownload, KilledByItsOwner) { dialog_test::Run(KilledByOwner); }
