// The transport engine's HTTP side on running tasks: the 0xD6 build made in
// the client task of a phone whose HTTP server and socket server run in
// their own tasks, the real WAP connection settings server in the client
// task with its store in permanent memory, and an MMS centre played by
// Python's http.server on 127.0.0.1. The settings client reads the MMS
// centre's address from the active MMS set the test stored; the URL loader
// fetches an m-retrieve-conf made by the MMS codec, posts an m-send-req,
// meets a 404, refuses a URL that names a local file, and stops a load in
// progress. Then the content agent, as the MMS client with a listener of
// the test's, retrieves the message of a notification and sends an
// m-send-req that the MMS centre confirms, each through the settings
// client and the loader, refuses a notification whose location names a
// local file, and closes the connection for a disconnect.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "SimBrowserManager.h"
#include "cm_commgr.h"
#include "cm_connlayer.h"
#include "engine_contexts.h"
#include "engine_runner.h"
#include "engine_server.h"
#include "engine_tasks.h"
#include "mms_client_states.h"
#include "mms_content_agent.h"
#include "mms_message.h"
#include "mms_pdu_samples.h"
#include "mms_push_receiver.h"
#include "mms_url_loader.h"
#include "mtc.h"
#include "net_phone.h"
#include "os_mem.h"
#include "page_client.h"
#include "pmm.h"
#include "pmm_test_folder.h"
#include "python_server.h"
#include "wap_conn_settings_client.h"
#include "wapsett_store.h"
#include "zn.h"

namespace transport_phone_test {
namespace {

using Bytes = std::vector<std::uint8_t>;

// ---- The MMS centre ----

// GET /retrieve: the file retrieve.pdu of the folder; GET /slow: answered
// only after half a minute; POST /send: "sent"; POST /conf: an m-send-conf
// (Ok) carrying the transaction id of the m-send-req posted; anything else
// 404. Each
// request is written to the log as "request line | Content-Type | body in
// hex"; the first line printed is the port.
constexpr char kScript[] = R"(
import http.server, os, sys, threading
folder = sys.argv[1]
held = threading.Event()
class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = 'HTTP/1.1'
    def note(self, body):
        sys.stderr.write('%s | %s | %s\n' % (self.requestline, self.headers.get('Content-Type'), body.hex()))
        sys.stderr.flush()
    def answer(self, status, body):
        self.send_response(status)
        self.send_header('Content-Type', 'application/vnd.wap.mms-message')
        self.send_header('Content-Length', str(len(body)))
        self.end_headers()
        self.wfile.write(body)
    def do_GET(self):
        self.note(b'')
        if self.path == '/retrieve':
            with open(os.path.join(folder, 'retrieve.pdu'), 'rb') as f:
                self.answer(200, f.read())
        elif self.path == '/slow':
            held.wait(30)
            self.answer(200, b'late')
        else:
            self.answer(404, b'no such message')
    def do_POST(self):
        body = self.rfile.read(int(self.headers.get('Content-Length', '0')))
        self.note(body)
        if self.path == '/conf' and body[:3] == b'\x8c\x80\x98' and b'\x00' in body[3:]:
            tid = body[3:body.index(b'\x00', 3)]
            self.answer(200, b'\x8c\x81\x98' + tid + b'\x00\x8d\x90\x92\x80')
        elif self.path == '/conf':
            self.answer(400, b'not an m-send-req')
        else:
            self.answer(200, b'sent')
    def log_message(self, *args):
        pass
server = http.server.ThreadingHTTPServer(('127.0.0.1', 0), Handler)
print(server.server_address[1], flush=True)
server.serve_forever()
)";

struct MmsCentre : netphone::PythonServer {
    std::string log;
    bool Start(const std::string& folder) {
        log = folder + "/mmsc.log";
        return PythonServer::Start(kScript, log, {folder});
    }
    std::vector<std::string> Requests() const {
        std::ifstream in(log);
        std::vector<std::string> lines;
        for (std::string line; std::getline(in, line);) lines.push_back(line);
        return lines;
    }
    ~MmsCentre() { Stop(); }
};

MmsCentre* g_centre = nullptr;
Bytes g_retrieve;  // the m-retrieve-conf served
Bytes g_send;      // the m-send-req posted

std::string Hex(const Bytes& b) {
    static const char* digits = "0123456789abcdef";
    std::string s;
    for (std::uint8_t c : b) s += {digits[c >> 4], digits[c & 15]};
    return s;
}

// ---- The phone's side ----

// The phone's object table with the WAP connection settings server and the
// transport engine's object in the client task.
struct ObjectsInClientTask {
    std::uint8_t objects[0x140];
    ObjectsInClientTask() {
        for (std::uint16_t o = 0; o < sizeof objects; ++o) objects[o] = zn_object_task(zn_address_make(ZN_DEV_OWN, o));
        objects[netphone::kWapConnObject] = netphone::kClientTask;
        objects[ENGINE_TRANSPORT_SERVER_OBJECT] = netphone::kClientTask;
        zn_object_table_use(objects, sizeof objects);
    }
    ~ObjectsInClientTask() { zn_object_table_use(nullptr, 0); }
};

constexpr char kCentreName[] = "Operator MMS";

// The active MMS set (type 1): a GPRS set without proxy whose home page is
// the MMS centre's address.
bool StoreMmsSet(const std::string& centre) {
    constexpr std::uint8_t kSet = 4;
    if (WapSett_SetActiveSet(WAPSETT_TYPE_MMS, kSet) != 0 ||
        WapSett_WriteSetState(WAPSETT_TYPE_MMS, kSet, WAPSETT_BEARER_GPRS) != 0)
        return false;
    std::uint8_t* field = nullptr;
    if (WapSett_ReadSetField(WAPSETT_TYPE_MMS, kSet, WAPSETT_BEARER_GPRS, &field) != 0) return false;
    WapGprsRecord gprs;
    std::memcpy(&gprs, field, sizeof gprs);
    WapSett_Free(field);
    if (WapSett_WriteString(gprs.accessPoint, "mms", WAPSETT_MAX_GPRS_ACCESS_POINT) != 0) return false;
    WapSettingSet* set = nullptr;
    if (WapSett_ReadSet(WAPSETT_TYPE_MMS, kSet, &set) != 0) return false;
    set->noProxy = 1;
    if (WapSett_WriteString(set->name, kCentreName, WAPSETT_MAX_NAME) != 0 ||
        WapSett_WriteString(set->homePage, centre.c_str(), WAPSETT_MAX_HOME_PAGE) != 0) {
        WapSett_Free(set);
        return false;
    }
    return WapSett_WriteSet(WAPSETT_TYPE_MMS, kSet, set) == 0;
}

struct SettingsOwner : WapConnSettingsOwner {
    std::vector<std::pair<std::string, int>> results;
    void result(ucs2_char* text, std::uint8_t ok) override {
        std::string s = text ? "" : "(none)";
        for (const ucs2_char* c = text; c && *c; ++c) s.push_back(static_cast<char>(*c));
        engine_free(text);
        results.emplace_back(s, ok);
    }
};

struct Heard : UrlLoaderListener {
    struct Load {
        std::uint8_t code;
        bool has_body;
        Bytes body;
    };
    std::vector<Load> loads;
    int stops = 0;
    int bearer = 0;
    void stopped() override { ++stops; }
    void loaded(std::uint8_t code, std::uint8_t* body, std::uint32_t length) override {
        loads.push_back({code, body != nullptr, body ? Bytes(body, body + length) : Bytes{}});
        if (body) os_block_dealloc(body);
    }
    void bearer_lost() override { ++bearer; }
};

// The MMS client's listener: its results in order, the state the agent is
// in when it hears each (connection changes without it); keeps the
// retrieved message.
struct ClientListener : CMmsClientObserver {
    std::vector<std::string> log;
    std::unique_ptr<MmsMessage> retrieved;
    std::string State() const {
        MmsContentAgent* agent = mms_content_agent_current();
        const CMmsStateERROR* state = agent ? agent->CurrentState() : nullptr;
        return state ? std::string(" @") + (state->Name() + 9) : " @-";
    }
    bool Has(const std::string& prefix) const {
        for (const std::string& line : log)
            if (line.rfind(prefix, 0) == 0) return true;
        return false;
    }
    void OnSendResult(OocWord cookie, std::uint8_t status, char* text, char* charset, MmsMessage* held) override {
        log.push_back("send " + std::to_string(cookie) + " " + std::to_string(status) + State());
        engine_free(text);
        engine_free(charset);
        delete held;
    }
    void OnPushReceived(MmsMessage* message, std::uint8_t) override {
        log.push_back("push");
        delete message;
    }
    void OnRetrieveResult(OocWord cookie, MmsMessage* message, std::uint8_t status, MmsMessage* held,
                          std::uint8_t) override {
        log.push_back("retrieve " + std::to_string(cookie) + " " + std::to_string(status) + (held ? " held" : "") +
                      State());
        if (message) retrieved.reset(message);
        delete held;
    }
    void OnNotifyResult(OocWord, std::uint8_t, MmsMessage* held) override { delete held; }
    void OnDisconnected(void* request) override {
        log.push_back(std::string("disconnected ") + static_cast<const char*>(request) + State());
    }
    void OnConnectionState(std::uint32_t value) override { log.push_back("connection " + std::to_string(value)); }
    void Notify(std::uint32_t) override {}
};

// A URL as the loader takes it: UCS-2 on the engine heap.
ucs2_char* Url(const std::string& url) {
    auto* text = static_cast<ucs2_char*>(engine_alloc((url.size() + 1) * sizeof(ucs2_char)));
    for (std::size_t i = 0; i < url.size(); ++i) text[i] = static_cast<unsigned char>(url[i]);
    text[url.size()] = 0;
    return text;
}

std::uint8_t* Block(const Bytes& b) {
    auto* p = static_cast<std::uint8_t*>(os_block_alloc(static_cast<std::uint32_t>(b.size())));
    std::memcpy(p, b.data(), b.size());
    return p;
}

bool Logged(const std::string& prefix) {
    for (const std::string& line : g_centre->Requests())
        if (line.rfind(prefix, 0) == 0) return true;
    return false;
}

void Scenario() {
    pmm_init();
    ASSERT_TRUE(pmm_started());
    ASSERT_TRUE(netphone::UsePacketSet());
    const std::string centre = "http://127.0.0.1:" + std::to_string(g_centre->port);
    ASSERT_TRUE(StoreMmsSet(centre + "/send"));

    // The transport engine built as its server starts.
    mtc_target_state_set(ENGINE_NORMAL_TARGET_STATE);
    engine_transport_server_create(ENGINE_TRANSPORT_SERVER_OBJECT);
    EngineServer* server = engine_globals().transport_server;
    ASSERT_NE(server, nullptr);
    // A member of no group here: ready as its group's activation would
    // make it.
    ooc_send0(server->connection_object(), CL_START);
    CM_ComMgr_SetReady(server->connection_object());
    ooc_send0(server->connection_object(), CL_ACTIVATION_COMPLETE);
    TransportEngineContext* context = engine_globals().transport_context;
    ASSERT_NE(context, nullptr);
    WapConnSettingsClient* settings = context->wap_settings_client();
    MmsUrlLoader* loader = context->url_loader();
    ASSERT_NE(settings, nullptr);
    ASSERT_NE(loader, nullptr);

    // The MMS centre's address: the active MMS set's second text.
    SettingsOwner owner;
    settings->acquire(&owner);
    settings->start();
    ASSERT_TRUE(netphone::poll([&] { return !owner.results.empty(); }));
    EXPECT_EQ(owner.results, (std::vector<std::pair<std::string, int>>{{centre + "/send", 1}}));
    EXPECT_FALSE(settings->active());

    Heard heard, other;
    ASSERT_EQ(loader->set_listener(&heard), 1);
    EXPECT_EQ(loader->set_listener(&other), 0);
    const auto load = [&](std::uint8_t method, const std::string& url, const Bytes& body, const char* type) {
        const std::size_t before = heard.loads.size();
        loader->load(method, Url(url), body.empty() ? nullptr : Block(body), static_cast<std::uint32_t>(body.size()),
                     type);
        EXPECT_TRUE(netphone::poll([&] { return heard.loads.size() > before; })) << url;
        return heard.loads.size() > before ? heard.loads[before] : Heard::Load{0, false, {}};
    };

    // A GET: the message byte for byte.
    Heard::Load got = load(0, centre + "/retrieve", {}, nullptr);
    EXPECT_EQ(got.code, MmsUrlLoader::kLoaded);
    EXPECT_EQ(got.body, g_retrieve);
    // A POST (method 8) with its Content-Type; another method byte with a
    // content type is a GET without one.
    got = load(MmsUrlLoader::kPost, centre + "/send", g_send, "application/vnd.wap.mms-message");
    EXPECT_EQ(got.code, MmsUrlLoader::kLoaded);
    EXPECT_EQ(got.body, (Bytes{'s', 'e', 'n', 't'}));
    got = load(1, centre + "/retrieve", {}, "application/vnd.wap.mms-message");
    EXPECT_EQ(got.code, MmsUrlLoader::kLoaded);
    // 404.
    got = load(0, centre + "/gone", {}, nullptr);
    EXPECT_EQ(got.code, MmsUrlLoader::kRefused);
    const std::vector<std::string> requests = g_centre->Requests();
    ASSERT_EQ(requests.size(), 4u);
    EXPECT_EQ(requests[0], "GET /retrieve HTTP/1.1 | None | ");
    EXPECT_EQ(requests[1],
              "POST /send HTTP/1.1 | application/vnd.wap.mms-message; charset=US_ASCII | " + Hex(g_send));
    EXPECT_EQ(requests[2], "GET /retrieve HTTP/1.1 | None | ");
    EXPECT_EQ(requests[3], "GET /gone HTTP/1.1 | None | ");

    // A local file is not requested: answered at once, nothing sent.
    const std::size_t before = heard.loads.size();
    loader->load(0, Url("file:///etc/hostname"), nullptr, 0, nullptr);
    ASSERT_EQ(heard.loads.size(), before + 1);
    EXPECT_EQ(heard.loads.back().code, MmsUrlLoader::kFailed);
    EXPECT_FALSE(heard.loads.back().has_body);
    EXPECT_FALSE(loader->request_outstanding());
    // Without URL nothing happens at all.
    loader->load(0, nullptr, nullptr, 0, nullptr);
    EXPECT_EQ(heard.loads.size(), before + 1);

    // Stop while idle: stopped at once, the delegate kept.
    loader->stop(0);
    EXPECT_EQ(heard.stops, 1);
    EXPECT_NE(loader->delegate(), nullptr);

    // Stop(1) while a load is in progress: cancelled, shut down, stopped
    // once, the cancelled load not reported.
    loader->load(0, Url(centre + "/slow"), nullptr, 0, nullptr);
    EXPECT_TRUE(loader->request_outstanding());
    ASSERT_TRUE(netphone::poll([] { return Logged("GET /slow "); }));
    const std::size_t loads = heard.loads.size();
    loader->stop(1);
    ASSERT_TRUE(netphone::poll([&] { return heard.stops == 2; }));
    EXPECT_EQ(loader->delegate(), nullptr);
    EXPECT_FALSE(loader->request_outstanding());
    // The next load makes a new delegate; no second stopped came meanwhile.
    got = load(0, centre + "/retrieve", {}, nullptr);
    EXPECT_EQ(got.code, MmsUrlLoader::kLoaded);
    EXPECT_EQ(heard.loads.size(), loads + 1);
    EXPECT_EQ(heard.stops, 2);
    EXPECT_EQ(heard.bearer, 0);
    EXPECT_TRUE(other.loads.empty());

    // ---- The content agent as the MMS client ----
    loader->clear_listener(&heard);
    settings->release(&owner);
    ASSERT_TRUE(StoreMmsSet(centre + "/conf"));
    auto* agent = dynamic_cast<MmsContentAgent*>(context->content_agent());
    ASSERT_NE(agent, nullptr);
    ClientListener client;
    agent->SetListener(&client);
    agent->Activate();
    ASSERT_EQ(agent->CurrentState(), mms_state_idle());
    const std::size_t logged = g_centre->Requests().size();

    // A retrieval: the notification's location fetched, the message handed
    // over with the client Idle; the connection told active, then not.
    MmsMessage* notification = mms_samples::Notification();
    ASSERT_TRUE(notification->SetContentLocation((centre + "/retrieve").c_str()));
    agent->Retrieve(21, notification);
    ASSERT_TRUE(netphone::poll([&] { return client.Has("retrieve"); }));
    EXPECT_EQ(client.log, (std::vector<std::string>{"connection 1", "connection 0", "retrieve 21 16 held @Idle"}));
    ASSERT_NE(client.retrieved, nullptr);
    EXPECT_EQ(mms_samples::Encode(*client.retrieved, false).octets, g_retrieve);

    // A send to the MMS centre's address of the settings: confirmed.
    client.log.clear();
    agent->Send(22, mms_samples::SendRequest(mms_samples::MakeJpeg(16, 8)));
    ASSERT_TRUE(netphone::poll([&] { return client.Has("send"); }));
    EXPECT_EQ(client.log, (std::vector<std::string>{"connection 1", "connection 0", "send 22 16 @Idle"}));

    // A location naming a local file is refused at once and never fetched.
    client.log.clear();
    MmsMessage* local = mms_samples::Notification();
    ASSERT_TRUE(local->SetContentLocation("file:///etc/hostname"));
    agent->Retrieve(23, local);
    EXPECT_EQ(client.log, (std::vector<std::string>{"retrieve 23 18 held @Idle"}));
    const std::vector<std::string> by_agent = g_centre->Requests();
    ASSERT_EQ(by_agent.size(), logged + 2);
    EXPECT_EQ(by_agent[logged], "GET /retrieve HTTP/1.1 | None | ");
    EXPECT_EQ(by_agent[logged + 1].rfind("POST /conf HTTP/1.1 | application/vnd.wap.mms-message; charset=US_ASCII | 8c80", 0),
              0u)
        << by_agent[logged + 1];

    // A disconnect: the loader's connection shut down, the request back
    // with the client Idle.
    client.log.clear();
    static char token[] = "bye";
    agent->Disconnect(token);
    ASSERT_TRUE(netphone::poll([&] { return client.Has("disconnected"); }));
    EXPECT_EQ(client.log, (std::vector<std::string>{"disconnected bye @Idle"}));
    EXPECT_EQ(loader->delegate(), nullptr);
    agent->SetListener(nullptr);

    // Power-off: the starter and its context deleted with the server.
    ooc_send0(server->connection_object(), CL_DEACTIVATE);
    EXPECT_EQ(engine_globals().transport_context, nullptr);
    ooc_send0(server->connection_object(), OOC_DELETE);
    pmm_stop();
}

TEST(TransportOnThePhone, TheSettingsClientAndTheUrlLoaderAgainstAnMmsCentreOnLoopback) {
    MmsMessage* retrieve = mms_samples::RetrieveConf(true, 2, 300);
    g_retrieve = mms_samples::Encode(*retrieve, false).octets;
    delete retrieve;
    MmsMessage* send = mms_samples::SendRequest(mms_samples::MakeJpeg(16, 8));
    g_send = mms_samples::Encode(*send, true).octets;
    delete send;
    ASSERT_FALSE(g_retrieve.empty());
    ASSERT_FALSE(g_send.empty());
    PmmTestFolder folder;
    std::ofstream(folder.path + "/retrieve.pdu", std::ios::binary)
        .write(reinterpret_cast<const char*>(g_retrieve.data()), static_cast<std::streamsize>(g_retrieve.size()));
    MmsCentre mmsc;
    ASSERT_TRUE(mmsc.Start(folder.path));
    g_centre = &mmsc;
    ObjectsInClientTask objects;
    if (!SimBrowserManagerGet()->HasBrowser()) SimBrowserManagerGet()->AddBrowser(0);
    EXPECT_EQ(netphone::run(Scenario), 0);
    g_centre = nullptr;
}

}  // namespace

}  // namespace transport_phone_test
