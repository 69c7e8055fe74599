// The phonebook browser on the dialogs' harness phone with the phonebook
// server in its own task on a fresh permanent memory (the contacts tests'
// phone), 300 phone entries written once:
//   - the highlight moved down through the 300 entries of view 0 (five rows
//     a page: past the first page every step is an edge read of one entry),
//     each step given as the list panel's notification and waited for until
//     the browser is idle again;
//   - 100 letter jumps ('*'), five lists of 21 initials jumped through from
//     the first to the last;
// each beside the same PB_READ_REQ requests the browser sent for them,
// recorded in a first round and sent again one by one from a bare client in
// the UI task, each reply waited for the same way (the counter "reads"). The ratios (browser over bare client) come from
// the same run; they are reported, not checked.
#include <benchmark/benchmark.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <string>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "SettingsChanged.h"
#include "cm_commgr.h"
#include "cm_connlayer.h"
#include "contacts_frame.h"
#include "gen_app.h"
#include "dialog_harness.h"
#include "editor_app.h"
#include "kmf_msg.h"
#include "kmf_params.h"
#include "mbr_browser.h"
#include "os_mem.h"
#include "panel_app.h"
#include "pb_protocol.h"
#include "pb_test_phone.h"
#include "ui_scenario.h"

namespace {

using namespace dialog_test;
using Clock = std::chrono::steady_clock;

constexpr std::uint16_t kSettingsObject = 0x41;
constexpr unsigned kEntries = 300;
constexpr unsigned kInitials = 21;
constexpr unsigned kJumpLists = 5;  // 5 lists of 20 jumps: 100

double Nanos(Clock::time_point a, Clock::time_point b) {
    return std::chrono::duration<double, std::nano>(b - a).count();
}

// 300 names over 21 initials, written out of name order.
std::vector<pb_test_phone::Entry> Entries() {
    static const char16_t* kStems[kInitials] = {u"Ada", u"Bea", u"Cid", u"Dan", u"Eva", u"Fay", u"Gus",
                                                u"Hal", u"Ivy", u"Jon", u"Kim", u"Lou", u"Max", u"Ned",
                                                u"Oto", u"Pam", u"Quin", u"Rex", u"Sue", u"Tom", u"Uma"};
    std::vector<pb_test_phone::Entry> out;
    for (unsigned i = 0; i < kEntries; ++i) {
        const unsigned k = i / kInitials;
        std::u16string name = kStems[(i * 8) % kInitials];
        name += u' ';
        name += static_cast<char16_t>(u'A' + k / 10);
        name += static_cast<char16_t>(u'0' + k % 10);
        out.push_back({name, u"040" + std::u16string(1, static_cast<char16_t>(u'0' + i % 10)) + u"1234"});
    }
    return out;
}

// ---- The browser, driven as the list panel drives it ----

mbrApplication* g_mbr = nullptr;
MbrListStart g_list{};
std::atomic<bool> g_reported{false};

bool Idle() {
    bool idle = false;
    InUi([&] { idle = g_mbr && mbr_exists() && g_mbr->g.state == MBR_S_IDLE && !g_mbr->busy && g_mbr->panel_ready; });
    return idle;
}

bool Start() {
    g_list = MbrListStart{};
    g_list.memory = PB_MEM_PHONE;
    g_list.view = 1;  // view 0: five rows a page
    g_list.order = 1;
    g_list.key4_allowed = 1;
    g_reported = false;
    ClearResults();
    OnResult([](const Result& r) {
        if (r.event != MBR_RESULT) return;
        auto* res = ooc_as<MbrResult>(r.a1);
        if (res->entry) kmf_sb_seq_free(res->entry);
        if (res->position) os_block_dealloc(res->position);
        os_block_dealloc(res);
        g_reported = true;
    });
    InUi([] {
        g_mbr = static_cast<mbrApplication*>(mbrApplication_create(0, Caller()));
        if (g_mbr) ooc_send(g_mbr, MBR_START_LIST, ooc_ptr(&g_list), 0, 0);
    });
    return g_mbr && SettleUntil(Idle, 40);
}

bool Notify(std::uint16_t code) {
    InUi([&] { ooc_send(g_mbr, PANELAPP_NOTIFIED, code, 0, 0); });
    return SettleUntil(Idle, 40);
}

bool Close() {
    InUi([] { ooc_send(g_mbr, PANELAPP_NOTIFIED, MBR_NTF_BACK, 0, 0); });
    return SettleUntil([] { return g_reported.load() && !mbr_exists(); }, 40);
}

// ---- The browser's phonebook requests, recorded in the first round ----

// Where the browser's reads go while a round records them (set from the
// driving task, read in the UI task).
std::atomic<std::vector<kmf_msg_node*>*> g_recording{nullptr};

int RecordingSend(std::uint8_t resource, void* app, std::uint8_t* msg) {
    std::vector<kmf_msg_node*>* into = g_recording.load();
    if (into && resource == CFRAME_RES_PHONEBOOK) {
        kmf_msg_node* n = nullptr;
        if (kmf_msg_parse(msg, &n) && n && n->header[1] == PB_READ_REQ) into->push_back(n);
        else if (n) kmf_msg_node_free(n);
    }
    return CM_ComMgr_SendToResource(resource, app, msg);
}
void DirectCommand(void* app, std::uint16_t code, OocWord a, OocWord b, OocWord c, bool direct) {
    if (direct) PanelApp_SendPanelCommand(app, code, a, b, c);
    else ooc_send(app, PANELAPP_COMMAND, code, a, b);
}
void Finish(GenApp* g, MbrResult* r) { GenApp_Finish(g, MBR_RESULT, ooc_ptr(r)); }
const MbrSeams kRecordingSeams = {RecordingSend, DirectCommand, Finish};

// ---- The bare client: PB_READ_REQ out, its reply counted and freed ----

std::atomic<unsigned> g_replies{0};
OocWord ClientIn(void*, std::uint16_t, OocWord, OocWord payload, OocWord key) {
    if (key == CFrameKey(CFRAME_RES_PHONEBOOK, PB_READ_RESP)) ++g_replies;
    CM_KMFMes_Free(ooc_as<std::uint8_t>(payload));
    return 0;
}
const OocEvent kClientEvents[] = {{CL_MESSAGE_IN, ClientIn}, {0, nullptr}};
const OocClass kClientClass = {&kClientClass, &ConnLayer_Class, kClientEvents, 1, sizeof(ConnLayer), "PbReadClient"};
ConnLayer g_client{nullptr, 0, 0, COMMMGR_NOT_REGISTERED_INDEX};

// Each request sent as the browser sent it, its reply waited for.
bool SendAll(const std::vector<kmf_msg_node*>& requests) {
    for (kmf_msg_node* n : requests) {
        const unsigned target = g_replies + 1;
        bool sent = false;
        InUi([&] {
            std::uint8_t* m = nullptr;
            if (kmf_msg_build(n, &m) && m) {
                CM_ComMgr_SendToResource(CFRAME_RES_PHONEBOOK, &g_client, m);
                sent = true;
            }
        });
        if (!sent || !SettleUntil([&] { return g_replies >= target; }, 40)) return false;
    }
    return true;
}

// ---- The rounds ----

struct Figures {
    double browser = 0, bare = 0;
    unsigned requests = 0;
    std::string error;
};

std::vector<kmf_msg_node*> g_move_requests, g_jump_requests;

// The highlight moved from the first entry to the last; the reads of the
// steps go to `record` when it is given (the list's first page is not
// among them).
bool MoveRound(double& ns, std::vector<kmf_msg_node*>* record) {
    if (!Start()) return false;
    g_recording = record;
    const auto t0 = Clock::now();
    for (unsigned i = 1; i < kEntries; ++i)
        if (!Notify(MBR_NTF_DOWN)) return false;
    ns = Nanos(t0, Clock::now());
    g_recording = nullptr;
    return Close();
}

// 100 '*' jumps: from the first initial to the last in each of five lists.
bool JumpRound(double& ns, std::vector<kmf_msg_node*>* record) {
    ns = 0;
    for (unsigned list = 0; list < kJumpLists; ++list) {
        if (!Start()) return false;
        g_recording = record;
        const auto t0 = Clock::now();
        for (unsigned j = 1; j < kInitials; ++j)
            if (!Notify(MBR_NTF_STAR)) return false;
        ns += Nanos(t0, Clock::now());
        g_recording = nullptr;
        if (!Close()) return false;
    }
    return true;
}

Figures Round(bool (*round)(double&, std::vector<kmf_msg_node*>*), const std::vector<kmf_msg_node*>& requests) {
    Figures f;
    f.requests = static_cast<unsigned>(requests.size());
    if (!round(f.browser, nullptr)) {
        f.error = "the browser did not answer a step";
        return f;
    }
    const auto t0 = Clock::now();
    if (!SendAll(requests)) f.error = "a bare read was not answered";
    f.bare = Nanos(t0, Clock::now());
    return f;
}
Figures MoveFigures() { return Round(MoveRound, g_move_requests); }
Figures JumpFigures() { return Round(JumpRound, g_jump_requests); }

// ---- The phone, booted once for the process ----

std::string g_setup_error = "the phone did not start";

std::string Setup() {
    InUi([] {
        settings_changed_standin_create(kSettingsObject);
        if (!EditorApp_object()) {
            EditorApp_create(EDITOR_APP_OBJECT);
            ooc_send0(EditorApp_object(), CL_START);
        }
        settings_store_standin_reset();
    });
    pb_test_phone::Up();
    if (::testing::Test::HasFatalFailure()) return "the phonebook server did not start";
    pb_test_phone::Write(Entries());
    if (::testing::Test::HasFatalFailure()) return "the entries were not written";
    InUi([] {
        g_client = ConnLayer{&kClientClass, 0, 0, COMMMGR_NOT_REGISTERED_INDEX};
        CM_ComMgr_Register(&g_client, 0, 0);
        CM_ComMgr_SetReady(&g_client);
    });
    // The first rounds record the requests (and warm the phone up).
    InUi([] { mbr_set_seams(&kRecordingSeams); });
    double ns = 0;
    const bool moved = MoveRound(ns, &g_move_requests);
    const bool jumped = moved && JumpRound(ns, &g_jump_requests);
    InUi([] { mbr_set_seams(nullptr); });
    if (!moved) return "the highlight did not move through the list";
    if (!jumped) return "the letter jumps did not end";
    if (g_move_requests.size() < kEntries - 5)
        return "fewer edge reads than steps past the first page: " + std::to_string(g_move_requests.size());
    if (g_jump_requests.size() < kJumpLists * (kInitials - 1))
        return "fewer reads than letter jumps: " + std::to_string(g_jump_requests.size());
    return "";
}

// The benchmarks run in the phone's driving task, once the entries are
// written and the requests recorded.
void Scenario() {
    g_setup_error = Setup();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::fflush(stdout);
}

void Measure(benchmark::State& state, Figures (*job)(), const char* ratio) {
    if (!g_setup_error.empty()) {
        state.SkipWithError(g_setup_error.c_str());
        return;
    }
    Figures sum;
    for (auto _ : state) {
        const Figures f = job();
        if (!f.error.empty()) {
            state.SkipWithError(f.error.c_str());
            return;
        }
        state.SetIterationTime(f.browser / 1e9);
        sum.browser += f.browser;
        sum.bare += f.bare;
        sum.requests = f.requests;
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["browser_ns"] = sum.browser / n;
    state.counters["bare_reads_ns"] = sum.bare / n;
    state.counters["reads"] = sum.requests;
    state.counters[ratio] = sum.bare > 0 ? sum.browser / sum.bare : 0;
}

void BM_HighlightThrough300BesideBareReads(benchmark::State& state) {
    Measure(state, MoveFigures, "browser_over_bare");
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(kEntries - 1));
}
BENCHMARK(BM_HighlightThrough300BesideBareReads)->UseManualTime();

void BM_LetterJumps100BesideBareReads(benchmark::State& state) {
    Measure(state, JumpFigures, "browser_over_bare");
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(kJumpLists * (kInitials - 1)));
}
BENCHMARK(BM_LetterJumps100BesideBareReads)->UseManualTime();

}  // namespace

// The phone (the dialogs' harness, which runs it in a process of its own)
// runs the benchmarks in its driving task; its threads run until that
// process ends, so this one ends without static destructors.
int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    dialog_test::PhoneExtras x;
    pb_test_phone::AddTo(x);
    x.routes.push_back({kSettingsObject, ui_scenario::kUi});
    dialog_test::UsePhoneExtras(x);
    dialog_test::Run(Scenario, pb_test_phone::PndTask, 3600000);
    std::fflush(stdout);
    std::_Exit(::testing::UnitTest::GetInstance()->ad_hoc_test_result().Failed() ? 1 : 0);
}
