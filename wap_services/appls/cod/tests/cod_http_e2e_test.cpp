// A download end to end on running tasks: the HTTP server and its stack in
// APPL_PROT_TASK; the socket server, the panel server, the content
// dispatcher, a test producer and a test application that takes the
// object's type, and the download descriptor application with the phone's
// HTTP loader delegate in the UI task; the scripted settings server in a
// client task that plays the user. The descriptor names content on a
// Python http.server on 127.0.0.1, which writes down every request it
// gets: the object is fetched with a GET of COD-URL, the success report
// reaches COD-Install-Notify as a POST of "text/plain; charset=UTF-8", and
// the object goes to the test application; an object the server does not
// have is reported as a loader error.
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "../../../../protocols/http/httploader/tests/conn_client_task.h"
#include "SettingsChanged.h"
#include "SimBrowserManager.h"
#include "cm_commgr.h"
#include "cm_group.h"
#include "cm_timer.h"
#include "cod_app.h"
#include "cont_disp_test_support.h"
#include "dialog_frame.h"
#include "fw_test_support.h"
#include "group_starter.h"
#include "kavo_lcd_color.h"
#include "kbd_server.h"
#include "kernel_harness.h"
#include "kmf_msg.h"
#include "loader_recorder.h"
#include "pack_file.h"
#include "panel_server.h"
#include "pmm.h"
#include "pmm_test_folder.h"
#include "python_server.h"
#include "scktws_server.h"
#include "service_recorder.h"
#include "sm_runtime.h"
#include "tasks.h"
#include "text.h"
#include "text_viewer_deleg.h"
#include "ui_services.h"
#include "wap_conn_script.h"
#include "ybus_drv.h"
#include "zn.h"

namespace {

// ---- The phone ----

constexpr os_task_id kUi = 28, kApplProt = 37, kClient = 29;
constexpr os_timer_id kGuardTimer = 3, kPollTimer = 4, kClientTimers = 136;
constexpr std::uint16_t kCallerObject = 0x7C, kKeyboard = 0x1B, kSettings = 0x41, kWapConn = 0x3C;
constexpr SimWord kGroupsDone = 1000, kRan = 1001;
// The communication managers of the UI task and APPL_PROT_TASK.
constexpr std::uint16_t kUiCm = 17, kApplProtCm = 15;

loader_test::ConnClientTask g_client("CodE2eClient", "CM_COD_CLIENT", kClientTimers);
std::atomic<unsigned> g_ran{0};
void (*g_scenario)() = nullptr;

// The caller in the UI task: a message {0, 1, pointer to the action} runs
// the action there and tells the client task.
ConnLayer g_caller{nullptr, 0, 0, COMMMGR_NOT_REGISTERED_INDEX};
OocWord CallerIn(void*, std::uint16_t, OocWord, OocWord a2, OocWord) {
    auto* m = ooc_as<std::uint8_t>(a2);
    if (m && m[1] == 1) {
        const std::function<void()>* action = nullptr;
        std::memcpy(&action, m + 8, sizeof action);
        (*action)();
    }
    CM_KMFMes_Free(m);
    ++g_ran;
    os_msg_send_no_wait(kClient, kRan);
    return 0;
}
const OocEvent kCallerEvents[] = {{CL_MESSAGE_IN, CallerIn}, {0, nullptr}};
const OocClass kCallerClass = {&kCallerClass, &ConnLayer_Class, kCallerEvents, 1, sizeof(ConnLayer), "CodE2eCaller"};
void CreateCaller(std::uint16_t object) {
    g_caller = ConnLayer{&kCallerClass, 0, 0, COMMMGR_NOT_REGISTERED_INDEX};
    CM_ComMgr_Register(&g_caller, object, 0);
    CM_ComMgr_SetReady(&g_caller);
}

const CM_StartEntry kUiStart[] = {
    {SCKTWS_SERVER_OBJECT, 0, ScktWs_Create},
    {PANEL_SERVER_OBJECT, 0, PanelServer_create},
    {UI_SERVICE_SOFT_NOTIFICATIONS, 0, service_recorder::create},
    {UI_SERVICE_SOFT_INDICATIONS, 0, service_recorder::create},
    {UI_SERVICE_NOTES, 0, service_recorder::create},
    {UI_SERVICE_INDICATORS, 0, service_recorder::create},
    {kCallerObject, 1, CreateCaller},
    {0, 0, nullptr},
};

// The groups: the HTTP server's two of APPL_PROT_TASK as the phone has
// them, then the UI task's servers of the test.
const std::uint16_t kWdp[] = {52};
const std::uint16_t kStack[] = {53, 55, 54, 62, 81};
const std::uint16_t kUiMembers[] = {SCKTWS_SERVER_OBJECT, PANEL_SERVER_OBJECT, UI_SERVICE_SOFT_NOTIFICATIONS,
                                    UI_SERVICE_SOFT_INDICATIONS, UI_SERVICE_NOTES, UI_SERVICE_INDICATORS};
const CM_GroupCm kWdpCm[] = {{kApplProtCm, kWdp, 1}};
const CM_GroupCm kStackCm[] = {{kApplProtCm, kStack, 5}};
const CM_GroupCm kUiCms[] = {{kUiCm, kUiMembers, 6}};
const CM_GroupInfo kWdpGroup = {0, kWdpCm, 1, "TEST_WDP"};
const CM_GroupInfo kStackGroup = {1, kStackCm, 1, "TEST_STACK"};
const CM_GroupInfo kUiGroup = {2, kUiCms, 1, "TEST_UI"};
const CM_GroupInfo* const kGroups[] = {&kWdpGroup, &kStackGroup, &kUiGroup};
const std::uint32_t kStartList[] = {0, 1, 2};

void GroupsDone(const int* results, unsigned n) {
    for (unsigned i = 0; i < n; ++i) EXPECT_EQ(results[i], 0) << "group " << i;
    os_msg_send_no_wait(kClient, kGroupsDone);
}

// Handles the client task's messages until `done` holds, looking again
// every 10 ticks; false after a minute of phone time.
bool Poll(const std::function<bool()>& done) {
    os_timer_start(kGuardTimer, 12000);
    os_timer_start(kPollTimer, 10);
    bool met = true;
    for (CM_ComMgr_DrainLocalQueue(); !done(); CM_ComMgr_DrainLocalQueue()) {
        const SimWord w = os_msg_receive();
        if (w == CM_TIMER_WORD_FIRST + kGuardTimer) {
            met = done();
            break;
        }
        if (w == CM_TIMER_WORD_FIRST + kPollTimer) os_timer_start(kPollTimer, 10);
        else if (w != kRan) g_client.Handle(w);
    }
    os_timer_stop(kPollTimer);
    os_timer_stop(kGuardTimer);
    return met;
}

// Runs `action` in the UI task and waits until it has run.
void InUi(const std::function<void()>& action) {
    std::uint8_t* m = CM_KMFMes_Alloc(8 + sizeof(void*));
    std::memset(m, 0, 8 + sizeof(void*));
    m[1] = 1;
    const std::function<void()>* p = &action;
    std::memcpy(m + 8, &p, sizeof p);
    const unsigned target = g_ran + 1;
    CM_ComMgr_SendToAddress(zn_address_make(ZN_DEV_OWN, kCallerObject), g_client.Self(), 0x31, m);
    EXPECT_TRUE(Poll([target] { return g_ran >= target; }));
}

void ClientTask() {
    pmm_init();
    g_client.Start(kGroupsDone);
    ASSERT_NE(KBDServer_new(kKeyboard), nullptr);
    ASSERT_NE(settings_changed_standin_create(kSettings), nullptr);
    kbd_server_power_state_indicate(0);
    if (g_scenario) g_scenario();
    pmm_stop();
    kt::finish();
    for (;;) os_msg_receive();
}

std::uint8_t g_objects[0x140];

int RunPhone(void (*scenario)()) {
    g_scenario = scenario;
    g_ran = 0;
    for (std::uint16_t o = 0; o < sizeof g_objects; ++o) g_objects[o] = zn_object_task(zn_address_make(ZN_DEV_OWN, o));
    for (std::uint16_t o : kUiMembers) g_objects[o] = kUi;
    for (std::uint16_t o : {kCallerObject, COD_APP_OBJECT, cdt::ServerObject(), cdt::kTestProducer, cdt::kTestSubscriber})
        g_objects[o] = kUi;
    for (std::uint16_t o = 246; o <= 295; ++o) g_objects[o] = kUi;  // the UI task's dynamic numbers: the dialogs
    for (std::uint16_t o : {kKeyboard, kSettings, kWapConn}) g_objects[o] = kClient;
    zn_object_table_use(g_objects, sizeof g_objects);
    pack_test::PackFile::UseRunDirectoryPack();
    text_cache_reset_for_test();
    kavo_lcd_detect();
    tasks::ui_task_start_table_use(kUiStart);
    CM_Group_TableUse(kGroups, 3);
    group_starter_configure({kStartList, 3, GroupsDone, nullptr});
    kt::Tables t;
    t.task(kUi, "UI_TASK", UI_TASK_entry, 10, 32, 4);
    t.task(kApplProt, "APPL_PROT_TASK", APPL_PROT_TASK_entry, 12, 32, 5);
    t.task(kClient, "CM_COD_CLIENT", ClientTask, 14, 32, 4);
    t.task(CM_MTC_TASK, "MTC_CTRL_TASK", GROUP_STARTER_TASK_entry, 20, 16, 4);
    for (os_timer_id id = 112; id <= 128; ++id) t.timer(id, "UI_TIMER", kUi);
    t.timer(134, "APPL_PROT_CM_TIMER_1", kApplProt);
    t.timer(kGuardTimer, "GUARD", kClient);
    t.timer(kPollTimer, "POLL", kClient);
    t.timer(kClientTimers, "CLIENT_CM_TIMER", kClient);
    fwt::ybus_queue_add(t);
    kt::resume_order({OS_TASK_ID_YBUS, kClient, kUi, kApplProt, CM_MTC_TASK});
    const int result = kt::run_phone(t, 120000);
    tasks::ui_task_start_table_use(nullptr);
    CM_Group_TableUse(nullptr, 0);
    zn_object_table_use(nullptr, 0);
    return result;
}

// ---- The content server ----

// Serves the object at /sunset.gif and answers a POST with "ok"; writes
// every request to its log (standard error) as a line
// "method path content-type body-in-hex"; prints its port.
constexpr char kScript[] = R"(
import http.server, sys
obj = b'GIF89a' + bytes(range(256)) + b'\r\n--x\r\n'
class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = 'HTTP/1.1'
    def note(self, body):
        kind = self.headers.get('Content-Type', '-').replace(' ', '_')
        sys.stderr.write('%s %s %s %s\n' % (self.command, self.path, kind, body.hex() or '-'))
        sys.stderr.flush()
    def answer(self, status, kind, body):
        self.send_response(status)
        self.send_header('Content-Type', kind)
        self.send_header('Content-Length', str(len(body)))
        self.end_headers()
        self.wfile.write(body)
    def do_GET(self):
        self.note(b'')
        if self.path == '/sunset.gif':
            self.answer(200, 'image/gif', obj)
        else:
            self.answer(404, 'text/plain', b'no such object')
    def do_POST(self):
        if self.headers.get('Transfer-Encoding', '').lower() == 'chunked':
            body = b''
            while True:
                n = int(self.rfile.readline().split(b';')[0], 16)
                if n == 0:
                    self.rfile.readline()
                    break
                body += self.rfile.read(n)
                self.rfile.readline()
        else:
            body = self.rfile.read(int(self.headers.get('Content-Length', '0')))
        self.note(body)
        self.answer(200, 'text/plain', b'ok')
    def log_message(self, *args):
        pass
server = http.server.ThreadingHTTPServer(('127.0.0.1', 0), Handler)
print(server.server_address[1], flush=True)
server.serve_forever()
)";

std::string Object() {
    std::string obj = "GIF89a";
    for (int i = 0; i < 256; ++i) obj += static_cast<char>(i);
    return obj + "\r\n--x\r\n";
}

struct Seen {
    std::string method, path, type, body;
};

std::string Unhex(const std::string& hex) {
    std::string out;
    if (hex == "-") return out;
    for (std::size_t i = 0; i + 1 < hex.size(); i += 2) out += static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16));
    return out;
}

std::vector<Seen> Requests(const std::string& log) {
    std::vector<Seen> out;
    std::ifstream in(log);
    for (std::string method, path, type, body; in >> method >> path >> type >> body;) {
        for (char& c : type)
            if (c == '_') c = ' ';
        out.push_back({method, path, type, Unhex(body)});
    }
    return out;
}

netphone::PythonServer* g_server = nullptr;
std::string g_log;
std::string Base() { return "http://127.0.0.1:" + std::to_string(g_server->port); }

// ---- The download ----

CodApp* App() { return CodApp_Instance(); }

cdt::Client* g_producer = nullptr;
cdt::Client* g_objects_app = nullptr;
std::vector<std::uint8_t> g_trace;
void Observe(std::uint8_t state) { g_trace.push_back(state); }

// The information screen (a text viewer dialog of the UI task), or none;
// in the UI task.
void* Viewer() {
    for (std::uint16_t o = 246; o <= 295; ++o) {
        void* d = CM_ComMgr_ObjectByAddress(zn_address_make(ZN_DEV_OWN, o));
        if (!d) continue;
        const bool viewer = !CL_IsProxy(d) && ooc_class_of(d) == &text_viewer_delegApplication_Class;
        ooc_send0(d, CL_RELEASE);
        if (viewer) return d;
    }
    return nullptr;
}

bool StateIs(std::uint8_t state) {
    return Poll([state] { return App()->state == state; });
}

std::string Descriptor(const std::string& path) {
    return "COD-Name: Sunset\r\n"
           "COD-Vendor: Example Pictures\r\n"
           "COD-URL: " + Base() + path + "\r\n"
           "COD-Size: " + std::to_string(Object().size()) + "\r\n"
           "COD-Type: image/gif\r\n"
           "COD-Install-Notify: " + Base() + "/notify\r\n";
}

// One download of the object at `path`, accepted by the user, until the
// application is idle again with its delegate gone; its states in order.
std::vector<std::uint8_t> Accepted(const std::string& path) {
    // The browser hands the descriptor on; the application shows the offer.
    const std::size_t before = Requests(g_log).size();
    const std::string descriptor = Descriptor(path);
    InUi([&descriptor] {
        g_trace.clear();
        cdt::Content c;
        c.mimeType = COD_MIME_TYPE;
        c.data = descriptor;
        c.charset = 106;
        EXPECT_TRUE(g_producer->Dispatch(c));
    });
    EXPECT_TRUE(StateIs(7)) << +App()->state;
    EXPECT_EQ(Requests(g_log).size(), before) << "nothing is fetched before the user accepts";

    // The user accepts the offer: the information screen ends and answers
    // as the viewer does for its accepting soft key (whose text the
    // language pack leaves empty, so that the viewer shows none).
    void* viewer = nullptr;
    InUi([&viewer] { viewer = Viewer(); });
    EXPECT_NE(viewer, nullptr);
    if (!viewer) return g_trace;
    EXPECT_TRUE(Poll([viewer] { return static_cast<const DialogFrame*>(viewer)->panel_state == SM_PANEL_OPEN_REPLACEABLE; }));
    InUi([viewer] {
        ooc_send0(viewer, DLG_TERMINATE);
        ooc_send1(App(), TEXT_VIEWER_RESP, TV_RESULT_ACCEPTED);
    });

    // An error note is closed by the user.
    const auto idle = [] { return App()->state == COD_STATE_IDLE && App()->pLoaderDeleg == nullptr; };
    EXPECT_TRUE(Poll([idle] { return idle() || App()->state == 30; })) << "state " << +App()->state;
    if (App()->state == 30) InUi([] { ooc_send(App(), PANELAPP_NOTIFIED, COD_NTF_NOTE_CLOSED, 1, 0); });
    EXPECT_TRUE(Poll(idle)) << "state " << +App()->state;
    return g_trace;
}

void Downloads() {
    ASSERT_TRUE(pmm_started());
    wap_conn_script_create(kWapConn);
    CM_ComMgr_SetReady(CM_ComMgr_FindServer(WAP_CONN_RESOURCE));  // a member of no group here
    wap_conn_script_answers(wap_conn_script_packet_set());

    // The dispatcher, the producer and the application that takes GIF
    // pictures; then the download descriptor application with the phone's
    // delegate, subscribed and idle.
    InUi([] {
        cdt::StartServer();
        g_producer = new cdt::Client(cdt::kTestProducer);
        g_objects_app = new cdt::Client(cdt::kTestSubscriber);
        g_objects_app->Subscribe("image/gif");
        cod_test::UseHttpDelegate();
        g_trace.clear();
        cod_state_observer = Observe;
        CodApp_Create(COD_APP_OBJECT);
        CM_ComMgr_SetReady(App());
        ooc_send0(App(), CL_START);
    });
    ASSERT_TRUE(StateIs(COD_STATE_IDLE)) << +App()->state;

    // Fetched, reported, handed on, and the delegate shut down.
    EXPECT_EQ(Accepted("/sunset.gif"), (std::vector<std::uint8_t>{3, 4, 5, 6, 7, 8, 12, 18, 19, 27, 28, 32, 34, 2}));
    std::vector<Seen> seen = Requests(g_log);
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0].method, "GET");
    EXPECT_EQ(seen[0].path, "/sunset.gif");
    EXPECT_EQ(seen[0].body, "");
    EXPECT_EQ(seen[1].method, "POST");
    EXPECT_EQ(seen[1].path, "/notify");
    EXPECT_EQ(seen[1].type, "text/plain; charset=UTF-8");
    EXPECT_EQ(seen[1].body, "900 Success");

    ASSERT_EQ(g_objects_app->Offers().size(), 1u);
    const cdt::Content offered = g_objects_app->Offers()[0];
    EXPECT_EQ(offered.sender, COD_APP_OBJECT);
    EXPECT_EQ(offered.mimeType, "image/gif");
    EXPECT_EQ(offered.data, Object());
    EXPECT_EQ(offered.name, "Sunset");
    EXPECT_EQ(offered.mask, COD_DISPATCH_MASK);

    // The server has no such object: its 404 is a failed load, reported as
    // a loader error; nothing is handed on.
    EXPECT_EQ(Accepted("/missing.gif"), (std::vector<std::uint8_t>{3, 4, 5, 6, 7, 8, 12, 16, 25, 30, 33, 34, 2}));
    seen = Requests(g_log);
    ASSERT_EQ(seen.size(), 4u);
    EXPECT_EQ(seen[2].method, "GET");
    EXPECT_EQ(seen[2].path, "/missing.gif");
    EXPECT_EQ(seen[3].method, "POST");
    EXPECT_EQ(seen[3].path, "/notify");
    EXPECT_EQ(seen[3].type, "text/plain; charset=UTF-8");
    EXPECT_EQ(seen[3].body, "924 Loader Error");
    EXPECT_EQ(g_objects_app->Offers().size(), 1u);

    InUi([] {
        cod_state_observer = nullptr;
        cdt::StopServer();
        CM_ComMgr_Unregister(App());
        delete g_producer;
        delete g_objects_app;
        g_producer = g_objects_app = nullptr;
    });
}

TEST(CodEndToEnd, TheDescriptorsObjectIsFetchedReportedAndHandedOn) {
    PmmTestFolder folder;
    if (!SimBrowserManagerGet()->HasBrowser()) SimBrowserManagerGet()->AddBrowser(0);
    netphone::PythonServer server;
    g_log = folder.path + "/content-server.log";
    ASSERT_TRUE(server.Start(kScript, g_log));
    g_server = &server;
    EXPECT_EQ(RunPhone(Downloads), 0);
    server.Stop();
    g_server = nullptr;
}

}  // namespace
