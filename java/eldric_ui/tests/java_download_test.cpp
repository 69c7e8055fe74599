// The Java download delegate on a running UI task with the panel server:
// its chart with the real operations, the confirmation query stand-in and
// the notes of the UI services' probe (a test ends a note as the note
// service would, with the note end 0x41 and its end argument). The
// delegate's traces show the order of its states, operations and activity
// ends; its one report is the caller's.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <cstring>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "confq_deleg.h"
#include "confq_test_keys.h"
#include "dialog_harness.h"
#include "java_download_deleg.h"
#include "fs.h"
#include "http_mem.h"
#include "jam_test_support.h"
#include "java_launcher_deleg.h"
#include "java_download_impl.h"
#include "java_download_ops.h"
#include "java_loader_deleg.h"
#include "os_mem.h"
#include "panel_app.h"
#include "service_recorder.h"
#include "sett_dialogs.h"
#include "sm_runtime.h"
#include "ui_services.h"

namespace java_download_test {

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
    // The chart's own faults never show.
    for (const char* fault : {"state stack full", "End on an empty stack", "unknown return point"})
        EXPECT_EQ(Find(traces, fault), std::string::npos) << fault;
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
    } cases[] = {{CONFQ_KEY_B, JAVA_DOWNLOAD_EXIT_NORMAL}, {9, JAVA_DOWNLOAD_EXIT_ENDED}};
    unsigned blocks = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.answer));
        const std::string jad = Jad();
        static std::uint8_t* data;
        InUi([&] { data = Content(jad); });
        Start(pJavaDownloadStart{0, JAVA_DOWNLOAD_KIND_INSTALL, data, static_cast<std::uint32_t>(jad.size()),
                 U(u"http://127.0.0.1:9/apps/tetra.jad"), kJadType});
        ASSERT_TRUE(WaitFor(State::STATE_Display_New_Version));
        // The question is the text the delegate built (UI text 773 with the
        // suite's name, version, size and vendor; this phone's texts are
        // ids only).
        InUi([] {
            auto* d = static_cast<java_download_delegApplication*>(java_download_deleg_instance());
            ASSERT_NE(d->pDownload_app, nullptr);
            EXPECT_EQ(d->pDownload_app->question, d->text);
        });
        EXPECT_TRUE(confq_test::AnswerResult(c.answer));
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
        confq_test::Mark();
        static std::uint8_t* data;
        InUi([&] { data = Content(c.bytes); });
        void* d = Start(pJavaDownloadStart{0, JAVA_DOWNLOAD_KIND_INSTALL, data, static_cast<std::uint32_t>(c.bytes.size()),
                                           U(u"http://127.0.0.1:9/tetra.jad"), c.mime});
        if (c.note == 0) {
            // Inside the limit: the question comes.
            ASSERT_TRUE(WaitFor(State::STATE_Display_New_Version));
            EXPECT_TRUE(confq_test::AnswerResult(CONFQ_KEY_B));
        } else {
            ASSERT_TRUE(WaitFor(State::STATE_Wait_For_Note_Response));
            EXPECT_EQ(java_download_deleg_notes(), std::vector<std::uint16_t>{c.note});
            EXPECT_EQ(confq_test::Asked(), 0);
            // The note's content: its text item, twice for 743 and 744.
            const auto requests = service_recorder::requests(UI_SERVICE_NOTES);
            ASSERT_EQ(requests.size(), 1u);
            const auto* content = reinterpret_cast<const OocWord*>(requests[0].a2);
            ASSERT_NE(content, nullptr);
            const bool twice = c.note == 743 || c.note == 744;
            EXPECT_EQ(content[0], twice ? 5u : 3u);
            EXPECT_EQ(content[1], 0x30040002u);
            if (twice) EXPECT_EQ(content[4], content[2]);
            EndNote(d, 2);
        }
        ASSERT_TRUE(Gone());
        ASSERT_EQ(g_exits.size(), 1u);
        EXPECT_EQ(g_exits[0].reason, JAVA_DOWNLOAD_EXIT_NORMAL);
    }
}

// ---- Loading ----
//
// The content loader is the real one; its HTTP side stays mute on this
// phone, so the test gives the loader's answers to the delegate as the
// loader would (a response, an error, the end of its shutdown).

// A received JAD accepted at the new-version question, the memory checked
// by the installer, the JAR's load running with the progress panel open.
void* ToJarLoad(const std::string& extra) {
    confq_test::Mark();
    const std::string jad = Jad(extra);
    static std::uint8_t* data;
    InUi([&] { data = Content(jad); });
    Start(pJavaDownloadStart{0, JAVA_DOWNLOAD_KIND_INSTALL, data, static_cast<std::uint32_t>(jad.size()),
                             U(u"http://127.0.0.1:9/apps/tetra.jad"), kJadType});
    if (!WaitFor(State::STATE_Display_New_Version)) return nullptr;
    EXPECT_TRUE(confq_test::AnswerResult(CONFQ_KEY_A));
    if (!WaitFor(State::STATE_Wait_For_JAR_File)) return nullptr;
    EXPECT_TRUE(SettleUntil([] { return java_download_deleg_panel() != 0; })) << "the progress panel opens";
    Settle();
    EXPECT_EQ(java_download_deleg_progress_texts().size(), 1u) << "the text set once the panel opened";
    InUi([] {
        auto* d = static_cast<java_download_delegApplication*>(java_download_deleg_instance());
        EXPECT_EQ(d->progress_text, d->text);
    });
    return Instance();
}

void Notify(void* d, std::uint16_t code) {
    InUi([&] { ooc_send1(d, PANELAPP_NOTIFIED, code); });
}

// A complete response as the loader hands it over (its blocks the owner's).
void Respond(void* d, std::uint32_t status, const std::string& body) {
    InUi([&] {
        auto* r = static_cast<JavaLoaderResponse*>(HTTP_Mem_Alloc(sizeof(JavaLoaderResponse)));
        std::memset(r, 0, sizeof *r);
        if (!body.empty()) {
            r->body = static_cast<std::uint8_t*>(HTTP_Mem_Alloc(static_cast<std::uint32_t>(body.size())));
            std::memcpy(r->body, body.data(), body.size());
        }
        r->bodyLength = static_cast<std::uint32_t>(body.size());
        r->httpStatus = status;
        ooc_send(d, FILE_LOADER_RESP, 0, ooc_ptr(r), 0);
    });
}

bool Traced(const std::string& name) {
    const std::vector<std::string> traces = java_download_deleg_traces();
    return std::find(traces.begin(), traces.end(), name) != traces.end();
}

// The left soft key (StopDownload) while the JAR loads: the run ends through an exit outcome
// (reason 2), the loader is closed and awaited, nothing is reported.
void StopDuringJarLoad() {
    void* d = ToJarLoad("MIDlet-Install-Notify: http://127.0.0.1:9/notify\n");
    ASSERT_NE(d, nullptr);
    dialog_test::Key(0xE003);
    ASSERT_TRUE(WaitFor(State::STATE_Wait_for_Loader_to_Stop));
    EXPECT_TRUE(g_exits.empty()) << "the report waits for the loader";
    InUi([&] { ooc_send0(d, FILE_LOADER_CANNED); });
    ASSERT_TRUE(Gone());
    ASSERT_EQ(g_exits.size(), 1u);
    EXPECT_EQ(g_exits[0].reason, JAVA_DOWNLOAD_EXIT_ENDED);
    EXPECT_EQ(g_exits[0].jar_loaded, 0);
    EXPECT_EQ(g_exits[0].installed, 0);
    EXPECT_FALSE(Traced("java_download_deleg_post_load_status")) << "no install-notify report";
    ExpectOrder({"Entering State STATE_Wait_For_JAR_File", "SET_PROGRESS_TEXT", "StopDownload",
                 "Return Load_JAR/Load_File AEV_EXIT", "Return Fetch_JAR/Load_JAR AEV_EXIT",
                 "Return Browser_Check_Installed/Fetch_JAR AEV_EXIT", "Return Root AEV_EXIT",
                 "java_download_deleg_Set_Exit_Reason_for_END -> ActEx__Ok", "Activity Tidy_Up",
                 "Free_download_memory", "Entering State STATE_Wait_for_Loader_to_Stop", "FILE_LOADER_CANNED",
                 "Return Tidy_Up AEV_OK", "Entering State STATE_AllowTidyUp", "JavaDownloadExit", "Destroy"});
}

// CancelDownload while the JAR loads: the loader cancels (its error and
// its end come during the cancel), the report is posted and awaited, and
// the run ends normally (reason 0). Without MIDlet-Install-Notify nothing
// is posted.
// (One run per phone: the loader closed by a run ends only when its HTTP
// side has shut down, which it never does here.)
void CancelDuringJarLoad(bool notify) {
    {
        void* d = ToJarLoad(notify ? "MIDlet-Install-Notify: http://127.0.0.1:9/notify\n" : "");
        ASSERT_NE(d, nullptr);
        Notify(d, CancelDownload);
        if (notify) {
            ASSERT_TRUE(WaitFor(State::STATE_Wait_for_Post_Result));
            EXPECT_TRUE(Traced("java_download_deleg_post_load_status"));
            // The server's answer to the report.
            Respond(d, 200, "");
        }
        ASSERT_TRUE(WaitFor(State::STATE_Wait_for_Loader_to_Stop));
        InUi([&] { ooc_send0(d, FILE_LOADER_CANNED); });
        ASSERT_TRUE(Gone());
        ASSERT_EQ(g_exits.size(), 1u);
        EXPECT_EQ(g_exits[0].reason, JAVA_DOWNLOAD_EXIT_NORMAL);
        EXPECT_EQ(g_exits[0].jar_loaded, 0);
        EXPECT_EQ(g_exits[0].installed, 0);
        std::vector<std::string> order = {"CancelDownload", "Entering State STATE_Wait_for_load_cancel",
                                          "Cancel_HTTP_Load_Request", "FILE_LOADER_CANNED",
                                          "Return Load_JAR/Load_File AEV_FAIL", "Return Fetch_JAR/Load_JAR AEV_FAIL"};
        if (notify) {
            order.insert(order.end(), {"java_download_deleg_post_load_status -> ActEx__Ok",
                                       "Entering State STATE_Wait_for_Post_Result", "FILE_LOADER_RESP", "LOAD_DONE",
                                       "Return Fetch_JAR/Post_Status AEV_OK"});
        } else {
            order.insert(order.end(), {"java_download_deleg_post_load_status -> ActEx__No_URL"});
        }
        order.insert(order.end(), {"Return Root AEV_OK", "Activity Tidy_Up", "JavaDownloadExit", "Destroy"});
        ExpectOrder(order);
        EXPECT_FALSE(Traced("java_download_deleg_Set_Exit_Reason_for_END"));
    }
}

// ---- The main road ----

// A JAR with its manifest and one class entry, written by Python's zipfile.
std::string MakeJar(const std::string& version = "1.0.2", const std::string& extra = "") {
    char dir[] = "/tmp/java_download_XXXXXX";
    if (!::mkdtemp(dir)) return {};
    const std::string d = dir;
    {
        std::ofstream m(d + "/MANIFEST.MF", std::ios::binary);
        m << "Manifest-Version: 1.0\n"
             "MIDlet-Name: Tetra\n"
             "MIDlet-Version: " << version << "\n"
             "MIDlet-Vendor: Acme\n"
             "MIDlet-1: Tetra, /t.png, Tetra\n"
             "MicroEdition-Profile: MIDP-1.0\n"
             "MicroEdition-Configuration: CLDC-1.0\n"
          << extra;
        std::ofstream py(d + "/make.py");
        py << "import zipfile,sys\n"
              "z=zipfile.ZipFile(sys.argv[1]+'/suite.jar','w',zipfile.ZIP_DEFLATED)\n"
              "z.write(sys.argv[1]+'/MANIFEST.MF','META-INF/MANIFEST.MF')\n"
              "z.writestr('Tetra.class',b'\\xca\\xfe\\xba\\xbe'+bytes(60))\n"
              "z.close()\n";
    }
    EXPECT_EQ(jam_test::RunCommand("python3 " + d + "/make.py " + d), "");
    const std::vector<std::uint8_t> bytes = jam_test::FileBytes(d + "/suite.jar");
    jam_test::RunCommand("rm -rf " + d);
    return std::string(bytes.begin(), bytes.end());
}

// The JAD of `jar` (its size), with an install-notify URL.
std::string JadOf(const std::string& jar) {
    return "MIDlet-Name: Tetra\n"
           "MIDlet-Version: 1.0.2\n"
           "MIDlet-Vendor: Acme\n"
           "MIDlet-Jar-URL: tetra.jar\n"
           "MIDlet-Jar-Size: " +
           std::to_string(jar.size()) +
           "\n"
           "MIDlet-1: Tetra, /t.png, Tetra\n"
           "MIDlet-Install-Notify: http://127.0.0.1:9/notify\n"
           "MicroEdition-Profile: MIDP-1.0\n"
           "MicroEdition-Configuration: CLDC-1.0\n";
}

// The installed suites' folders in "applications" (direct children).
std::vector<fs_id> Applications() {
    std::vector<fs_id> out;
    InUi([&] {
        const std::uint32_t type = FS_TYPE_FOLDER;
        const fs_criterion c{FS_CRIT_AND, FS_TEST_TYPE, FS_CMP_EQUAL, &type};
        std::uint32_t count = 0;
        fs_id* ids = nullptr;
        if (fs_folder_list(FS_APPLICATIONS, 0, 1, &c, FS_SORT_STORED, nullptr, &count, &ids) == FS_OK && ids)
            out.assign(ids, ids + count);
        fs_free(ids);
    });
    return out;
}

// A received JAD accepted, its JAR loaded, checked and stored by the
// installer, reported, and the run-now question (733) answered: Back ends
// the run, Ok closes the loader and starts the launcher on the installed
// folder, whose answer ends the run. The exit record says the JAR was
// loaded and the suite installed.
void MainRoad(bool run) {
    const std::string jar = MakeJar();
    ASSERT_FALSE(jar.empty());
    const std::vector<fs_id> before = Applications();
    InUi([] {
        confq_test::Mark();
        java_launcher_deleg_started_clear();
    });
    const std::string jad = JadOf(jar);
    static std::uint8_t* data;
    InUi([&] { data = Content(jad); });
    void* d = Start(pJavaDownloadStart{0, JAVA_DOWNLOAD_KIND_INSTALL, data, static_cast<std::uint32_t>(jad.size()),
                                       U(u"http://127.0.0.1:9/apps/tetra.jad"), kJadType});
    ASSERT_TRUE(WaitFor(State::STATE_Display_New_Version));
    EXPECT_TRUE(confq_test::AnswerResult(CONFQ_KEY_A));
    ASSERT_TRUE(WaitFor(State::STATE_Wait_For_JAR_File));
    Respond(d, 200, jar);
    ASSERT_TRUE(WaitFor(State::STATE_Wait_for_Post_Result)) << "stored, checked, installed, then reported";
    Respond(d, 200, "");
    ASSERT_TRUE(WaitFor(State::STATE_Display_Run_Query));
    EXPECT_TRUE(SettleUntil([] { return java_download_deleg_panel() == 0; })) << "the run-now question gives the panel up";
    EXPECT_EQ(confq_test::Seen().prompt, confq_test::Text(733));
    EXPECT_TRUE(confq_test::AnswerResult(run ? CONFQ_KEY_A : CONFQ_KEY_B));
    ASSERT_TRUE(WaitFor(State::STATE_Wait_for_Loader_to_Stop));
    InUi([&] { ooc_send0(d, FILE_LOADER_CANNED); });
    const std::vector<fs_id> after = Applications();
    ASSERT_EQ(after.size(), before.size() + 1) << "the suite lies in applications";
    if (run) {
        ASSERT_TRUE(WaitFor(State::STATE_Run_App));
        std::vector<std::uint32_t> started;
        InUi([&] { started = java_launcher_deleg_started(); });
        ASSERT_EQ(started.size(), 1u);
        EXPECT_NE(std::find(after.begin(), after.end(), started[0]), after.end()) << "the installed folder";
        // The launcher's part: it is ended, and its answer given.
        InUi([&] {
            if (void* l = java_launcher_deleg_instance()) ooc_send0(l, JAVA_DELEG_KILL);
            const JavaLauncherExit exit{JAVA_LAUNCHER_EXIT_NORMAL};
            ooc_send1(d, LAUNCHER_DELEG_EXIT, ooc_ptr(&exit));
        });
    }
    ASSERT_TRUE(Gone());
    ASSERT_EQ(g_exits.size(), 1u);
    EXPECT_EQ(g_exits[0].reason, JAVA_DOWNLOAD_EXIT_NORMAL);
    EXPECT_EQ(g_exits[0].jar_loaded, 1);
    EXPECT_EQ(g_exits[0].already_latest, 0);
    EXPECT_EQ(g_exits[0].installed, 1);
    std::vector<std::string> order = {
        "Entering State STATE_Wait_For_JAR_File", "FILE_LOADER_RESP", "LOAD_DONE",
        "java_download_deleg_Check_for_completion -> ActEx__Ok", "Return Load_JAR/Load_File AEV_OK",
        "Return Fetch_JAR/Load_JAR AEV_OK", "Entering State STATE_Wait_For_InstallerToKill_or_IgnoreLoadDone",
        "java_download_deleg_Timer_TIMEOUT", "java_download_deleg_JAR_Validation -> ActEx__Ok",
        "Entering State STATE_Save_App", "INSTALLER_DELEG_EXIT",
        "java_download_deleg_Check_Save_Exit_Reason -> ActEx__Ok", "java_download_deleg_post_load_status -> ActEx__Ok",
        "Entering State STATE_Wait_for_Post_Result", "Return Fetch_JAR/Post_Status_run AEV_OK",
        "Entering State STATE_Display_Run_Query", "CONF_QUERY_EXIT", "Entering State STATE_Wait_for_Loader_to_Stop",
        "FILE_LOADER_CANNED"};
    if (run) order.insert(order.end(), {"Entering State STATE_Run_App", "LAUNCHER_DELEG_EXIT"});
    order.insert(order.end(), {"Return Root AEV_OK", "Activity Tidy_Up", "JavaDownloadExit", "Destroy"});
    ExpectOrder(order);
}

// A JAR one byte shorter than MIDlet-Jar-Size: refused, reported (the
// report waits for its answer), then note 744; nothing is installed.
void JarOfTheWrongSize() {
    const std::string jar = MakeJar();
    ASSERT_FALSE(jar.empty());
    const std::vector<fs_id> before = Applications();
    confq_test::Mark();
    const std::string jad = JadOf(jar + "x");
    static std::uint8_t* data;
    InUi([&] { data = Content(jad); });
    void* d = Start(pJavaDownloadStart{0, JAVA_DOWNLOAD_KIND_INSTALL, data, static_cast<std::uint32_t>(jad.size()),
                                       U(u"http://127.0.0.1:9/apps/tetra.jad"), kJadType});
    ASSERT_TRUE(WaitFor(State::STATE_Display_New_Version));
    EXPECT_TRUE(confq_test::AnswerResult(CONFQ_KEY_A));
    ASSERT_TRUE(WaitFor(State::STATE_Wait_For_JAR_File));
    Respond(d, 200, jar);
    ASSERT_TRUE(WaitFor(State::STATE_Wait_for_Post_Result));
    EXPECT_TRUE(java_download_deleg_notes().empty()) << "the note follows the report";
    Respond(d, 200, "");
    ASSERT_TRUE(WaitFor(State::STATE_Wait_For_Note_Response));
    EXPECT_EQ(java_download_deleg_notes(), std::vector<std::uint16_t>{744});
    EndNote(d, 2);
    ASSERT_TRUE(WaitFor(State::STATE_Wait_for_Loader_to_Stop));
    InUi([&] { ooc_send0(d, FILE_LOADER_CANNED); });
    ASSERT_TRUE(Gone());
    ASSERT_EQ(g_exits.size(), 1u);
    EXPECT_EQ(g_exits[0].reason, JAVA_DOWNLOAD_EXIT_NORMAL);
    EXPECT_EQ(g_exits[0].jar_loaded, 1);
    EXPECT_EQ(g_exits[0].installed, 0);
    EXPECT_EQ(Applications().size(), before.size()) << "nothing installed";
    ExpectOrder({"java_download_deleg_JAR_Validation -> ActEx__InvalidJAR", "Activity Post_Status",
                 "Entering State STATE_Wait_for_Post_Result", "Return Fetch_JAR/Post_Status_744 AEV_OK",
                 "NOTE_ERROR", "Return Fetch_JAR/note AEV_OK", "Return Root AEV_OK", "JavaDownloadExit"});
}

// Killed by its owner while the JAR loads: the progress panel closes, the
// loader is closed, and the delegate is freed only once the loader has
// ended; nobody hears of the run.
void KilledDuringJarLoad() {
    void* d = ToJarLoad("");
    ASSERT_NE(d, nullptr);
    InUi([&] { ooc_send0(d, java_download_deleg_Kill); });
    EXPECT_TRUE(SettleUntil([] { return java_download_deleg_panel() == 0; })) << "the panel closes";
    Settle();
    ASSERT_EQ(Instance(), d) << "waiting for the loader";
    InUi([&] { ooc_send0(d, FILE_LOADER_CANNED); });
    ASSERT_TRUE(Gone());
    Settle();
    EXPECT_TRUE(g_exits.empty());
    ExpectOrder({"java_download_deleg_Kill", "abandoned", "java_download_deleg_Check_URL_Loader_Created -> ActEx__Exit",
                 "FILE_LOADER_CANNED", "Destroy"});
}

// A received JAR ("application/java" counts as a JAR type): a JAD is made
// from its manifest, then the new-version question comes; Back ends it.
void ReceivedJar() {
    const std::string jar = MakeJar();
    ASSERT_FALSE(jar.empty());
    confq_test::Mark();
    static std::uint8_t* data;
    InUi([&] { data = Content(jar); });
    Start(pJavaDownloadStart{0, JAVA_DOWNLOAD_KIND_INSTALL, data, static_cast<std::uint32_t>(jar.size()),
                             U(u"http://127.0.0.1:9/apps/tetra.jar"), "application/java"});
    ASSERT_TRUE(WaitFor(State::STATE_Display_New_Version));
    EXPECT_TRUE(confq_test::AnswerResult(CONFQ_KEY_B));
    ASSERT_TRUE(Gone());
    ASSERT_EQ(g_exits.size(), 1u);
    EXPECT_EQ(g_exits[0].reason, JAVA_DOWNLOAD_EXIT_NORMAL);
    ExpectOrder({"java_download_deleg_Check_mime_and_save -> ActEx__JAR_Loaded", "Activity Create_JAD",
                 "java_download_deleg_Create_JAD_from_JAR -> ActEx__Ok", "Return Browser_Initiated/Create_JAD AEV_OK",
                 "Activity Validate_JAD", "java_download_deleg_JAD_Validation -> ActEx__Ok",
                 "Entering State STATE_Display_New_Version", "Return Root AEV_OK", "JavaDownloadExit"});
}

// ---- Update ----

// An installed suite in "applications": its JAD (with the URL it was
// downloaded from) and JAR.
fs_id InstallSuite(const std::string& name, const std::string& jad, const std::string& jar) {
    fs_id folder = FS_NO_FILE;
    InUi([&] {
        fs_entry e{};
        for (std::size_t i = 0; i < name.size(); ++i) e.name[i] = static_cast<std::uint16_t>(name[i]);
        e.type = FS_TYPE_FOLDER;
        ASSERT_EQ(fs_folder_create(&folder, FS_APPLICATIONS, &e), FS_OK);
        for (const auto& [fname, type, bytes] : {std::tuple<std::string, std::uint32_t, std::string>{"tetra.jad", FS_TYPE_JAD, jad},
                                                 {"tetra.jar", FS_TYPE_JAR, jar}}) {
            fs_entry f{};
            for (std::size_t i = 0; i < fname.size(); ++i) f.name[i] = static_cast<std::uint16_t>(fname[i]);
            f.type = type;
            f.size = static_cast<std::uint32_t>(bytes.size());
            void* data = os_block_alloc(f.size);
            std::memcpy(data, bytes.data(), bytes.size());
            fs_id id = FS_NO_FILE;
            ASSERT_EQ(fs_file_create(&id, folder, &f, f.size, data), FS_OK);
        }
    });
    return folder;
}

// Update of an installed suite: without a download URL and with the JAR
// URL "dummy.jar" note 738 ends it before anything is loaded; with a
// download URL the settings are checked first by the settings validator
// (this phone has no usable settings: not valid), which ends the run
// normally, again before any load.
void UpdateEndsBeforeLoading() {
    const std::string jar = MakeJar();
    struct Case {
        const char* what;
        std::string jad;
        int note;
    } cases[] = {
        {"dummy.jar without a download URL", "MIDlet-Jar-URL: dummy.jar\n" + JadOf(jar), 738},
        {"settings not valid", "i05g4jytf23ka: http://127.0.0.1:9/apps/tetra.jad\n" + JadOf(jar), -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const fs_id folder = InstallSuite(std::string("AcmeTetra") + (c.note > 0 ? "1" : "2"), c.jad, jar);
        void* d = Start(pJavaDownloadStart{folder, JAVA_DOWNLOAD_KIND_UPDATE, nullptr, 0, nullptr, nullptr});
        if (c.note > 0) {
            ASSERT_TRUE(WaitFor(State::STATE_Wait_For_Note_Response));
            EXPECT_EQ(java_download_deleg_notes(), std::vector<std::uint16_t>{static_cast<std::uint16_t>(c.note)});
            EXPECT_FALSE(Traced("Activity Validate_ServiceSettings"));
            EndNote(d, 2);
        }
        ASSERT_TRUE(Gone());
        ASSERT_EQ(g_exits.size(), 1u);
        EXPECT_EQ(g_exits[0].reason, JAVA_DOWNLOAD_EXIT_NORMAL);
        EXPECT_EQ(g_exits[0].jar_loaded, 0);
        EXPECT_EQ(g_exits[0].installed, 0);
        EXPECT_FALSE(Traced("Issue_HTTP_Load_Request")) << "nothing loaded";
        if (c.note < 0)
            ExpectOrder({"java_download_deleg_Find_JAD_and_extract_data -> ActEx__LoadJAD",
                         "Activity Validate_ServiceSettings", "Entering State STATE_WaitingSettValidDeleg",
                         "ExitSettValidDeleg", "java_download_deleg_SettValidDeleg_ExitInfo -> ActEx__FAIL",
                         "Return Update_Check/Validate_ServiceSettings AEV_FAIL", "Return Root AEV_OK",
                         "JavaDownloadExit", "Destroy"});
    }
}

// The progress panel's keys while the report after a cancelled load waits
// for its answer: CancelDownload leaves the report (the run ends
// normally), StopDownload ends the enclosing fetch at once (exit reason 2).
void KeysDuringTheReport(std::uint16_t key) {
    void* d = ToJarLoad("MIDlet-Install-Notify: http://127.0.0.1:9/notify\n");
    ASSERT_NE(d, nullptr);
    Notify(d, CancelDownload);
    ASSERT_TRUE(WaitFor(State::STATE_Wait_for_Post_Result));
    Notify(d, key);
    ASSERT_TRUE(WaitFor(State::STATE_Wait_for_Loader_to_Stop));
    InUi([&] { ooc_send0(d, FILE_LOADER_CANNED); });
    ASSERT_TRUE(Gone());
    ASSERT_EQ(g_exits.size(), 1u);
    const bool stop = key == StopDownload;
    EXPECT_EQ(g_exits[0].reason, stop ? JAVA_DOWNLOAD_EXIT_ENDED : JAVA_DOWNLOAD_EXIT_NORMAL);
    ExpectOrder({"Entering State STATE_Wait_for_Post_Result", stop ? "StopDownload" : "CancelDownload",
                 std::string("Return Fetch_JAR/Post_Status ") + (stop ? "AEV_EXIT" : "AEV_OK"),
                 std::string("Return Browser_Check_Installed/Fetch_JAR ") + (stop ? "AEV_EXIT" : "AEV_OK"),
                 std::string("Return Root ") + (stop ? "AEV_EXIT" : "AEV_OK"), "JavaDownloadExit"});
}

// Killed while its progress panel is still opening: the panel is closed as
// soon as it has opened, and the delegate is freed once it has closed and
// the loader has ended. (The installer's answer is given by the test in
// the same turn, so that the kill meets the opening panel.)
void KilledWhileThePanelOpens() {
    confq_test::Mark();
    const std::string jad = Jad();
    static std::uint8_t* data;
    InUi([&] { data = Content(jad); });
    void* d = Start(pJavaDownloadStart{0, JAVA_DOWNLOAD_KIND_INSTALL, data, static_cast<std::uint32_t>(jad.size()),
                                       U(u"http://127.0.0.1:9/apps/tetra.jad"), kJadType});
    ASSERT_TRUE(WaitFor(State::STATE_Display_New_Version));
    EXPECT_TRUE(confq_test::AnswerResult(CONFQ_KEY_A));
    ASSERT_TRUE(WaitFor(State::STATE_Wait_for_check_result));
    std::uint8_t panel_state = 0;
    InUi([&] {
        auto* me = static_cast<java_download_delegApplication*>(d);
        ASSERT_NE(me->installer, nullptr);
        ooc_send0(std::exchange(me->installer, nullptr), JAVA_DELEG_KILL);
        const std::uint32_t prepared[3] = {me->download_folder, 3, 0};
        ooc_send1(d, JAVA_INSTALLER_REPORT, ooc_ptr(prepared));
        EXPECT_EQ(me->state, static_cast<std::uint8_t>(State::STATE_Wait_For_JAR_File));
        EXPECT_EQ(me->panel_state, SM_PANEL_OPENING);
        ooc_send0(d, java_download_deleg_Kill);
        panel_state = me->panel_state;
    });
    EXPECT_EQ(panel_state, SM_PANEL_OPENING_END);
    ASSERT_TRUE(SettleUntil([&] {
        std::uint8_t ps = 0xFF;
        InUi([&] { ps = static_cast<java_download_delegApplication*>(d)->panel_state; });
        return ps == SM_PANEL_NONE;
    })) << "opened, then closed";
    EXPECT_EQ(java_download_deleg_panel(), 0u);
    ASSERT_EQ(Instance(), d) << "waiting for the loader";
    EXPECT_EQ(java_download_deleg_progress_texts().size(), 0u) << "an opening after a kill is not filled";
    InUi([&] { ooc_send0(d, FILE_LOADER_CANNED); });
    ASSERT_TRUE(Gone());
    EXPECT_TRUE(g_exits.empty());
}

// Killed by its owner while its question shows: the query goes too, and
// nobody hears of the run.
void KilledDuringTheQuestion() {
    confq_test::Mark();
    const std::string jad = Jad();
    static std::uint8_t* data;
    InUi([&] { data = Content(jad); });
    void* d = Start(pJavaDownloadStart{0, JAVA_DOWNLOAD_KIND_INSTALL, data, static_cast<std::uint32_t>(jad.size()),
                                       U(u"http://127.0.0.1:9/apps/tetra.jad"), kJadType});
    ASSERT_TRUE(WaitFor(State::STATE_Display_New_Version));
    EXPECT_EQ(confq_test::Alive(), 1u);
    InUi([&] { ooc_send0(d, java_download_deleg_Kill); });
    ASSERT_TRUE(Gone());
    Settle();
    EXPECT_EQ(confq_test::Alive(), 0u);
    EXPECT_FALSE(confq_test::Showing()) << "no query left to answer";
    EXPECT_TRUE(g_exits.empty());
}

// The settings validator's part: this phone has no usable settings, so the
// test ends the validator the chart created and answers for it: valid.
void SettingsValid(void* d) {
    InUi([&] {
        auto* me = static_cast<java_download_delegApplication*>(d);
        ASSERT_NE(me->validator, nullptr);
        ooc_send0(std::exchange(me->validator, nullptr), SETT_VALID_END);
        const std::uint8_t valid[4] = {0, 0, 1, 0};
        ooc_send1(d, ExitSettValidDeleg, ooc_ptr(valid));
    });
}

// Update with valid settings: the JAD is loaded again from its download
// URL and checked against the installed one. The same version asks the
// already-latest question (780), after which the run ends normally with
// the already-latest byte and no JAR load; a later version asks the
// new-version question, whose Back ends the run without a JAR load.
void UpdateChecksTheVersion(bool later) {
    const std::string jar = MakeJar();
    const std::string jad = JadOf(jar);
    const fs_id folder = InstallSuite("AcmeTetra", "i05g4jytf23ka: http://127.0.0.1:9/apps/tetra.jad\n" + jad, jar);
    confq_test::Mark();
    void* d = Start(pJavaDownloadStart{folder, JAVA_DOWNLOAD_KIND_UPDATE, nullptr, 0, nullptr, nullptr});
    ASSERT_TRUE(WaitFor(State::STATE_WaitingSettValidDeleg));
    SettingsValid(d);
    ASSERT_TRUE(WaitFor(State::STATE_Wait_For_JAR_File)) << "the JAD loads";
    std::string fresh = jad;
    if (later) fresh.replace(fresh.find("1.0.2"), 5, "1.0.3");
    Respond(d, 200, fresh);
    if (later) {
        ASSERT_TRUE(WaitFor(State::STATE_Display_New_Version));
        EXPECT_TRUE(confq_test::AnswerResult(CONFQ_KEY_B));
    } else {
        ASSERT_TRUE(WaitFor(State::STATE_Wait_for_Loader_to_Stop)) << "the loader stops before the question";
        InUi([&] { ooc_send0(d, FILE_LOADER_CANNED); });
        ASSERT_TRUE(WaitFor(State::STATE_Display_Current_Version));
        EXPECT_EQ(confq_test::Seen().prompt, confq_test::Text(780));
        EXPECT_TRUE(confq_test::AnswerResult(CONFQ_KEY_A));
    }
    if (later) {
        ASSERT_TRUE(WaitFor(State::STATE_Wait_for_Loader_to_Stop));
        InUi([&] { ooc_send0(d, FILE_LOADER_CANNED); });
    }
    ASSERT_TRUE(Gone());
    ASSERT_EQ(g_exits.size(), 1u);
    EXPECT_EQ(g_exits[0].reason, JAVA_DOWNLOAD_EXIT_NORMAL);
    EXPECT_EQ(g_exits[0].jar_loaded, 0);
    EXPECT_EQ(g_exits[0].already_latest, later ? 0 : 1);
    EXPECT_EQ(g_exits[0].installed, 0);
    EXPECT_FALSE(Traced("Activity Fetch_JAR")) << "no JAR load";
    ExpectOrder({"Return Update_Check/Validate_ServiceSettings AEV_OK", "Activity Load_JAD",
                 "Entering State STATE_Wait_For_JAR_File", "FILE_LOADER_RESP", "Return Load_JAD/Load_File AEV_OK",
                 "Return Update_Check/Load_JAD AEV_OK", "Activity Check_JAD",
                 "java_download_deleg_Check_JADs_match -> ActEx__Ok", "Return Update_Check/Check_JAD AEV_OK",
                 "Activity Update_Already_Latest",
                 later ? "java_download_deleg_Check_latest_already_installed -> ActEx__Ok"
                       : "java_download_deleg_Check_latest_already_installed -> ActEx__Already_installed",
                 std::string("Return Update_Check/Update_Already_Latest AEV_BACK"), "Return Root AEV_OK",
                 "JavaDownloadExit"});
}

// Update to a later version accepted: the JAR is loaded, checked and
// stored in place of the installed copy, which is gone afterwards.
void UpdateReplacesTheOldCopy() {
    const std::string old_jar = MakeJar();
    const std::string jar = MakeJar("1.0.3");
    std::string jad = JadOf(jar);
    jad.replace(jad.find("1.0.2"), 5, "1.0.3");
    const std::vector<fs_id> before = Applications();
    const fs_id folder =
        InstallSuite("AcmeTetra", "i05g4jytf23ka: http://127.0.0.1:9/apps/tetra.jad\n" + JadOf(old_jar), old_jar);
    ASSERT_EQ(Applications().size(), before.size() + 1);
    confq_test::Mark();
    void* d = Start(pJavaDownloadStart{folder, JAVA_DOWNLOAD_KIND_UPDATE, nullptr, 0, nullptr, nullptr});
    ASSERT_TRUE(WaitFor(State::STATE_WaitingSettValidDeleg));
    SettingsValid(d);
    ASSERT_TRUE(WaitFor(State::STATE_Wait_For_JAR_File));
    Respond(d, 200, jad);
    ASSERT_TRUE(WaitFor(State::STATE_Display_New_Version));
    EXPECT_TRUE(confq_test::AnswerResult(CONFQ_KEY_A));
    ASSERT_TRUE(SettleUntil([] {
        return StateOf() == static_cast<std::uint8_t>(State::STATE_Wait_For_JAR_File) &&
               Traced("Activity Fetch_JAR");
    })) << "the JAR loads";
    Respond(d, 200, jar);
    ASSERT_TRUE(WaitFor(State::STATE_Wait_for_Post_Result));
    Respond(d, 200, "");
    ASSERT_TRUE(WaitFor(State::STATE_Display_Run_Query));
    EXPECT_TRUE(confq_test::AnswerResult(CONFQ_KEY_B));
    ASSERT_TRUE(WaitFor(State::STATE_Wait_for_Loader_to_Stop));
    InUi([&] { ooc_send0(d, FILE_LOADER_CANNED); });
    ASSERT_TRUE(Gone());
    ASSERT_EQ(g_exits.size(), 1u);
    EXPECT_EQ(g_exits[0].reason, JAVA_DOWNLOAD_EXIT_NORMAL);
    EXPECT_EQ(g_exits[0].jar_loaded, 1);
    EXPECT_EQ(g_exits[0].installed, 1);
    const std::vector<fs_id> after = Applications();
    EXPECT_EQ(after.size(), before.size() + 1) << "one copy of the suite";
    EXPECT_EQ(std::find(after.begin(), after.end(), folder), after.end()) << "the old copy is gone";
}

// A received JAR whose manifest names no install-notify URL is installed
// from what was received, without a report and without waiting for a load;
// with one, the JAR is loaded again from MIDlet-Jar-URL.
void ReceivedJarInstalled(bool notify) {
    const std::string jar =
        MakeJar("1.0.2", notify ? "MIDlet-Jar-URL: http://127.0.0.1:9/tetra.jar\n"
                                  "MIDlet-Install-Notify: http://127.0.0.1:9/notify\n"
                                : "");
    ASSERT_FALSE(jar.empty());
    const std::vector<fs_id> before = Applications();
    confq_test::Mark();
    static std::uint8_t* data;
    InUi([&] { data = Content(jar); });
    void* d = Start(pJavaDownloadStart{0, JAVA_DOWNLOAD_KIND_INSTALL, data, static_cast<std::uint32_t>(jar.size()),
                                       U(u"http://127.0.0.1:9/apps/tetra.jar"), "application/java-archive"});
    ASSERT_TRUE(WaitFor(State::STATE_Display_New_Version));
    EXPECT_TRUE(confq_test::AnswerResult(CONFQ_KEY_A));
    if (notify) {
        // With an install-notify URL the JAR is loaded again from its URL
        // (so that the server hears of it); the test stops that load.
        ASSERT_TRUE(WaitFor(State::STATE_Wait_For_JAR_File));
        EXPECT_TRUE(Traced("Activity Load_JAR"));
        Notify(d, StopDownload);
        ASSERT_TRUE(WaitFor(State::STATE_Wait_for_Loader_to_Stop));
        InUi([&] { ooc_send0(d, FILE_LOADER_CANNED); });
        ASSERT_TRUE(Gone());
        ASSERT_EQ(g_exits.size(), 1u);
        EXPECT_EQ(g_exits[0].reason, JAVA_DOWNLOAD_EXIT_ENDED);
        EXPECT_EQ(Applications().size(), before.size());
        return;
    }
    ASSERT_TRUE(WaitFor(State::STATE_Display_Run_Query));
    EXPECT_EQ(Applications().size(), before.size() + 1);
    EXPECT_TRUE(confq_test::AnswerResult(CONFQ_KEY_B));
    // The loader that opened MIDlet-Jar-URL (its answer ignored) is stopped.
    ASSERT_TRUE(WaitFor(State::STATE_Wait_for_Loader_to_Stop));
    InUi([&] { ooc_send0(d, FILE_LOADER_CANNED); });
    ASSERT_TRUE(Gone());
    ASSERT_EQ(g_exits.size(), 1u);
    EXPECT_EQ(g_exits[0].reason, JAVA_DOWNLOAD_EXIT_NORMAL);
    EXPECT_EQ(g_exits[0].installed, 1);
    EXPECT_FALSE(Traced("Activity Load_JAR")) << "the received JAR is used";
    ExpectOrder({"java_download_deleg_Check_Already_Have_JAR -> ActEx__JAR_Loaded",
                 "Entering State STATE_Wait_For_InstallerToKill_or_IgnoreLoadDone",
                 "java_download_deleg_JAR_Validation -> ActEx__Ok", "java_download_deleg_Check_Save_Exit_Reason -> ActEx__Ok",
                 "java_download_deleg_post_load_status -> ActEx__No_URL", "Entering State STATE_Display_Run_Query",
                 "Return Root AEV_OK", "JavaDownloadExit"});
}

}  // namespace

TEST(JavaDownload, MainRoadInstallsAndAsksToRun) { dialog_test::Run([] { MainRoad(false); }); }
TEST(JavaDownload, MainRoadRunsTheSuite) { dialog_test::Run([] { MainRoad(true); }); }
TEST(JavaDownload, JarOfTheWrongSize) { dialog_test::Run(JarOfTheWrongSize); }
TEST(JavaDownload, KilledDuringTheJarLoad) { dialog_test::Run(KilledDuringJarLoad); }
TEST(JavaDownload, ReceivedJarGetsAJad) { dialog_test::Run(ReceivedJar); }
TEST(JavaDownload, UpdateEndsBeforeLoading) { dialog_test::Run(UpdateEndsBeforeLoading); }
TEST(JavaDownload, CancelDuringTheReport) { dialog_test::Run([] { KeysDuringTheReport(CancelDownload); }); }
TEST(JavaDownload, StopDuringTheReport) { dialog_test::Run([] { KeysDuringTheReport(StopDownload); }); }
TEST(JavaDownload, KilledWhileThePanelOpens) { dialog_test::Run(KilledWhileThePanelOpens); }
TEST(JavaDownload, KilledDuringTheQuestion) { dialog_test::Run(KilledDuringTheQuestion); }
TEST(JavaDownload, UpdateOfTheSameVersion) { dialog_test::Run([] { UpdateChecksTheVersion(false); }); }
TEST(JavaDownload, UpdateToALaterVersion) { dialog_test::Run([] { UpdateChecksTheVersion(true); }); }
TEST(JavaDownload, UpdateReplacesTheOldCopy) { dialog_test::Run(UpdateReplacesTheOldCopy); }
TEST(JavaDownload, ReceivedJarInstalledWithoutReport) { dialog_test::Run([] { ReceivedJarInstalled(false); }); }
TEST(JavaDownload, ReceivedJarWithNotifyUrlLoadedAgain) { dialog_test::Run([] { ReceivedJarInstalled(true); }); }
TEST(JavaDownload, StopDuringTheJarLoad) { dialog_test::Run(StopDuringJarLoad); }
TEST(JavaDownload, CancelDuringTheJarLoadReports) {
    dialog_test::Run([] { CancelDuringJarLoad(true); });
}
TEST(JavaDownload, CancelDuringTheJarLoadWithoutNotifyUrl) {
    dialog_test::Run([] { CancelDuringJarLoad(false); });
}
TEST(JavaDownload, ReceivedJadAsksFirst) { dialog_test::Run(ReceivedJadQuestion); }
TEST(JavaDownload, ReceivedContentRefused) { dialog_test::Run(ReceivedRefused); }
TEST(JavaDownload, UnknownStartKind) { dialog_test::Run(UnknownKind); }
TEST(JavaDownload, StrayEventsIgnored) { dialog_test::Run(StrayEvents); }
TEST(JavaDownload, KilledByItsOwner) { dialog_test::Run(KilledByOwner); }

}  // namespace java_download_test
