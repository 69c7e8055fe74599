// Boots the phone through the Java host in a Java VM of its own, on fresh
// folders and without the window, and opens https pages from TLS servers
// on 127.0.0.1 the way a developer does (browserLoad), the questions
// answered by the phone's keys (deviceSetKeyState). The certificates are
// made in the run by openssl: a test CA, installed as a trusted record in
// the phone's WIM store (on the WIM server's task) before the first load,
// and SHA-1-signed 2048-bit server certificates; the peers are
// `openssl s_server -tls1 -WWW` (TLS 1.0, AES128-SHA), started once each:
//   - the trusted CA's certificate for localhost and 127.0.0.1: the request
//     sent, the response (200, text/html, the body) and the history entry
//     in that order, the GET in the server's output, the page shown;
//   - a certificate of a CA the phone does not know: the certificate
//     question; its options soft key opens the options list, whose accept
//     loads the page; asked again by the page's link (the server keeps no
//     sessions), its reject soft key: the browser's error note, then the
//     page again; asked again by a load of the host's, the error note,
//     then the idle screen (the host's load was the first of the
//     browser's visit);
//   - the trusted CA's certificate for another host only: the HTTP
//     loader's host question before any GET; refused, the load fails
//     without a note: from a page's link that page shows again, opened by
//     the host the idle screen follows;
//   - then the WIM card's side (jvm_tls_card.cpp): the card reader refused
//     the WIM open, so the WIM start ended with no WIM and the WIM
//     server's card requests fail at once.

#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "cm_taskloop.h"
#include "host_probe.h"
#include "jvm_driver.h"
#include "jvm_tls_support.h"
#include "tasks.h"
#include "wim_cert_store.h"
#include "wim_cert_struct.h"
#include "wim_pemba.h"

namespace tls_test {

std::string Env(const char* name) {
    const char* v = std::getenv(name);
    return v ? v : "";
}

std::string g_dir;

namespace {

// ---- Calls on the WIM server's task ----

constexpr std::uint16_t kWimTaskEvent = 0x1E77;

struct TaskCall {
    std::function<void()> call;
    std::atomic<bool> done{false};
};

int TakeCall(CM_SimpleEvent* e) {
    if (CM_SimpleEvent_Id(e) != kWimTaskEvent || CM_SimpleEvent_Count(e) != 1) return 0;
    auto* c = reinterpret_cast<TaskCall*>(e->args[0]);
    c->call();
    c->done.store(true);
    return 0;  // the loop frees the block
}

}  // namespace

bool OnWimTask(std::function<void()> call) {
    tasks::appl_prot_task_events_use(TakeCall);
    auto* c = new TaskCall;
    c->call = std::move(call);
    constexpr std::uint16_t kOneArgument = 1 << 14;
    if (appl_prot_event_post_from_host(kOneArgument | kWimTaskEvent, reinterpret_cast<SimWord>(c), 0, 0) != 0) {
        delete c;
        return false;
    }
    if (!JvmWaitFor([c] { return c->done.load(); }, kWaitMs)) return false;  // c must outlive the call
    delete c;
    return true;
}

bool DisplayShows(std::ostringstream& problems, const char* name) {
    return host_probe::DisplayShows(problems, Env("R740_TLS_GOLDEN_DIR"), name);
}

}  // namespace tls_test

namespace {

using namespace tls_test;
using host_probe::HeardSince;
using host_probe::Mark;
using host_probe::Press;

// The page every server serves: one line, as the host hears the body.
const char kPage[] = "<html><head><title>Secure</title></head><body><p>A page over TLS</p></body></html>";

// A page with one link, to `href`.
std::string LinkedPage(const std::string& href) {
    return "<html><head><title>Secure</title></head><body><p>A page over TLS</p><p><a href=\"" + href +
           "\">Next</a></p></body></html>";
}

bool Run(const std::string& command) { return std::system(command.c_str()) == 0; }

std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// The phone's clock need not agree with the host's: every certificate is
// valid from 2000 to 2049, made with `openssl ca`, whose dates can be set.
bool WriteCaConfig() {
    std::ofstream c(g_dir + "/ca.cnf");
    c << "[ca]\ndefault_ca = run\n[run]\ndir = " << g_dir << "\ndatabase = " << g_dir
      << "/index.txt\nnew_certs_dir = " << g_dir << "\nserial = " << g_dir
      << "/serial\ndefault_md = sha1\npolicy = any\ncopy_extensions = copy\nunique_subject = no\n"
         "[any]\ncommonName = supplied\n[req]\ndistinguished_name = dn\n[dn]\n";
    std::ofstream(g_dir + "/index.txt");
    std::ofstream(g_dir + "/serial") << "1000\n";
    return c.good();
}

const char kDates[] = " -startdate 20000101000000Z -enddate 20490101000000Z -batch -notext";

// A CA (self-signed, SHA-1, 2048 bits) named `name` in the run's folder:
// NAME.pem, NAME.key and NAME.der.
bool MakeCa(const std::string& name, const std::string& cn) {
    const std::string d = g_dir + "/" + name;
    {
        std::ofstream ext(d + ".ext");
        ext << "[v3]\nbasicConstraints = critical,CA:TRUE\nkeyUsage = keyCertSign,cRLSign\n";
    }
    return Run("openssl req -new -newkey rsa:2048 -nodes -config " + g_dir + "/ca.cnf -keyout " + d + ".key -out " +
               d + ".csr -subj '/CN=" + cn + "' > /dev/null 2>&1") &&
           Run("openssl ca -config " + g_dir + "/ca.cnf -selfsign -keyfile " + d + ".key -in " + d + ".csr -out " + d +
               ".pem -extfile " + d + ".ext -extensions v3" + kDates + " > /dev/null 2>&1") &&
           Run("openssl x509 -in " + d + ".pem -outform DER -out " + d + ".der > /dev/null 2>&1");
}

// A server certificate NAME.pem (key NAME.key) with the subject alternative
// names `san`, signed with SHA-1 by the CA `ca`.
bool MakeServerCert(const std::string& name, const std::string& ca, const std::string& cn, const std::string& san) {
    const std::string d = g_dir + "/" + name;
    const std::string c = g_dir + "/" + ca;
    {
        std::ofstream ext(d + ".ext");
        ext << "[v3]\nsubjectAltName = " << san << "\nbasicConstraints = CA:FALSE\n";
    }
    return Run("openssl req -new -newkey rsa:2048 -nodes -config " + g_dir + "/ca.cnf -keyout " + d + ".key -out " +
               d + ".csr -subj '/CN=" + cn + "' > /dev/null 2>&1") &&
           Run("openssl ca -config " + g_dir + "/ca.cnf -cert " + c + ".pem -keyfile " + c + ".key -in " + d +
               ".csr -out " + d + ".pem -extfile " + d + ".ext -extensions v3" + kDates + " > /dev/null 2>&1");
}

// ---- The TLS peers ----

struct Peer {
    pid_t pid = -1;
    int port = 0;
    std::string output;  // the file its output goes to
};

// `openssl s_server` in the run's folder with the certificate `cert`,
// TLS 1.0 and AES128-SHA only, serving the folder's files (-WWW); `extra`
// options. Its port from its "ACCEPT" line; 0 when it did not come.
Peer StartServer(const std::string& cert, const std::string& extra) {
    Peer p;
    p.output = g_dir + "/" + cert + ".out";
    const std::string command = "exec openssl s_server -accept 127.0.0.1:0 -tls1 -cipher 'AES128-SHA:@SECLEVEL=0' -WWW "
                                "-cert " + cert + ".pem -key " + cert + ".key " + extra + " > " + p.output + " 2>&1";
    p.pid = ::fork();
    if (p.pid == 0) {
        // Ends with the test, whatever ends it.
        ::prctl(PR_SET_PDEATHSIG, SIGTERM);
        if (::chdir(g_dir.c_str()) != 0) ::_exit(127);
        ::execl("/bin/sh", "sh", "-c", command.c_str(), static_cast<char*>(nullptr));
        ::_exit(127);
    }
    if (p.pid < 0) return p;
    JvmWaitFor(
        [&p] {
            const std::string out = ReadFile(p.output);
            const std::size_t at = out.find("ACCEPT ");
            const std::size_t end = at == std::string::npos ? at : out.find('\n', at);
            if (end == std::string::npos) return false;
            const std::size_t colon = out.rfind(':', end);
            p.port = std::atoi(out.c_str() + colon + 1);
            return true;
        },
        kWaitMs);
    return p;
}

void StopServer(Peer& p) {
    if (p.pid <= 0) return;
    ::kill(p.pid, SIGTERM);
    ::waitpid(p.pid, nullptr, 0);
    p.pid = -1;
}

// How often the server's output holds `line`.
int Count(const Peer& p, const std::string& line) {
    const std::string out = ReadFile(p.output);
    int n = 0;
    for (std::size_t at = out.find(line); at != std::string::npos; at = out.find(line, at + 1)) ++n;
    return n;
}

// Whether the server's output comes to hold `line` `times` times.
bool ServerSaw(const Peer& p, const std::string& line, int times = 1) {
    return JvmWaitFor([&] { return Count(p, line) >= times; }, kWaitMs);
}

Peer g_trusted, g_unknown, g_otherHost;

std::string Url(const Peer& p, const std::string& file) {
    return "https://localhost:" + std::to_string(p.port) + "/" + file;
}

bool Heard(std::ostringstream& problems, int mark, const std::string& what) {
    return host_probe::Heard(problems, mark, what, kWaitMs);
}

// `whats` were heard after `mark`, in this order.
bool HeardInOrder(std::ostringstream& problems, int mark, const std::vector<std::string>& whats) {
    for (const std::string& w : whats) {
        if (!Heard(problems, mark, w)) {
            problems << "the host did not hear \"" << w << "\" (" << HeardSince(mark) << ")\n";
            return false;
        }
    }
    const std::string heard = " | " + HeardSince(mark) + " | ";
    std::size_t at = 0;
    for (const std::string& w : whats) {
        const std::size_t found = heard.find(" | " + w + " | ", at);
        if (found == std::string::npos) {
            problems << "\"" << w << "\" out of order (" << heard << ")\n";
            return false;
        }
        at = found + 1;
    }
    return true;
}

// ---- The checks ----

// The certificates, the CA in the WIM store, the three peers, the host's
// listeners.
void CheckSetUp(std::ostringstream& problems) {
    g_dir = "/tmp/r740-tls-XXXXXX";
    if (!::mkdtemp(g_dir.data())) {
        problems << "no folder for the certificates\n";
        g_dir.clear();
        return;
    }
    if (!WriteCaConfig() || !MakeCa("ca", "R740 Test CA") || !MakeCa("unknown", "Unknown CA") ||
        !MakeServerCert("server", "ca", "localhost", "DNS:localhost,IP:127.0.0.1") ||
        !MakeServerCert("stranger", "unknown", "localhost", "DNS:localhost,IP:127.0.0.1") ||
        !MakeServerCert("other", "ca", "other.example", "DNS:other.example")) {
        problems << "openssl made no certificates\n";
        return;
    }
    { std::ofstream(g_dir + "/page.html") << kPage; }
    { std::ofstream(g_dir + "/again.html") << kPage; }
    { std::ofstream(g_dir + "/linked.html") << LinkedPage("again.html"); }

    // The test's CA as a trusted record of the phone's store.
    const std::string der = ReadFile(g_dir + "/ca.der");
    auto saved = std::make_shared<std::uint8_t>(0xFF);
    if (!OnWimTask([der, saved] {
            auto* record = static_cast<WimCertSaveRecord*>(wim_pemba_calloc(sizeof(WimCertSaveRecord)));
            auto* data = static_cast<std::uint8_t*>(wim_pemba_malloc(static_cast<std::uint32_t>(der.size())));
            if (!record || !data) return;
            std::memcpy(data, der.data(), der.size());
            record->type = WIM_CERT_TYPE_X509;
            record->length = static_cast<std::uint16_t>(der.size());
            record->data = data;
            *saved = wim_ds_cert_save(record, 0, nullptr);
        }))
        problems << "the WIM server's task did not take the CA\n";
    if (*saved != WIM_STATUS_OK) problems << "the CA was not stored (" << +*saved << ")\n";

    g_trusted = StartServer("server", "");
    // No session cache: every connection asks again.
    g_unknown = StartServer("stranger", "-no_cache");
    g_otherHost = StartServer("other", "");
    for (const Peer* p : {&g_trusted, &g_unknown, &g_otherHost})
        if (p->port == 0) problems << "an s_server did not start (" << ReadFile(p->output) << ")\n";
    // The trusted server's page that leads to the other host.
    { std::ofstream(g_dir + "/tohost.html") << LinkedPage(Url(g_otherHost, "page.html")); }
    host_probe::Listen(problems);
    host_probe::ListenContent(problems);
}

// The trusted CA's server: the page, as the host hears and sees it.
void CheckTrustedPage(std::ostringstream& problems) {
    if (g_trusted.port == 0) return;
    const std::string url = Url(g_trusted, "page.html");
    const int mark = Mark();
    host_probe::Load(problems, url);
    HeardInOrder(problems, mark,
                 {"sent " + url, std::string("received 200 text/html ") + kPage, "pushed " + url});
    if (!ServerSaw(g_trusted, "FILE:page.html")) problems << "the server saw no GET of page.html\n";
    DisplayShows(problems, "tls_page.png");
}

// A CA the phone does not know: the question; options, accept: the page.
// Its link asks again: reject, the error note, then the page again. Opened
// by the host, asked again: reject, the error note, then the idle screen.
void CheckUnknownCa(std::ostringstream& problems) {
    if (g_unknown.port == 0) return;
    const std::string url = Url(g_unknown, "linked.html");
    int mark = Mark();
    host_probe::Load(problems, url);
    DisplayShows(problems, "tls_question.png");
    if (Count(g_unknown, "FILE:") != 0) problems << "a GET before the certificate was accepted\n";
    Press(host_probe::kKeyLeftSoft);  // options
    DisplayShows(problems, "tls_options.png");
    Press(host_probe::kKeyLeftSoft);  // the first item: accept
    if (!HeardInOrder(problems, mark, {"sent " + url, "pushed " + url})) return;
    if (!ServerSaw(g_unknown, "FILE:linked.html")) problems << "the accepted server saw no GET\n";
    if (!DisplayShows(problems, "tls_accepted.png")) return;

    // The page's link, to the same server (which keeps no sessions): asked
    // again; rejected, the load fails while a page is shown: the error
    // note, and once its soft key ends it the page again.
    const std::string again = Url(g_unknown, "again.html");
    mark = Mark();
    Press(host_probe::kKeySend);  // the link
    DisplayShows(problems, "tls_question.png");
    Press(host_probe::kKeyRightSoft);  // reject
    if (DisplayShows(problems, "tls_rejected_note.png")) Press(host_probe::kKeyRightSoft);
    DisplayShows(problems, "tls_accepted.png");
    if (Count(g_unknown, "FILE:again.html") != 0) problems << "the rejected server saw a GET\n";
    if (HeardSince(mark).find("pushed " + again) != std::string::npos) problems << "a rejected page was pushed\n";

    // Opened by the host: a visit of its own (the page before is closed),
    // so once the note's soft key ends it the failed first load has closed
    // the browser.
    mark = Mark();
    host_probe::Load(problems, again);
    DisplayShows(problems, "tls_question.png");
    Press(host_probe::kKeyRightSoft);  // reject
    if (DisplayShows(problems, "tls_rejected_note.png")) Press(host_probe::kKeyRightSoft);
    DisplayShows(problems, "tls_rejected_idle.png");
    if (Count(g_unknown, "FILE:again.html") != 0) problems << "the rejected server saw a GET\n";
    if (HeardSince(mark).find("pushed " + again) != std::string::npos) problems << "a rejected page was pushed\n";
}

// The trusted CA's certificate for another host: the host question before
// any GET; refused, the load fails as the user's own cancel does, without
// an error note. From a page's link the page shows again; opened by the
// host (the browser's first load) the browser closes.
void CheckOtherHost(std::ostringstream& problems) {
    if (g_otherHost.port == 0 || g_trusted.port == 0) return;
    const std::string url = Url(g_otherHost, "page.html");
    int mark = Mark();
    if (host_probe::Open(problems, Url(g_trusted, "tohost.html"), kWaitMs) &&
        DisplayShows(problems, "tls_to_host.png")) {
        mark = Mark();
        Press(host_probe::kKeySend);  // the link
        DisplayShows(problems, "tls_host_question.png");
        if (Count(g_otherHost, "FILE:") != 0) problems << "a GET before the host was confirmed\n";
        Press(host_probe::kKeyRightSoft);  // refuse
        DisplayShows(problems, "tls_to_host.png");
        if (Count(g_otherHost, "FILE:") != 0) problems << "a GET after the host was refused\n";
        if (HeardSince(mark).find("pushed " + url) != std::string::npos) problems << "the refused page was pushed\n";
    }

    mark = Mark();
    host_probe::Load(problems, url);
    DisplayShows(problems, "tls_host_question.png");
    if (Count(g_otherHost, "FILE:") != 0) problems << "a GET before the host was confirmed\n";
    Press(host_probe::kKeyRightSoft);  // refuse
    DisplayShows(problems, "tls_host_refused_idle.png");
    if (Count(g_otherHost, "FILE:") != 0) problems << "a GET after the host was refused\n";
    if (HeardSince(mark).find("pushed " + url) != std::string::npos) problems << "the refused page was pushed\n";
}

// The peers stopped, the folder removed.
void CheckEnd(std::ostringstream&) {
    tasks::appl_prot_task_events_use(nullptr);
    for (Peer* p : {&g_trusted, &g_unknown, &g_otherHost}) StopServer(*p);
    if (!g_dir.empty()) std::filesystem::remove_all(g_dir);
}

}  // namespace

int main(int argc, char** argv) {
    JvmBootTestRun(argc, argv, "r740-tlstest", "",
                   {JvmTold<CheckSetUp>, JvmTold<CheckTrustedPage>, JvmTold<CheckUnknownCa>, JvmTold<CheckOtherHost>,
                    JvmTold<tls_test::CheckWimCardRefused>, JvmTold<CheckEnd>});
}
