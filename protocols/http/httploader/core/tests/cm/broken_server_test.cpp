// Broken and hostile answers from a Python server on 127.0.0.1, loaded
// through the delegate on running tasks: bodies cut short by the server's
// close, malformed chunk sizes, and kept connections the server closes
// while the next request waits on them. Every case is followed by a
// normal page, which must load.
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "SimBrowserManager.h"
#include "SimHostBridge.h"
#include "wap_conn_script.h"
#include "cm_commgr.h"
#include "host_bridge_fake.h"
#include "http_delegate.h"
#include "net_phone.h"
#include "page_client.h"
#include "pmm.h"
#include "pmm_test_folder.h"
#include "python_server.h"

namespace broken_server_test {

namespace {

using loader_test::Event;
using loader_test::LoaderClient;
using netphone::Answered;
using netphone::EventsOf;
using netphone::kWapConnObject;
using netphone::Load;
using netphone::SettingsServerInClientTask;

// ---- The server ----

// Each request is logged as "<connection> <path>" (connections counted from
// 1 in the order accepted); then the path's answer is sent and the
// connection stays open, is closed, or is reset (closed with a reset, the
// request left unanswered). "/*-first" answers and makes the connection
// reset at its next request, as a server whose keep-alive time ran out
// just as that request came.
const char kServer[] = R"(
import socket, struct, sys, threading
def ok(body, extra=b""):
    return b"HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\n" + extra + \
        b"Content-Length: " + str(len(body)).encode() + b"\r\n\r\n" + body
def chunked(size_line, rest):
    return b"HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\nTransfer-Encoding: chunked\r\n\r\n" + \
        size_line + b"\r\n" + rest
ANSWERS = {
    "/short-length": (b"HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\nCache-Control: max-age=600\r\n"
                      b"Content-Length: 1000000\r\n\r\n0123456789", "close"),
    "/chunk-cut-large": (chunked(b"FFFFFFFF", bytes(i % 251 for i in range(16384))), "close"),
    "/chunk-cut-small": (chunked(b"100", b"x" * 20), "close"),
    "/chunk-size-minus": (chunked(b"-1", b"\r\n"), "keep"),
    "/chunk-size-letters": (chunked(b"zz", b"\r\n"), "keep"),
    "/chunk-size-empty": (chunked(b"", b"\r\n"), "keep"),
    "/page": (ok(b"the next page"), "keep"),
    "/ka-first": (ok(b"first"), "keep"),
    "/ka-second": (ok(b"second"), "keep"),
    "/kb-first": (ok(b"first"), "keep"),
    "/kb-second": (b"", "reset"),
}
lock = threading.Lock()
count = [0]
def log(line):
    with lock:
        sys.stderr.write(line + "\n")
        sys.stderr.flush()
def reset(conn):
    conn.setsockopt(socket.SOL_SOCKET, socket.SO_LINGER, struct.pack("ii", 1, 0))
    conn.close()
def serve(conn, number):
    pending = b""
    reset_next = False
    while True:
        data = conn.recv(65536)
        if not data:
            conn.close()
            return
        pending += data
        while b"\r\n\r\n" in pending:
            head, pending = pending.split(b"\r\n\r\n", 1)
            path = head.split(b" ")[1].decode()
            log("%d %s" % (number, path))
            answer, then = ANSWERS.get(path, (b"HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\n\r\n", "keep"))
            if reset_next:
                answer, then = b"", "reset"
            reset_next = path.endswith("-first")
            conn.sendall(answer)
            if then == "reset":
                reset(conn)
                return
            if then == "close":
                conn.close()
                return
listener = socket.socket()
listener.bind(("127.0.0.1", 0))
listener.listen(16)
print(listener.getsockname()[1], flush=True)
while True:
    conn, _ = listener.accept()
    count[0] += 1
    threading.Thread(target=serve, args=(conn, count[0]), daemon=True).start()
)";

struct RequestLoggingServer : netphone::PythonServer {
    std::string log;

    bool Start(const std::string& folder) {
        log = folder + "/requests.log";
        return PythonServer::Start(kServer, log);
    }
    // The requests logged: {connection, path}, in order.
    std::vector<std::pair<int, std::string>> Requests() const {
        std::vector<std::pair<int, std::string>> out;
        std::ifstream in(log);
        for (std::string l; std::getline(in, l);) {
            const std::size_t blank = l.find(' ');
            if (blank != std::string::npos) out.push_back({std::atoi(l.c_str()), l.substr(blank + 1)});
        }
        return out;
    }
    std::vector<int> ConnectionsOf(const std::string& path) const {
        std::vector<int> out;
        for (const auto& [connection, p] : Requests()) {
            if (p == path) out.push_back(connection);
        }
        return out;
    }
};

// ---- The phone with a loader client ----

RequestLoggingServer* g_server = nullptr;
LoaderClient g_client;
SimWord g_handle = 100;
void (*g_body)() = nullptr;

std::string Base() { return "http://127.0.0.1:" + std::to_string(g_server->port); }

// Loads a URL and waits for its answer: its last event.
Event Fetch(const std::string& path) {
    const SimWord h = ++g_handle;
    Load(g_client, Base() + path, h);
    EXPECT_TRUE(netphone::poll([h] { return Answered(g_client, h); })) << path;
    const std::vector<Event> ev = EventsOf(g_client, h);
    return ev.empty() ? Event{} : ev.back();
}

void ExpectNextPage(const char* after) {
    const Event e = Fetch("/page");
    EXPECT_EQ(e.id, PM_HTTPDELEGATE_LOAD_RESP) << "after " << after;
    EXPECT_EQ(e.a3, 1u) << "after " << after;
    EXPECT_EQ(e.body, "the next page") << "after " << after;
}

void WithClient() {
    pmm_init();
    ASSERT_TRUE(pmm_started());
    wap_conn_script_create(kWapConnObject);
    CM_ComMgr_SetReady(CM_ComMgr_FindServer(WAP_CONN_RESOURCE));  // a member of no group here
    wap_conn_script_answers(wap_conn_script_packet_set());
    SimBrowserManagerGet()->SetProperty("WapIsCacheEnabled", "true");
    ASSERT_TRUE(netphone::StartLoaderClient(g_client));

    g_body();

    EXPECT_TRUE(netphone::StopLoaderClient(g_client));
    pmm_stop();
}

class BrokenServer : public ::testing::Test {
protected:
    void Run(void (*body)()) {
        PmmTestFolder folder;
        SettingsServerInClientTask objects;
        if (!SimBrowserManagerGet()->HasBrowser()) SimBrowserManagerGet()->AddBrowser(0);
        char pattern[] = "/tmp/r740-broken-server-XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        RequestLoggingServer server;
        ASSERT_TRUE(server.Start(pattern));
        g_server = &server;
        g_body = body;
        EXPECT_EQ(netphone::run(WithClient), 0);
        server.Stop();
        g_server = nullptr;
        std::error_code ec;
        std::filesystem::remove_all(pattern, ec);
    }
};

// ---- Cut short and malformed ----

// A connection that closes before the framing says the body is complete is
// a failed load, and so is a chunk size without a hexadecimal digit; the
// host hears of no page, nothing is cached, and the next page loads.
void CutShortAndMalformed() {
    FakeHostBridge host;
    const char* const cases[] = {
        "/short-length",       // 1,000,000 declared, 10 bytes sent, closed
        "/chunk-cut-large",    // chunk of FFFFFFFF, 16 KiB sent, closed
        "/chunk-cut-small",    // chunk of 256, 20 bytes sent, closed
        "/chunk-size-minus",   // "-1"
        "/chunk-size-letters", // "zz"
        "/chunk-size-empty",   // ""
    };
    for (const char* path : cases) {
        SCOPED_TRACE(path);
        const Event e = Fetch(path);
        EXPECT_EQ(e.id, PM_HTTPDELEGATE_LOAD_RESP);
        EXPECT_EQ(e.a3, 0u);
        EXPECT_EQ(e.body.size(), 0u);
        EXPECT_EQ(host.ResponseFlags(Base() + path).size(), 0u);
        ExpectNextPage(path);
    }
    // The cut-short page with a long freshness was not kept: it is asked for again.
    EXPECT_EQ(Fetch("/short-length").a3, 0u);
    EXPECT_EQ(g_server->ConnectionsOf("/short-length").size(), 2u);
    EXPECT_EQ(host.ResponseFlags(Base() + "/page").size(), std::size(cases));
}

TEST_F(BrokenServer, BodiesCutShortAndMalformedChunkSizesFailTheLoad) { Run(CutShortAndMalformed); }

// ---- Kept connections closed by the server ----

// The server resets the kept connection when the next GET comes: the GET
// goes once more, on a new connection, and succeeds. When that one is
// reset too, the load fails: the request was sent twice, never more.
void KeptConnectionClosedByTheServer() {
    ASSERT_EQ(Fetch("/ka-first").body, "first");
    {
        const Event e = Fetch("/ka-second");
        EXPECT_EQ(e.a3, 1u);
        EXPECT_EQ(e.body, "second");
        const std::vector<int> first = g_server->ConnectionsOf("/ka-first");
        const std::vector<int> second = g_server->ConnectionsOf("/ka-second");
        ASSERT_EQ(first.size(), 1u);
        ASSERT_EQ(second.size(), 2u);
        EXPECT_EQ(second[0], first[0]);  // the kept connection, reset
        EXPECT_GT(second[1], first[0]);  // a new one
    }
    ExpectNextPage("/ka-second");

    ASSERT_EQ(Fetch("/kb-first").body, "first");
    EXPECT_EQ(Fetch("/kb-second").a3, 0u);
    {
        const std::vector<int> first = g_server->ConnectionsOf("/kb-first");
        const std::vector<int> second = g_server->ConnectionsOf("/kb-second");
        ASSERT_EQ(first.size(), 1u);
        ASSERT_EQ(second.size(), 2u);
        EXPECT_EQ(second[0], first[0]);
        EXPECT_GT(second[1], first[0]);
    }
    ExpectNextPage("/kb-second");
    EXPECT_EQ(g_server->ConnectionsOf("/kb-second").size(), 2u);  // never sent again after the failure
}

TEST_F(BrokenServer, AKeptConnectionClosedByTheServerIsTriedOnceMore) { Run(KeptConnectionClosedByTheServer); }

}  // namespace

}  // namespace broken_server_test
