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

#include <cstring>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "../../../../protocols/http/httploader/core/tests/cm/ui_net_phone.h"
#include "SimBrowserManager.h"
#include "cm_commgr.h"
#include "cod_app.h"
#include "cont_disp_test_support.h"
#include "dialog_frame.h"
#include "dialog_harness.h"
#include "loader_recorder.h"
#include "pmm.h"
#include "pmm_test_folder.h"
#include "python_server.h"
#include "sm_runtime.h"
#include "text.h"
#include "text_viewer_deleg.h"
#include "wap_conn_script.h"
#include "zn.h"

namespace cod_http_e2e_test {

namespace {

// ---- The phone ----

using ui_net_phone::InUi;
using ui_net_phone::kWapConn;
using ui_net_phone::Poll;

loader_test::ConnClientTask g_client("CodE2eClient", "CM_COD_CLIENT", ui_net_phone::kClientTimers);

// The descriptor application, the content dispatcher and its test producer
// and subscriber live in the UI task; the scenario creates them.
int RunPhone(void (*scenario)()) {
    ui_net_phone::Config config;
    config.client = &g_client;
    config.clientTask = "CM_COD_CLIENT";
    config.callerClass = "CodE2eCaller";
    config.uiObjects = {COD_APP_OBJECT, cdt::ServerObject(), cdt::kTestProducer, cdt::kTestSubscriber};
    return ui_net_phone::Run(config, scenario);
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
void* Viewer() { return dialog_test::DialogOfClass(&text_viewer_delegApplication_Class); }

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

}  // namespace cod_http_e2e_test
