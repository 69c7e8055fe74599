// The loader delegate against the real connection settings server and its
// store in permanent memory, the phone on running tasks (the server in the
// client task), pages from Python's http.server on 127.0.0.1: one server as
// the origin, one as the proxy of another set.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <mutex>
#include <string>
#include <vector>

#include "SimBrowserManager.h"
#include "cm_commgr.h"
#include "http_delegate.h"
#include "http_messages.h"
#include "http_server.h"
#include "kmf_msg.h"
#include "net_phone.h"
#include "page_client.h"
#include "pmm.h"
#include "pmm_test_folder.h"
#include "python_server.h"
#include "rzx_logger_ujx.h"
#include "wap_conn_server.h"
#include "wapsett_store.h"

namespace settings_server_e2e_test {

namespace {

using loader_test::Event;
using loader_test::LoaderClient;

// ---- A Python http.server on 127.0.0.1 ----

// Answers every GET with "page from <tag>" and writes each request line
// to its log (standard error); prints its port.
constexpr char kScript[] = R"(
import http.server, sys
tag = sys.argv[1]
class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = 'HTTP/1.1'
    def do_GET(self):
        sys.stderr.write(self.requestline + '\n')
        sys.stderr.flush()
        body = ('page from ' + tag).encode()
        self.send_response(200)
        self.send_header('Content-Type', 'text/plain')
        self.send_header('Content-Length', str(len(body)))
        self.end_headers()
        self.wfile.write(body)
    def log_message(self, *args):
        pass
server = http.server.ThreadingHTTPServer(('127.0.0.1', 0), Handler)
print(server.server_address[1], flush=True)
server.serve_forever()
)";

struct PyServer : netphone::PythonServer {
    std::string log;
    bool Start(const std::string& folder, const std::string& tag) {
        log = folder + "/" + tag + ".log";
        return PythonServer::Start(kScript, log, {tag});
    }
    std::string Requests() const {
        std::ifstream in(log);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }
    ~PyServer() { Stop(); }
};

PyServer* g_origin = nullptr;
PyServer* g_proxy = nullptr;

// ---- HTTP_NEWCONTEXT_REQ as the HTTP server took it ----

std::mutex g_contextLock;
std::vector<std::vector<std::uint8_t>> g_contexts;

bool ContextHook(void*, std::uint16_t key, std::uint8_t* payload) {
    if (key == (ZN_HTTP << 8 | HTTP_NEWCONTEXT_REQ)) {
        std::lock_guard<std::mutex> g(g_contextLock);
        g_contexts.emplace_back(payload, payload + kmf_payload_available(payload));
    }
    return false;
}

std::vector<std::uint8_t> LastContext() {
    std::lock_guard<std::mutex> g(g_contextLock);
    return g_contexts.empty() ? std::vector<std::uint8_t>{} : g_contexts.back();
}

// The sub-block of a context request with an id (id and length big-endian).
std::vector<std::uint8_t> ContextSubBlock(const std::vector<std::uint8_t>& p, std::uint16_t id) {
    for (std::size_t at = 20, i = 0; p.size() > 19 && i < p[19] && at + 4 <= p.size(); ++i) {
        const std::size_t length = p[at + 2] << 8 | p[at + 3];
        if ((p[at] << 8 | p[at + 1]) == id) return {p.begin() + static_cast<long>(at), p.begin() + static_cast<long>(at + length)};
        if (length < 4) break;
        at += length;
    }
    return {};
}

// ---- A client of the settings server in the client task ----

struct Probe {
    ConnLayer cl;
};
std::vector<std::vector<std::uint8_t>> g_got;
std::vector<std::uint16_t> g_keys;

OocWord ProbeConstruct(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3);
OocWord ProbeIn(void* o, std::uint16_t, OocWord, OocWord a2, OocWord a3) {
    auto* p = ooc_as<std::uint8_t>(a2);
    g_keys.push_back(static_cast<std::uint16_t>(a3));
    g_got.emplace_back(p, p + kmf_payload_available(p));
    CM_KMFMes_Free(p);
    return 0;
}
const OocEvent kProbeEvents[] = {{OOC_CONSTRUCT, ProbeConstruct}, {CL_MESSAGE_IN, ProbeIn}, {0, nullptr}};
const OocClass kProbeClass = {&kProbeClass, &ConnLayer_Class, kProbeEvents, 2, sizeof(Probe), "SettingsProbe"};
const std::uint16_t kChanged[] = {0xFFFF, WAP_CONN_RESOURCE << 8 | WAP_CONN_SETTINGS_CHANGED_IND, 0};
const std::uint16_t* const kProbeSubscriptions[] = {kChanged, nullptr};
OocWord ProbeConstruct(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    ooc_send_super(&kProbeClass, o, id, a1, a2, a3);
    CM_ComMgr_Register(o, 0, 0);
    CM_ComMgr_SetSubscriptions(o, kProbeSubscriptions);
    CM_ComMgr_SetReady(o);
    return ooc_ptr(o);
}
Probe g_probe;

// A request to the settings server; its answer (first message of the
// server's resource that arrives), empty after a minute.
std::vector<std::uint8_t> Ask(std::initializer_list<std::uint8_t> request) {
    std::uint8_t* m = CM_KMFMes_Alloc(static_cast<std::uint32_t>(request.size()));
    std::copy(request.begin(), request.end(), m);
    const std::size_t before = g_got.size();
    CM_ComMgr_SendToResource(WAP_CONN_RESOURCE, &g_probe, m);
    if (!netphone::poll([before] { return g_got.size() > before; })) return {};
    return g_got[before];
}

// ---- The scenario ----

LoaderClient g_client;
SimWord g_handle = 500;

Event Fetch(const std::string& url) {
    const SimWord h = ++g_handle;
    netphone::Load(g_client, url, h);
    EXPECT_TRUE(netphone::poll([h] { return netphone::Answered(g_client, h); })) << url;
    const std::vector<Event> ev = netphone::EventsOf(g_client, h);
    return ev.empty() ? Event{} : ev.back();
}

// Set 3 a GPRS set with its access point, gateway, user name and password,
// through the proxy server.
bool WriteSet3() {
    std::uint8_t* field = nullptr;
    if (WapSett_ReadSetField(WAPSETT_TYPE_BROWSER, 3, WAPSETT_BEARER_GPRS, &field) != 0) return false;
    WapGprsRecord gprs;
    std::memcpy(&gprs, field, sizeof gprs);
    WapSett_Free(field);
    WapSettingSet* set = nullptr;
    if (WapSett_WriteString(gprs.accessPoint, "web.example", WAPSETT_MAX_GPRS_ACCESS_POINT) != 0 ||
        WapSett_WriteString(gprs.gateway, "10.11.12.13", WAPSETT_MAX_GPRS_GATEWAY) != 0 ||
        WapSett_WriteString(gprs.userName, "joe", WAPSETT_MAX_GPRS_USER) != 0 ||
        WapSett_WriteString(gprs.password, "s3cret", WAPSETT_MAX_GPRS_PASSWORD) != 0 ||
        WapSett_WriteSetState(WAPSETT_TYPE_BROWSER, 3, WAPSETT_BEARER_GPRS) != 0 ||
        WapSett_ReadSet(WAPSETT_TYPE_BROWSER, 3, &set) != 0)
        return false;
    set->noProxy = 0;
    set->proxies[0].port = static_cast<std::uint16_t>(g_proxy->port);
    if (WapSett_WriteString(set->proxies[0].address, "127.0.0.1", WAPSETT_MAX_PROXY_ADDRESS) != 0) {
        WapSett_Free(set);
        return false;
    }
    return WapSett_WriteSet(WAPSETT_TYPE_BROWSER, 3, set) == 0;
}

void Scenario() {
    pmm_init();
    ASSERT_TRUE(pmm_started());
    http_server_set_message_hook(ContextHook);
    ASSERT_TRUE(netphone::UsePacketSet());  // set 2 active: GPRS without a proxy
    ASSERT_TRUE(WriteSet3());
    ooc_new(&kProbeClass, &g_probe, 0, 0);
    const std::string origin = "http://127.0.0.1:" + std::to_string(g_origin->port);

    // The active set 2 loads straight from the origin.
    ASSERT_TRUE(netphone::StartLoaderClient(g_client));
    Event e = Fetch(origin + "/first");
    EXPECT_EQ(e.httpStatus, 200u);
    EXPECT_EQ(e.body, "page from origin");
    EXPECT_NE(g_origin->Requests().find("GET /first HTTP/1.1"), std::string::npos) << g_origin->Requests();
    EXPECT_EQ(ContextSubBlock(LastContext(), 4), std::vector<std::uint8_t>{}) << "no proxy";
    ASSERT_TRUE(netphone::StopLoaderClient(g_client));

    // Set 3 made active: answered 13, then the indication.
    ASSERT_EQ(Ask({1, WAP_CONN_REGISTER_REQ, 0}), (std::vector<std::uint8_t>{1, 0x01, 6}));
    ASSERT_EQ(Ask({2, WAP_CONN_ACTIVE_SET_WRITE_REQ, 3}), (std::vector<std::uint8_t>{2, 0x13}));
    ASSERT_TRUE(netphone::poll([] {
        return std::count(g_keys.begin(), g_keys.end(), WAP_CONN_RESOURCE << 8 | WAP_CONN_SETTINGS_CHANGED_IND) == 1;
    }));
    ASSERT_EQ(Ask({3, WAP_CONN_UNREGISTER_REQ}), (std::vector<std::uint8_t>{3, 0x04}));

    // The next load goes through set 3's proxy; its context carries the
    // access point, user name and password as stored, the gateway between
    // them skipped.
    ASSERT_TRUE(netphone::StartLoaderClient(g_client));
    e = Fetch(origin + "/next");
    EXPECT_EQ(e.body, "page from proxy");
    EXPECT_NE(g_proxy->Requests().find("GET " + origin + "/next HTTP/1.1"), std::string::npos) << g_proxy->Requests();
    EXPECT_EQ(g_origin->Requests().find("/next"), std::string::npos);
    const std::vector<std::uint8_t> context = LastContext();
    const std::vector<std::uint8_t> apn = ContextSubBlock(context, 14), auth = ContextSubBlock(context, 20);
    ASSERT_GE(apn.size(), 16u);
    EXPECT_EQ(std::string(apn.begin() + 5, apn.begin() + 5 + apn[4]), "web.example");
    ASSERT_GE(auth.size(), 21u);
    EXPECT_EQ(auth[9], 3) << "user name length";
    EXPECT_EQ(auth[10], 6) << "password length";
    EXPECT_EQ(std::string(auth.begin() + 12, auth.begin() + 21), "joes3cret");
    ASSERT_TRUE(netphone::StopLoaderClient(g_client));

    // The browser's persistent log does not touch set 0.
    ASSERT_EQ(Ask({4, WAP_CONN_REGISTER_REQ, 0}), (std::vector<std::uint8_t>{4, 0x01, 6}));
    const std::vector<std::uint8_t> before = Ask({5, WAP_CONN_SETTING_SET_READ_REQ, 0});
    ASSERT_GT(before.size(), 2u);
    EXPECT_EQ(before[1], 0x16);
    RZ_Logger_SetPersistentForTest(true, 1);
    for (int i = 0; i < 6; ++i) RZ_Logger_LogPersistent(("line " + std::to_string(i) + " of the log").c_str());
    RZ_Logger_SetPersistentForTest(false, 1);
    EXPECT_EQ(Ask({5, WAP_CONN_SETTING_SET_READ_REQ, 0}), before);
    ASSERT_EQ(Ask({6, WAP_CONN_UNREGISTER_REQ}), (std::vector<std::uint8_t>{6, 0x04}));
    CM_ComMgr_Unregister(&g_probe);
    http_server_set_message_hook(nullptr);
    pmm_stop();
}

TEST(DelegateAndSettingsServer, LoadsFollowTheStoredSets) {
    PmmTestFolder folder;
    PyServer origin, proxy;
    ASSERT_TRUE(origin.Start(folder.path, "origin"));
    ASSERT_TRUE(proxy.Start(folder.path, "proxy"));
    g_origin = &origin;
    g_proxy = &proxy;
    netphone::SettingsServerInClientTask objects;
    if (!SimBrowserManagerGet()->HasBrowser()) SimBrowserManagerGet()->AddBrowser(0);
    EXPECT_EQ(netphone::run(Scenario), 0);
    g_origin = g_proxy = nullptr;
}

}  // namespace

}  // namespace settings_server_e2e_test
