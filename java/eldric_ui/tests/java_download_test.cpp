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

// ---- Received content ----

const ucs2_char* U(const char16_t* s) { return reinterpret_cast<const ucs2_char*>(s); }
constexpr const char* kJadType = "text/vnd.sun.j2me.app-descriptor";

std::string Jad(const std::string& extra = "") {
    return extra +
           "MIDlet-Name: Tetra\n"
           "MIDlet-Version: 1.0.2\n"
           "MIDlet-Vendor: Acme\n"
           "MIDlet-Jar-URL: tetra.jar\n"
           "MIDlet-Jar-Size: 2048\n"
           "MIDlet-1: Tetra, /t.png, Tetra\n"
           "MicroEdition-Profile: MIDP-1.0\n"
           "MicroEdition-Configuration: CLDC-1.0\n";
}

// The received content as the subscriber hands it over: a new block.
std::uint8_t* Content(const std::string& bytes) {
    auto* b = static_cast<std::uint8_t*>(os_block_alloc(static_cast<std::uint32_t>(bytes.size())));
    std::memcpy(b, bytes.data(), bytes.size());
    return b;
}

// A received JAD asks the new-version question (773 with the suite's name,
// version, size and vendor) before any load; Back ends the run normally
// without touching the network, an end key with exit reason 2. The work
// folder and the received data are given back.
void ReceivedJadQuestion() {
    struct Case {
        OocWord answer;
        std::uint32_t reason;
    } cases[] = {{CONFQ_QUESTION_BACK, JAVA_DOWNLOAD_EXIT_NORMAL}, {9, JAVA_DOWNLOAD_EXIT_ENDED}};
    unsigned blocks = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.answer));
        InUi([] { confq_deleg_script(true); });
        const std::string jad = Jad();
        static std::uint8_t* data;
        InUi([&] { data = Content(jad); });
        void* d = Start(pJavaDownloadStart{0, JAVA_DOWNLOAD_KIND_INSTALL, data, static_cast<std::uint32_t>(jad.size()),
                                           U(u"http://127.0.0.1:9/apps/tetra.jad"), kJadType});
        ASSERT_TRUE(WaitFor(State::STATE_Display_New_Version));
        const ConfqShown q = confq_deleg_last();
        EXPECT_EQ(q.message.rfind(u"Install Tetra 1.0.2 (2 kB) from Acme?", 0), 0u) << std::string(q.message.begin(), q.message.end());
        InUi([&] { EXPECT_TRUE(confq_deleg_answer(c.answer)); });
        ASSERT_TRUE(Gone());
        ASSERT_EQ(g_exits.size(), 1u);
        EXPECT_EQ(g_exits[0].reason, c.reason);
        EXPECT_EQ(g_exits[0].jar_loaded, 0);
        EXPECT_EQ(g_exits[0].installed, 0);
        ExpectOrder({"java_download_deleg_Decode_Request -> ActEx__Browser", "Activity Browser_Initiated",
                     "java_download_deleg_Check_mime_and_save -> ActEx__Ok", "Activity Validate_JAD",
                     "java_download_deleg_JAD_Validation -> ActEx__Ok", "Return Browser_Initiated/Validate_JAD AEV_OK",
                     "Check_JAR_to_load", "Entering State STATE_Display_New_Version", "CONF_QUERY_EXIT",
                     std::string("Return Browser_Initiated/new_version_query ") + (c.reason ? "AEV_EXIT" : "AEV_BACK"),
                     std::string("Return Root ") + (c.reason ? "AEV_EXIT" : "AEV_OK"), "Free_download_memory",
                     "JavaDownloadExit"});
        Settle();
        if (blocks == 0) blocks = LiveBlocks();
        EXPECT_EQ(LiveBlocks(), blocks) << "every block given back";
    }
    InUi([] { confq_deleg_reset(); });
}

// Received content refused before any question: its note, then the end.
void ReceivedRefused() {
    struct Case {
        const char* what;
        std::string bytes;
        const char* mime;
        std::uint16_t note;
    } cases[] = {
        {"JAD type with parameters", Jad(), "text/vnd.sun.j2me.app-descriptor; charset=utf-8", 743},
        {"no type", Jad(), nullptr, 743},
        {"JAD of 5001 bytes", Jad("MIDlet-Description: " + std::string(5001 - Jad().size() - 21, 'x') + "\n"),
         kJadType, 742},
        {"JAD of 5000 bytes", Jad("MIDlet-Description: " + std::string(5000 - Jad().size() - 21, 'x') + "\n"),
         kJadType, 0},
        {"JAD without a name", "MIDlet-Version: 1.0\nMIDlet-Vendor: Acme\nMIDlet-Jar-URL: a.jar\nMIDlet-Jar-Size: 9\n",
         kJadType, 744},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        InUi([] {
            confq_deleg_reset();
            confq_deleg_script(true);
        });
        static std::uint8_t* data;
        InUi([&] { data = Content(c.bytes); });
        void* d = Start(pJavaDownloadStart{0, JAVA_DOWNLOAD_KIND_INSTALL, data, static_cast<std::uint32_t>(c.bytes.size()),
                                           U(u"http://127.0.0.1:9/tetra.jad"), c.mime});
        if (c.note == 0) {
            // Inside the limit: the question comes.
            ASSERT_TRUE(WaitFor(State::STATE_Display_New_Version));
            InUi([&] { EXPECT_TRUE(confq_deleg_answer(CONFQ_QUESTION_BACK)); });
        } else {
            ASSERT_TRUE(WaitFor(State::STATE_Wait_For_Note_Response));
            EXPECT_EQ(java_download_deleg_notes(), std::vector<std::uint16_t>{c.note});
            EXPECT_EQ(confq_deleg_started(), 0);
            EndNote(d, 2);
        }
        ASSERT_TRUE(Gone());
        ASSERT_EQ(g_exits.size(), 1u);
        EXPECT_EQ(g_exits[0].reason, JAVA_DOWNLOAD_EXIT_NORMAL);
        InUi([] { confq_deleg_reset(); });
    }
}

}  // namespace

TEST(JavaDownload, ReceivedJadAsksFirst) { dialog_test::Run(ReceivedJadQuestion); }
TEST(JavaDownload, ReceivedContentRefused) { dialog_test::Run(ReceivedRefused); }
TEST(JavaDownload, UnknownStartKind) { dialog_test::Run(UnknownKind); }
TEST(JavaDownload, StrayEventsIgnored) { dialog_test::Run(StrayEvents); }
TEST(JavaDownload, KilledByItsOwner) { dialog_test::Run(KilledByOwner); }
