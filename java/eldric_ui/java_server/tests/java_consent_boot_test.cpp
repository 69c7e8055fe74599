// The net access of a MIDlet's HTTP connections on the booted phone with its
// network: suites stored in "applications" with their Java header's net
// access set, each opening two connections before it connects them (so that
// both go through one loader) to a Python server on 127.0.0.1 that the test
// starts and whose log sees every request. "Ask first" shows the consent
// query; the left key lets the load through and the loader asks nothing for
// the next; the right key and End fail the connection with IOException (End
// deciding nothing); a suite after an allowed one is asked again; a suite
// "not allowed" fails every connection and shows the denial note once per
// loader. Every wait is bounded and waits on what the MIDlet prints, the
// query, the note or the loader's end.
#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "fs.h"
#include "golden.h"
#include "jam_jad.h"
#include "java_loader_deleg.h"
#include "java_phone_harness.h"
#include "java_query.h"
#include "java_suite_support.h"
#include "pmm_test_folder.h"
#include "python_server.h"

namespace java_consent_boot_test {

namespace {

const char* const kServer = R"(
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer

class Handler(BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def do_GET(self):
        body = b"ok"
        self.send_response(200)
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)

server = ThreadingHTTPServer(("127.0.0.1", 0), Handler)
print(server.server_address[1], flush=True)
server.serve_forever()
)";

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

// Two connections opened first, then each connected in turn and its
// outcome printed as "<tag> <n> <code or IOException>".
const char* const kTwo = R"(
import java.io.*;
import javax.microedition.io.*;
import javax.microedition.midlet.MIDlet;

public class Two extends MIDlet implements Runnable {
    protected void startApp() { new Thread(this).start(); }
    protected void pauseApp() {}
    protected void destroyApp(boolean unconditional) {}

    static void load(String tag, int n, HttpConnection c) {
        String r;
        try {
            r = "" + c.getResponseCode();
        } catch (IOException e) {
            r = "IOException";
        }
        System.out.println(tag + " " + n + " " + r);
    }

    public void run() {
        String tag = getAppProperty("Tag");
        String base = getAppProperty("Base");
        try {
            HttpConnection first = (HttpConnection) Connector.open(base + "/" + tag + "1");
            HttpConnection second = (HttpConnection) Connector.open(base + "/" + tag + "2");
            load(tag, 1, first);
            load(tag, 2, second);
            first.close();
            second.close();
        } catch (Throwable t) {
            System.out.println("failed " + t);
        }
        System.out.println(tag + " done");
        notifyDestroyed();
    }
}
)";

// The descriptor file of a stored suite.
std::uint32_t DescriptorOf(std::uint32_t folder) {
    const std::uint32_t type = JAM_FILE_JAD;
    const fs_criterion jads = {FS_CRIT_AND, FS_TEST_TYPE, FS_CMP_EQUAL, &type};
    std::uint32_t count = 0;
    fs_id* ids = nullptr;
    std::uint32_t jad = FS_NO_FILE;
    if (fs_folder_list(folder, 0, 1, &jads, FS_SORT_STORED, nullptr, &count, &ids) == FS_OK && ids && count)
        jad = ids[0];
    fs_free(ids);
    return jad;
}

bool QueryShown() {
    void* q = java_loader_consent_query();
    return q && java_confquery_state(q) == JQ_STATE_NOT_SCROLLABLE;
}

std::vector<std::uint16_t> Lcd() { return golden::FromDisplay(gdi_lcd_disp).pixels; }

// Something drawn on the display (the panels paint after they have opened).
bool Drawn() {
    const std::vector<std::uint16_t> p = Lcd();
    for (std::uint16_t v : p)
        if (v != p.front()) return true;
    return false;
}

std::size_t Requests(const std::string& log, const std::string& path) {
    std::size_t n = 0;
    const std::string line = "\"GET " + path + " HTTP/1.1\" 200";
    for (std::size_t at = log.find(line); at != std::string::npos; at = log.find(line, at + 1)) ++n;
    return n;
}

TEST(JavaConsentBoot, NetAccessAsksAllowsDeniesAndShowsTheDenialOncePerLoader) {
    java_test::TempFolder folder("consent_boot");
    ASSERT_FALSE(folder.path.empty());
    PmmTestFolder storage;
    Server server;
    ASSERT_TRUE(server.Start(folder.path + "/server.log"));
    const std::string base = "http://127.0.0.1:" + std::to_string(server.port);
    auto make = [&](const std::string& tag) {
        java_test::SuiteFiles s = java_test::MakeSuite(folder.path + "/" + tag, "Two", kTwo, false, {}, tag);
        std::ofstream jad(s.jad, std::ios::binary | std::ios::app);
        jad << "Tag: " << tag << "\r\nBase: " << base << "\r\n";
        return s;
    };
    const java_test::SuiteFiles a = make("a"), b = make("b"), c = make("c"), d = make("d");
    ASSERT_FALSE(::testing::Test::HasFailure());

    java_test::JavaPhone::RunPhone(
        [&](java_test::JavaPhone& phone) {
            auto install = [&](const java_test::SuiteFiles& files, std::uint8_t access) {
                const std::uint32_t suite = phone.Install(files);
                EXPECT_NE(suite, JAM_NO_SUITE);
                EXPECT_EQ(java_header_set_fields(DescriptorOf(suite), 0, 0, access, 0), JAM_STATUS_OK);
                return suite;
            };
            const std::uint32_t ask_a = install(a, 1), ask_b = install(b, 1), ask_c = install(c, 1),
                                denied = install(d, 3);
            ASSERT_FALSE(::testing::Test::HasFailure());
            auto run = [&](std::uint32_t suite) {
                phone.ClearOut();
                return phone.Open(suite, false);
            };
            auto end = [&](const std::string& tag) {
                EXPECT_TRUE(phone.Until([&] { return phone.Printed(tag + " done"); }, tag + " done"));
                EXPECT_TRUE(phone.WaitEnded());
                EXPECT_TRUE(phone.Until([] { return !java_loader_delegate_exists(); }, "the loader gone"));
                EXPECT_TRUE(phone.Close());
            };

            // "Ask first": the query; allowed, the first load goes out and
            // the second connection of the loader asks nothing.
            ASSERT_TRUE(run(ask_a));
            ASSERT_TRUE(phone.Until([] { return QueryShown() && Drawn(); }, "the consent query"));
            EXPECT_TRUE(golden::MatchesGolden("consent_query", gdi_lcd_disp));
            phone.Key(0xE003);
            ASSERT_TRUE(phone.Until([&] { return phone.Printed("a 2 200"); }, "both loads of a"));
            EXPECT_TRUE(phone.Printed("a 1 200")) << phone.Out();
            end("a");

            // Another suite after the allowed one is asked again, though its
            // second connection's loader was opened after a's decision;
            // denied, both connections fail and no note is shown.
            ASSERT_TRUE(run(ask_b));
            ASSERT_TRUE(phone.Until(QueryShown, "b's consent query"));
            phone.Key(0xE004);
            ASSERT_TRUE(phone.Until([&] { return phone.Printed("b 2 IOException"); }, "both loads of b"));
            EXPECT_TRUE(phone.Printed("b 1 IOException")) << phone.Out();
            EXPECT_EQ(java_loader_consent_query(), nullptr);
            end("b");

            // End fails the waiting connection and decides nothing: the next
            // connection asks again.
            ASSERT_TRUE(run(ask_c));
            ASSERT_TRUE(phone.Until(QueryShown, "c's consent query"));
            phone.Key(0xE002);
            ASSERT_TRUE(phone.Until([&] { return phone.Printed("c 1 IOException"); }, "c's first load"));
            ASSERT_TRUE(phone.Until(QueryShown, "c's second consent query"));
            phone.Key(0xE003);
            ASSERT_TRUE(phone.Until([&] { return phone.Printed("c 2 200"); }, "c's second load"));
            end("c");

            // "Not allowed": both connections fail at once, the denial note
            // is shown for the first only.
            ASSERT_TRUE(run(denied));
            ASSERT_TRUE(phone.Until([&] { return phone.Printed("d done"); }, "d done"));
            EXPECT_TRUE(phone.Printed("d 1 IOException")) << phone.Out();
            EXPECT_TRUE(phone.Printed("d 2 IOException")) << phone.Out();
            EXPECT_EQ(java_loader_consent_query(), nullptr);
            EXPECT_TRUE(phone.WaitEnded());
            // The loader stays until its note has gone.
            EXPECT_TRUE(java_loader_delegate_exists());
            EXPECT_TRUE(phone.Until(Drawn, "the denial note"));
            EXPECT_TRUE(golden::MatchesGolden("consent_denied_note", gdi_lcd_disp));
            const std::vector<std::uint16_t> note = Lcd();
            phone.Key(0xE003);
            EXPECT_TRUE(phone.Until([] { return !java_loader_delegate_exists(); }, "the loader gone after its note"));
            // No second note follows the first.
            EXPECT_TRUE(phone.Until([&] { return Lcd() != note; }, "the note gone"));
            EXPECT_TRUE(phone.Close());
        },
        true);
    const std::string log = server.Log();
    EXPECT_EQ(Requests(log, "/a1"), 1u) << log;
    EXPECT_EQ(Requests(log, "/a2"), 1u) << log;
    EXPECT_EQ(Requests(log, "/c2"), 1u) << log;
    for (const char* refused : {"/b1", "/b2", "/c1", "/d1", "/d2"})
        EXPECT_EQ(log.find(std::string("GET ") + refused), std::string::npos) << refused << " reached the server:\n"
                                                                                << log;
}

}  // namespace

}  // namespace java_consent_boot_test
