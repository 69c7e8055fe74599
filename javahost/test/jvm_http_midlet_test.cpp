// HTTP from a MIDlet as a developer meets it: the phone booted through the
// Java host in a Java VM of its own, on fresh folders and without the
// window; a MIDlet compiled by the JDK at test time and opened from the host
// as a .jad file (HttpMidletTest.java) loads from a Python http.server on
// 127.0.0.1 that this program starts, through the phone's own HTTP stack
// (the Java content loader, the HTTP loader, the HTTP and socket servers);
// the run's first connection asks for net access and is allowed.
// The MIDlet prints what it got and draws it on its canvas; the server logs
// every request line, every "X-" header it was sent and every POST body.
//
// The server's paths:
//   /hello   200 "Fine Here", "X-Greeting: hello phone", text/plain
//            "Hello, MIDlet!"
//   /echo    POST: 200 "OK", the request's body back as text/plain
//   /empty   204 "No Content", no body
//   /ten     200 "OK", "0123456789"
//   (others) 404 "Not Found", "no such page"
//
// The natives of HttpMidletTest: the MIDlet road's (launched, closed, the
// Java zone), the MIDlet's printed lines, the server's log, the Java HTTP
// counters and the MIDP status items 15 and 16 they show (kept by a
// stand-in for the window's view), whether the consent query is shown and
// whether a Java content loader is left.

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "SimStatusCounters.h"
#include "UIApp.h"
#include "host/leak_check.h"
#include "jvm_driver.h"
#include "java_loader_deleg.h"
#include "java_query.h"
#include "jvm_midlet_road.h"
#include "kavo_rpc.h"
#include "kvm_port.h"
#include "page_site.h"

namespace {

constexpr char kServer[] = R"PY(
import http.server
import sys
import threading

log_path = sys.argv[1]
log_lock = threading.Lock()


class Handler(http.server.BaseHTTPRequestHandler):
    def log_message(self, fmt, *args):
        pass

    def log_line(self, line):
        with log_lock, open(log_path, "a", encoding="utf-8") as log:
            log.write(line + "\n")

    def log_request_lines(self):
        self.log_line(f"{self.command} {self.path}")
        for name, value in self.headers.items():
            if name.lower().startswith("x-"):
                self.log_line(f"HEADER {name}: {value}")

    def answer(self, code, message, body, headers=()):
        self.send_response(code, message)
        for name, value in headers:
            self.send_header(name, value)
        if code != 204:
            self.send_header("Content-Type", "text/plain")
            self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        if body:
            self.wfile.write(body)

    def do_GET(self):
        self.log_request_lines()
        if self.path == "/hello":
            self.answer(200, "Fine Here", b"Hello, MIDlet!", [("X-Greeting", "hello phone")])
        elif self.path == "/empty":
            self.answer(204, "No Content", b"")
        elif self.path == "/ten":
            self.answer(200, "OK", b"0123456789")
        else:
            self.answer(404, "Not Found", b"no such page")

    def do_POST(self):
        self.log_request_lines()
        length = int(self.headers.get("Content-Length") or 0)
        body = self.rfile.read(length) if length > 0 else b""
        self.log_line("BODY " + body.decode("latin-1"))
        if self.path == "/echo":
            self.answer(200, "OK", body)
        else:
            self.answer(404, "Not Found", b"no such page")


server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
server.daemon_threads = True
print(server.server_address[1], flush=True)
server.serve_forever()
)PY";

struct Site {
    std::string folder;
    std::string log;
    std::string base;  // "http://127.0.0.1:PORT/"; empty when the server did not start
    pid_t pid = -1;
};
Site g_site;

// Starts the server in a folder of its own; it ends with this process.
Site SiteStart() {
    Site site;
    std::string folder = "/tmp/r740-httpsite-XXXXXX";
    if (!::mkdtemp(folder.data())) return site;
    site.folder = folder;
    site.log = folder + "/requests.log";
    const std::string script = folder + "/server.py";
    std::ofstream(script) << kServer;
    std::ofstream(site.log).flush();
    const std::string port = PythonServerStart({script, site.log}, &site.pid);
    if (!port.empty()) site.base = "http://127.0.0.1:" + port + "/";
    return site;
}

void SiteEnd(const Site& site) {
    if (site.pid > 0) {
        ::kill(site.pid, SIGTERM);
        ::waitpid(site.pid, nullptr, 0);
    }
    std::error_code ec;
    if (!site.folder.empty()) std::filesystem::remove_all(site.folder, ec);
}

std::vector<std::string> SiteLog() {
    std::vector<std::string> lines;
    std::ifstream in(g_site.log);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// Whether the server's log holds the line within `ms`.
jboolean JNICALL SiteSaw(JNIEnv* env, jclass, jstring line, jint ms) {
    const std::string wanted = JvmString(env, line);
    return JvmWaitFor(
               [&] {
                   for (const std::string& l : SiteLog())
                       if (l == wanted) return true;
                   return false;
               },
               ms)
               ? JNI_TRUE
               : JNI_FALSE;
}

// The server's log so far, one request line or header a line.
jstring JNICALL SiteLogText(JNIEnv* env, jclass) {
    std::string text;
    for (const std::string& l : SiteLog()) text += l + "\n";
    return env->NewStringUTF(text.c_str());
}

std::mutex g_console_lock;
std::string g_console = "\n";

// The first whole line the MIDlet printed that begins with `prefix`, within
// `ms`; null when none came.
jstring JNICALL MidletLine(JNIEnv* env, jclass, jstring prefix, jint ms) {
    const std::string wanted = "\n" + JvmString(env, prefix);
    std::string found;
    const bool ok = JvmWaitFor(
        [&] {
            std::lock_guard<std::mutex> lock(g_console_lock);
            g_console += kvm_port_console_take();
            const std::size_t at = g_console.find(wanted);
            if (at == std::string::npos) return false;
            const std::size_t end = g_console.find('\n', at + 1);
            if (end == std::string::npos) return false;
            found = g_console.substr(at + 1, end - at - 1);
            if (!found.empty() && found.back() == '\r') found.pop_back();
            return true;
        },
        ms);
    return ok ? env->NewStringUTF(found.c_str()) : nullptr;
}

// The window's part of the window services, without a window: it keeps the
// status items the MIDP status window would show and does nothing else.
class StatusItems : public UIView {
public:
    void VibrationSet(int) override {}
    void StatusNumberSet(int, int) override {}
    void StatusItemUpdate(int item, int value) override {
        std::lock_guard<std::mutex> lock(lock_);
        items_[item] = value;
    }
    void DisplayInit(int, int) override {}
    void DisplayFrame(const void*, float) override {}
    int ShowSettings() override { return 0; }
    void SettingsPagesRefresh() override {}
    void DiagnosticsMenuCheck(bool) override {}
    int InstanceIdSet(std::int64_t) override { return 0; }
    // The item's last value; -1 when it was never shown.
    int Item(int item) {
        std::lock_guard<std::mutex> lock(lock_);
        const auto it = items_.find(item);
        return it == items_.end() ? -1 : it->second;
    }

private:
    std::mutex lock_;
    std::map<int, int> items_;
};
StatusItems g_items;

// {status item 15, status item 16, Java HTTP requests, Java HTTP responses}:
// what the MIDP status window shows and the counters behind it.
jintArray JNICALL JavaHttpCounts(JNIEnv* env, jclass) {
    const jint counts[4] = {g_items.Item(SIM_ITEM_JAVA_HTTP_REQUESTS), g_items.Item(SIM_ITEM_JAVA_HTTP_RESPONSES),
                            SimCounterGet(SimCounterSet::Java, 0), SimCounterGet(SimCounterSet::Java, 1)};
    jintArray out = env->NewIntArray(4);
    if (out) env->SetIntArrayRegion(out, 0, 4, counts);
    return out;
}

std::uint16_t LoaderDelegates(KavoNOS_RPCMsg*) { return java_loader_delegate_exists() ? 1 : 0; }

// Whether no Java content loader is left within `ms` (asked on the phone).
jboolean JNICALL LoadersGone(JNIEnv*, jclass, jint ms) {
    return JvmWaitFor([] { return KavoNOS_RPC(LoaderDelegates, 0, 0, 0) == 0; }, ms) ? JNI_TRUE : JNI_FALSE;
}

std::uint16_t ConsentOpen(KavoNOS_RPCMsg*) {
    void* q = java_loader_consent_query();
    return q && java_confquery_state(q) == JQ_STATE_NOT_SCROLLABLE ? 1 : 0;
}

// Whether the loader's consent query is shown within `ms` (asked on the phone).
jboolean JNICALL ConsentShown(JNIEnv*, jclass, jint ms) {
    return JvmWaitFor([] { return KavoNOS_RPC(ConsentOpen, 0, 0, 0) == 1; }, ms) ? JNI_TRUE : JNI_FALSE;
}

}  // namespace

int main(int argc, char** argv) {
    CUIApp_SetView(&g_items);
    g_site = SiteStart();
    ::setenv("R740_HTTP_BASE", g_site.base.c_str(), 1);
    const std::string scratch = JvmTestScratch("r740-httpmidlet", "");
    if (scratch.empty()) {
        SiteEnd(g_site);
        std::_Exit(2);
    }
    const JNINativeMethod natives[] = {
        R740_MIDLET_ROAD_NATIVES,
        {const_cast<char*>("midletLine"), const_cast<char*>("(Ljava/lang/String;I)Ljava/lang/String;"),
         reinterpret_cast<void*>(MidletLine)},
        {const_cast<char*>("siteSaw"), const_cast<char*>("(Ljava/lang/String;I)Z"), reinterpret_cast<void*>(SiteSaw)},
        {const_cast<char*>("siteLog"), const_cast<char*>("()Ljava/lang/String;"), reinterpret_cast<void*>(SiteLogText)},
        {const_cast<char*>("javaHttpCounts"), const_cast<char*>("()[I"), reinterpret_cast<void*>(JavaHttpCounts)},
        {const_cast<char*>("loadersGone"), const_cast<char*>("(I)Z"), reinterpret_cast<void*>(LoadersGone)},
        {const_cast<char*>("consentShown"), const_cast<char*>("(I)Z"), reinterpret_cast<void*>(ConsentShown)},
    };
    const JvmDriverRun run = JvmRunDriver(argc, argv, "com/velto/vrx/test/HttpMidletTest", natives,
                                          static_cast<int>(std::size(natives)), "com/velto/vrx/test/HttpMidletTest");
    std::error_code ec;
    std::filesystem::remove_all(scratch, ec);
    SiteEnd(g_site);
    CUIApp_SetView(nullptr);
    std::fflush(stdout);
    host::leak_check();
    std::_Exit(!run.jvm ? 2 : run.failures == 0 ? 0 : 1);
}
