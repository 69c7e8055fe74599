// HTTP connections of MIDlets over the phone's own HTTP stack: a MIDlet
// compiled at test time, opened as a .jad file from the PC in a booted phone
// with its network (the Java content loader, the HTTP loader delegate, the
// HTTP server, the socket server), loads from a Python HTTP server on
// 127.0.0.1 that the test starts and whose log sees every request. The
// suite's net access is "ask first": its first connection is allowed on the
// consent query, the rest of the run asks nothing. The MIDlet prints what
// it got; every wait is bounded and waits on what it prints or on its end.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <system_error>
#include <vector>

#include "SimStatusCounters.h"
#include "java_loader_deleg.h"
#include "java_phone_harness.h"
#include "java_query.h"
#include "java_suite_support.h"
#include "pmm_test_folder.h"
#include "python_server.h"

namespace java_http_boot_test {

namespace {

namespace fsys = std::filesystem;

// ---- The server ----

const char* const kServer = R"(
import sys
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer

class Handler(BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def answer(self, code, body, extra=()):
        self.send_response(code)
        for k, v in extra:
            self.send_header(k, v)
        if code != 204:
            self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        if code != 204:
            self.wfile.write(body)

    def do_GET(self):
        path = self.path
        if path == "/hello":
            self.answer(200, b"hello body", [("Content-Type", "text/plain"), ("X-Test", "yes"),
                                             ("Last-Modified", "Sun, 06 Nov 1994 08:49:37 GMT")])
        elif path == "/empty":
            self.answer(204, b"")
        elif path == "/ten":
            self.answer(200, b"0123456789")
        elif path == "/props":
            names = sorted(k for k in self.headers.keys() if k.lower().startswith("x-"))
            self.answer(200, ",".join(names).encode())
        elif path.startswith("/q?"):
            self.answer(200, str(len(path)).encode())
        else:
            self.answer(404, b"none", [("Content-Type", "text/plain")])

    def do_POST(self):
        n = int(self.headers.get("Content-Length", "0"))
        data = self.rfile.read(n)
        self.answer(200, b"echo:" + data, [("Content-Type", "text/plain")])

server = ThreadingHTTPServer(("127.0.0.1", 0), Handler)
print(server.server_address[1], flush=True)
server.serve_forever()
)";

// The server above on a port the system picks, its log (one line per
// request) in a file.
struct Server : netphone::PythonServer {
    std::string log;

    bool Start(const std::string& log_path) {
        log = log_path;
        return PythonServer::Start(kServer, log);
    }
    std::string Log() const {
        std::ifstream in(log, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    ~Server() { Stop(); }
};

// A port of 127.0.0.1 where nothing listens (bound once, then closed).
std::uint16_t ClosedPort() {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t n = sizeof a;
    std::uint16_t port = 1;
    if (fd >= 0 && ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 &&
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &n) == 0)
        port = ntohs(a.sin_port);
    if (fd >= 0) ::close(fd);
    return port;
}

// ---- The MIDlet: one case after the other, each printing one line ----

const char* const kLoads = R"(
import java.io.*;
import javax.microedition.io.*;
import javax.microedition.midlet.MIDlet;

public class Loads extends MIDlet implements Runnable {
    private String base;

    protected void startApp() {
        base = getAppProperty("Base");
        new Thread(this).start();
    }
    protected void pauseApp() {}
    protected void destroyApp(boolean unconditional) {}

    static String text(InputStream in) throws IOException {
        StringBuffer b = new StringBuffer();
        for (int c; (c = in.read()) >= 0;) b.append((char) c);
        return b.toString();
    }

    void get() throws IOException {
        HttpConnection c = (HttpConnection) Connector.open(base + "/hello");
        InputStream in = c.openInputStream();
        System.out.println("get " + c.getResponseCode() + " " + c.getResponseMessage() + " " + c.getHeaderField("x-test")
            + " " + c.getType() + " " + c.getLength() + " " + c.getLastModified() + " "
            + c.getHeaderFieldDate("x-test", -5) + " [" + text(in) + "]");
        c.close();
    }

    void post() throws IOException {
        HttpConnection c = (HttpConnection) Connector.open(base + "/echo");
        c.setRequestMethod(HttpConnection.POST);
        c.setRequestProperty("Content-Type", "text/plain");
        OutputStream out = c.openOutputStream();
        out.write("ping-pong".getBytes());
        InputStream in = c.openInputStream();
        System.out.println("post " + c.getResponseCode() + " [" + text(in) + "]");
        c.close();
    }

    void empty() throws IOException {
        HttpConnection c = (HttpConnection) Connector.open(base + "/empty");
        InputStream in = c.openInputStream();
        byte[] b = new byte[8];
        System.out.println("empty " + c.getResponseCode() + " " + in.read(b, 0, 8) + " " + in.read());
        c.close();
    }

    void rest() throws IOException {
        HttpConnection c = (HttpConnection) Connector.open(base + "/ten");
        InputStream in = c.openInputStream();
        byte[] b = new byte[100];
        int first = in.read(b, 0, 4);
        int second = in.read(b, 4, 96);
        int third = in.read(b, 0, 100);
        System.out.println("rest " + first + " " + second + " " + third + " [" + new String(b, 0, 10) + "]");
        c.close();
    }

    void property() throws IOException {
        StringBuffer name = new StringBuffer("X-Long");
        while (name.length() < 60) name.append((char) ('a' + name.length() % 26));
        HttpConnection c = (HttpConnection) Connector.open(base + "/props");
        c.setRequestProperty(name.toString(), "v");
        c.setRequestProperty("X-Short", "w");
        System.out.println("property " + c.getResponseCode() + " [" + text(c.openInputStream()) + "]");
        c.close();
    }

    void ninth() throws IOException {
        Connection[] open = new Connection[8];
        for (int i = 0; i < 8; i++) open[i] = Connector.open(base + "/hello");
        String ninth = "opened";
        try {
            Connector.open(base + "/hello").close();
        } catch (IOException e) {
            ninth = "IOException";
        }
        for (int i = 0; i < 8; i++) open[i].close();
        Connector.open(base + "/hello").close();
        System.out.println("ninth " + ninth + " then a slot again");
    }

    void dropOne() throws IOException {
        Connector.open(base + "/hello");
    }

    // Connections dropped without close(): the collector gives their
    // slots back.
    void dropped() throws IOException {
        String r = "opened";
        int n = 0;
        try {
            for (; n < 8; n++) dropOne();
            System.gc();
            for (; n < 16; n++) dropOne();
        } catch (IOException e) {
            r = "IOException";
        }
        System.gc();
        System.out.println("dropped " + r + " " + n);
    }

    void longUrl() throws IOException {
        StringBuffer q = new StringBuffer("/q?");
        while (q.length() < 150) q.append('z');
        HttpConnection c = (HttpConnection) Connector.open(base + q);
        System.out.println("long " + c.getResponseCode() + " [" + text(c.openInputStream()) + "]");
        c.close();
    }

    void bounds() throws IOException {
        HttpConnection c = (HttpConnection) Connector.open(base + "/ten");
        InputStream in = c.openInputStream();
        byte[] b = new byte[8];
        String r;
        try {
            in.read(b, 4, 5);
            r = "read";
        } catch (IndexOutOfBoundsException e) {
            r = "IndexOutOfBoundsException";
        }
        System.out.println("bounds " + r + " then " + in.read(b, 0, 8) + " " + in.read(b, 0, 8));
        c.close();
    }

    void two() throws IOException {
        HttpConnection first = (HttpConnection) Connector.open(base + "/hello");
        HttpConnection second = (HttpConnection) Connector.open(base + "/ten");
        String a = text(first.openInputStream());
        String b = text(second.openInputStream());
        first.close();
        second.close();
        System.out.println("two [" + a + "] [" + b + "]");
    }

    void refused() {
        String r;
        try {
            HttpConnection c = (HttpConnection) Connector.open(getAppProperty("Refused") + "/x");
            try {
                r = "code " + c.getResponseCode();
            } finally {
                c.close();
            }
        } catch (IOException e) {
            r = "IOException";
        }
        System.out.println("refused " + r);
    }

    void missing() throws IOException {
        HttpConnection c = (HttpConnection) Connector.open(base + "/missing");
        System.out.println("missing " + c.getResponseCode() + " " + c.getResponseMessage());
        c.close();
    }

    public void run() {
        try {
            get();
            post();
            empty();
            rest();
            property();
            ninth();
            dropped();
            longUrl();
            missing();
            bounds();
            two();
            refused();
        } catch (Throwable t) {
            System.out.println("failed " + t);
        }
        System.out.println("done");
        notifyDestroyed();
    }
}
)";

std::string Line(const std::string& out, const std::string& key) {
    std::istringstream lines(out);
    for (std::string line; std::getline(lines, line);)
        if (line.rfind(key + " ", 0) == 0) return line;
    return "";
}

TEST(JavaHttpBoot, MidletLoadsGoThroughThePhonesHttpStackToTheServer) {
    java_test::TempFolder folder("http_boot");
    ASSERT_FALSE(folder.path.empty());
    // The settings store in permanent memory of the test's own.
    PmmTestFolder storage;
    Server server;
    ASSERT_TRUE(server.Start(folder.path + "/server.log"));
    java_test::SuiteFiles suite = java_test::MakeSuite(folder.path + "/suite", "Loads", kLoads, false, {}, "http_boot");
    ASSERT_FALSE(::testing::Test::HasFailure());
    {
        std::ofstream jad(suite.jad, std::ios::binary | std::ios::app);
        jad << "Base: http://127.0.0.1:" << server.port << "\r\n";
        // A port where nothing listens: the load fails.
        jad << "Refused: http://127.0.0.1:" << ClosedPort() << "\r\n";
    }
    java_test::RemoveMirror(suite.jad);
    const std::int32_t requests = SimCounterGet(SimCounterSet::Java, 0);
    const std::int32_t responses = SimCounterGet(SimCounterSet::Java, 1);

    java_test::JavaPhone::RunPhone(
        [&](java_test::JavaPhone& phone) {
            ASSERT_TRUE(phone.OpenFromPc(suite.jad, false));
            // The run's first connection asks; allowed, the others go out at once.
            ASSERT_TRUE(phone.Until(
                [] {
                    void* q = java_loader_consent_query();
                    return q && java_confquery_state(q) == JQ_STATE_NOT_SCROLLABLE;
                },
                "the consent query"));
            phone.Key(0xE003);
            ASSERT_TRUE(phone.Until([&] { return phone.Printed("done"); }, "the MIDlet's loads", 240));
            EXPECT_EQ(java_loader_consent_query(), nullptr);
            const std::string out = phone.Out();
            EXPECT_EQ(Line(out, "failed"), "") << out;
            // Status, message, a header, type, length, a date and a header
            // that is no date, and the body.
            EXPECT_EQ(Line(out, "get"), "get 200 OK yes text/plain 10 784111777000 -5 [hello body]") << out;
            // The body written goes out with the POST and comes back.
            EXPECT_EQ(Line(out, "post"), "post 200 [echo:ping-pong]") << out;
            // No body: the first read is the end.
            EXPECT_EQ(Line(out, "empty"), "empty 204 -1 -1") << out;
            // A read longer than the rest gives the rest, then the end.
            EXPECT_EQ(Line(out, "rest"), "rest 4 6 -1 [0123456789]") << out;
            // A 60-character property name reaches the loader cut to 39.
            const std::string cut = "X-Longghijklmnopqrstuvwxyzabcdefghijklm";  // its first 39 characters
            EXPECT_EQ(Line(out, "property"), "property 200 [" + cut + ",X-Short]") << out;
            // All eight slots taken: the ninth open fails; closing gives them back.
            EXPECT_EQ(Line(out, "ninth"), "ninth IOException then a slot again") << out;
            // Sixteen dropped without close(), a collection after the eighth:
            // every open finds a slot.
            EXPECT_EQ(Line(out, "dropped"), "dropped opened 16") << out;
            // A URL far longer than a socket name's limit loads whole.
            EXPECT_EQ(Line(out, "long"), "long 200 [150]") << out;
            EXPECT_EQ(Line(out, "missing"), "missing 404 Not Found") << out;
            // Bounds outside the buffer throw; the body is still there to read.
            EXPECT_EQ(Line(out, "bounds"), "bounds IndexOutOfBoundsException then 8 2") << out;
            // Two open at once, the first loaded first: each gets its own body.
            EXPECT_EQ(Line(out, "two"), "two [hello body] [0123456789]") << out;
            // A load that fails: the response query throws.
            EXPECT_EQ(Line(out, "refused"), "refused IOException") << out;
            EXPECT_TRUE(phone.WaitEnded());
            // The loader is closed with the MIDlet's end.
            EXPECT_TRUE(phone.Until([] { return !java_loader_delegate_exists(); }, "the loader closed"));
            // The status items count requests and responses.
            EXPECT_EQ(SimCounterGet(SimCounterSet::Java, 0) - requests, 11);
            EXPECT_EQ(SimCounterGet(SimCounterSet::Java, 1) - responses, 10);
        },
        true);
    // The server saw each request.
    const std::string log = server.Log();
    for (const char* request : {"\"GET /hello HTTP/1.1\" 200", "\"POST /echo HTTP/1.1\" 200",
                                "\"GET /empty HTTP/1.1\" 204", "\"GET /ten HTTP/1.1\" 200",
                                "\"GET /props HTTP/1.1\" 200", "\"GET /missing HTTP/1.1\" 404"})
        EXPECT_NE(log.find(request), std::string::npos) << request << " not in the server's log:\n" << log;
    EXPECT_NE(log.find("\"GET /q?zzz"), std::string::npos) << log;
    // Ten requests reached it (the refused one went nowhere).
    std::size_t requests_seen = 0;
    for (std::size_t at = log.find(" HTTP/1.1\" "); at != std::string::npos; at = log.find(" HTTP/1.1\" ", at + 1))
        ++requests_seen;
    EXPECT_EQ(requests_seen, 10u) << log;

    java_test::RemoveMirror(suite.jad);
}

}  // namespace

}  // namespace java_http_boot_test
