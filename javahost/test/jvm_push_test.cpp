// Boots the phone through the Java host in a Java VM of its own, on fresh
// folders and without the window, then pushes content from the host the
// ways a developer does, and follows it through the phone's own road: the
// push application, the OTA push handler, the content dispatcher on the
// core low task and the subscriber of the content's type.
//   - A service indication written as XML and compiled by libwbxml2's
//     xml2wbxml, pushed through the HTTP loader (loaderPushContent): the
//     service inbox stores it, the inbox application announces it (the
//     soft notification service opens its notification, whose panel shows
//     the announcement on the display), and the host's content listener
//     hears it as "Received". A second one, opened as a ".sic" file URL in
//     the browser (browserLoad), is stored too. A third comes from the
//     network as a short message (an SMS test file named on the
//     simulation's port): SMS_TASK, the SMS server and the WDP server take
//     it to the same inbox, and the phone's delivery report accepts it.
//   - An MMS posted with its type text as header reaches the MMS client in
//     the messaging task, which saves it into the message inbox, and not
//     the service inbox (checked last: the MMS application's notification
//     of the new message then takes the idle screen's soft notification
//     from the inbox's); a push with an empty header and one whose header
//     is longer than a push indication carries (65,536 bytes) give the host
//     the warning, and their blocks are freed: the kernel's count of live
//     blocks comes back.
//   - With automatic handling of service loadings switched on (the inbox
//     settings) and the phone idle by the screen context reporter's flags
//     (rip_app_flags_set), a cache service loading is fetched from a site on
//     127.0.0.1 (the site logs the GET) and removed from the inbox, and an
//     execute-high one opens its page, which reaches the display (the
//     browser tests' golden). The idle period and the execute delay are cut
//     short by restarting the running timers with a few ticks.
//   - A provisioning document (type 0x36) with the network PIN's SEC and
//     MAC parameters reaches the browser settings application through the
//     dispatcher and is stored without a dialog.

#include <jni.h>
#include <stdlib.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "confq_deleg.h"
#include "mms_job_engine.h"
#include "RipApp.h"
#include "SimDevice.h"
#include "SimOS.h"
#include "SimPhoneServices.h"
#include "SimUrlLoading.h"
#include "brsett.h"
#include "sim_server.h"
#include "cm_commgr.h"
#include "cm_connlayer.h"
#include "cm_timer.h"
#include "command_output.h"
#include "host_probe.h"
#include "inbox.h"
#include "inbox_lib.h"
#include "soft_notif_appl.h"
#include "inbox_server.h"
#include "jvm_driver.h"
#include "kavo_rpc.h"
#include "os_mem.h"
#include "ota_settings.h"
#include "page_site.h"
#include "prov_browsing_doc.h"
#include "sms_sim.h"
#include "tasks.h"
#include "ui_task_runner.h"
#include "wapsett_store.h"
#include "watched_blocks.h"

namespace {

constexpr int kWaitMs = 60000;
constexpr char kWarning[] = "Invalid Headers or Data";
using Bytes = std::vector<std::uint8_t>;

template <class Pred>
bool WaitFor(Pred done) {
    return JvmWaitFor(done, kWaitMs);
}

std::string Env(const char* name) {
    const char* v = std::getenv(name);
    return v ? v : "";
}

// ---- Documents, compiled at test time ----

std::string g_documents;  // a folder of the scratch folder

Bytes ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The XML text compiled by xml2wbxml into `name` in the documents' folder;
// empty (and a problem) when the tool refuses it.
Bytes Compile(std::ostringstream& problems, const std::string& name, const std::string& xml) {
    if (g_documents.empty()) {
        g_documents = std::filesystem::current_path().string() + "/documents";
        std::filesystem::create_directories(g_documents);
    }
    const std::string in = g_documents + "/" + name + ".xml", out = g_documents + "/" + name;
    std::ofstream(in, std::ios::binary) << xml;
    bool ok = false;
    const std::string log = command_output(std::string(R740_XML2WBXML) + " -o '" + out + "' '" + in + "' 2>&1", &ok);
    const Bytes bytes = ok ? ReadFile(out) : Bytes();
    if (bytes.empty()) problems << "xml2wbxml refused " << name << ":\n" << log << "\n";
    return bytes;
}

std::string Si(const std::string& attributes, const std::string& text) {
    return "<?xml version=\"1.0\"?>\n"
           "<!DOCTYPE si PUBLIC \"-//WAPFORUM//DTD SI 1.0//EN\" \"http://www.wapforum.org/DTD/si.dtd\">\n"
           "<si><indication " +
           attributes + ">" + text + "</indication></si>\n";
}

std::string Sl(const std::string& href, const std::string& action) {
    return "<?xml version=\"1.0\"?>\n"
           "<!DOCTYPE sl PUBLIC \"-//WAPFORUM//DTD SL 1.0//EN\" \"http://www.wapforum.org/DTD/sl.dtd\">\n"
           "<sl href=\"" +
           href + "\" action=\"" + action + "\"/>\n";
}

// HMAC-SHA1 of `data` under `key` as lower-case hex, by Python's hmac.
std::string HmacHex(const Bytes& key, const Bytes& data) {
    const std::string path = g_documents + "/mac.in";
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(data.data()),
                                                static_cast<std::streamsize>(data.size()));
    std::string hexKey;
    for (std::uint8_t b : key) {
        char two[3];
        std::snprintf(two, sizeof two, "%02x", b);
        hexKey += two;
    }
    bool ok = false;
    std::string out = command_output("python3 -c \"import hmac,hashlib,sys; print(hmac.new(bytes.fromhex('" + hexKey +
                              "'), open(sys.argv[1],'rb').read(), hashlib.sha1).hexdigest())\" '" + path + "'",
                          &ok);
    while (!out.empty() && (out.back() == '\n' || out.back() == '\r')) out.pop_back();
    return ok ? out : "";
}

// ---- The site on 127.0.0.1 ----

PageSite g_site;

// Whether the site's log holds `line`, waiting for it.
bool SiteSaw(const std::string& line) {
    return WaitFor([&] {
        std::ifstream in(g_site.log);
        for (std::string l; std::getline(in, l);)
            if (l == line) return true;
        return false;
    });
}

// ---- The host side, through JNI ----

jclass Probe(JNIEnv* env) { return env->FindClass("com/velto/vrx/test/PushProbe"); }

bool Listen(std::ostringstream& problems) {
    JNIEnv* env = JvmCurrentEnv();
    jclass probe = env ? Probe(env) : nullptr;
    if (!probe) {
        problems << "no PushProbe class\n";
        return false;
    }
    env->CallStaticVoidMethod(probe, env->GetStaticMethodID(probe, "listen", "()V"));
    return !JvmCallThrew(env, problems, "PushProbe.listen");
}

void HostPush(std::ostringstream& problems, const char* type, const char* headers, const Bytes& data) {
    JNIEnv* env = JvmCurrentEnv();
    jclass probe = Probe(env);
    jbyteArray bytes = env->NewByteArray(static_cast<jsize>(data.size()));
    env->SetByteArrayRegion(bytes, 0, static_cast<jsize>(data.size()), reinterpret_cast<const jbyte*>(data.data()));
    jstring t = env->NewStringUTF(type);
    jstring h = env->NewStringUTF(headers);
    env->CallStaticVoidMethod(probe, env->GetStaticMethodID(probe, "push", "(Ljava/lang/String;Ljava/lang/String;[B)V"),
                              t, h, bytes);
    JvmCallThrew(env, problems, "PushProbe.push");
    env->DeleteLocalRef(t);
    env->DeleteLocalRef(h);
    env->DeleteLocalRef(bytes);
}

// Opens `url` in the browser from the host (browserLoad).
void HostLoad(std::ostringstream& problems, const std::string& url) {
    JNIEnv* env = JvmCurrentEnv();
    jclass probe = Probe(env);
    jstring u = env->NewStringUTF(url.c_str());
    env->CallStaticVoidMethod(probe, env->GetStaticMethodID(probe, "load", "(Ljava/lang/String;)V"), u);
    JvmCallThrew(env, problems, "PushProbe.load");
    env->DeleteLocalRef(u);
}

// Whether the display comes to show the golden picture at `path` (the
// driver's display listener; a mismatch writes the last frame beside it).
bool DisplayShows(std::ostringstream& problems, const std::string& path) {
    JNIEnv* env = JvmCurrentEnv();
    jclass probe = Probe(env);
    jstring p = env->NewStringUTF(path.c_str());
    const jboolean same =
        env->CallStaticBooleanMethod(probe, env->GetStaticMethodID(probe, "expectDisplay", "(Ljava/lang/String;)Z"), p);
    env->DeleteLocalRef(p);
    if (JvmCallThrew(env, problems, "PushProbe.expectDisplay")) return false;
    if (!same) problems << "the display never showed " << path << "\n";
    return same;
}

// What the content listener heard as its `count`th push, "" when nothing.
std::string Received(std::ostringstream& problems, int count) {
    JNIEnv* env = JvmCurrentEnv();
    jclass probe = Probe(env);
    auto text = static_cast<jstring>(env->CallStaticObjectMethod(
        probe, env->GetStaticMethodID(probe, "waitReceived", "(II)Ljava/lang/String;"), count, kWaitMs));
    if (JvmCallThrew(env, problems, "PushProbe.waitReceived") || !text) return "";
    const char* chars = env->GetStringUTFChars(text, nullptr);
    std::string out = chars ? chars : "";
    if (chars) env->ReleaseStringUTFChars(text, chars);
    env->DeleteLocalRef(text);
    return out;
}

// The warnings the log listener heard, once `count` came or the wait ended.
int Warnings(std::ostringstream& problems, int count) {
    JNIEnv* env = JvmCurrentEnv();
    jclass probe = Probe(env);
    jstring text = env->NewStringUTF(kWarning);
    const jint n = env->CallStaticIntMethod(
        probe, env->GetStaticMethodID(probe, "waitWarnings", "(Ljava/lang/String;II)I"), text, count, kWaitMs);
    env->DeleteLocalRef(text);
    return JvmCallThrew(env, problems, "PushProbe.waitWarnings") ? -1 : n;
}

// ---- Calls on the UI task ----

// The UI task's start table with the runner of the test's calls.
void UiStartUse() { jvm_ui_runner::Use("PushTestRunner", 0x1E75); }

// Runs `call` on the UI task; false when it did not run within the wait
// (the call is then left to run whenever it comes: what it writes must
// outlive the caller).
bool OnUiTask(std::function<void()> call) { return jvm_ui_runner::OnUiTask(std::move(call), kWaitMs); }

// Restarts the framework timer `handle()` gives with a few ticks once it
// runs (asked on the UI task); false when it never ran within the wait.
bool CutShort(std::uint32_t (*handle)()) {
    return WaitFor([handle] {
        auto cut = std::make_shared<bool>(false);
        OnUiTask([cut, handle] {
            const std::uint32_t h = handle();
            if (h && CM_Timer_Remaining(h) > 0) {
                CM_Timer_Start(h, 4);
                *cut = true;
            }
        });
        return *cut;
    });
}

// ---- The phone side ----

unsigned LiveBlocks() {
    unsigned n = 0;
    for (int s = 0; s < OS_BLOCK_SET_COUNT; ++s) n += os_block_set_stats_get(s).allocated;
    return n + os_heap_statistics_get().allocations;
}

// The count once it has held still for a second (the phone settles after
// its start and after each push); the last count read after a minute.
unsigned SettledLiveBlocks() {
    unsigned last = LiveBlocks();
    auto still = std::chrono::steady_clock::now();
    const auto end = still + std::chrono::milliseconds(kWaitMs);
    while (std::chrono::steady_clock::now() < end) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        const unsigned now = LiveBlocks();
        if (now != last) {
            last = now;
            still = std::chrono::steady_clock::now();
        } else if (std::chrono::steady_clock::now() - still >= std::chrono::seconds(1)) {
            break;
        }
    }
    return last;
}

// The service indications and loadings the inbox holds, counted on the UI
// task (0xFFFF when the call did not run).
unsigned Sis() {
    auto n = std::make_shared<unsigned>(0xFFFF);
    OnUiTask([n] { *n = InboxSi_Count(); });
    return *n;
}
unsigned Sls() {
    auto n = std::make_shared<unsigned>(0xFFFF);
    OnUiTask([n] { *n = InboxSl_Count(); });
    return *n;
}

// What the MMS engine's saver of received messages has ended since the
// process began: stored in the inbox, and failed.
struct SaverEnds {
    std::uint32_t stored = 0;
    std::uint32_t failed = 0;
    bool operator==(const SaverEnds&) const = default;
};
SaverEnds Saved() {
    const MmsReceivedSaves saves = mms_received_saves();
    return SaverEnds{saves.stored, saves.failed};
}

int g_received = 0;  // pushes the content listener heard so far
int g_warned = 0;

// The notifications the soft notification service has opened so far.
std::size_t Opened() {
    std::size_t n = 0;
    for (const std::string& line : SoftNotifAppl_log()) n += line.rfind("opened ", 0) == 0;
    return n;
}

std::string Golden(const char* dir, const char* name) { return Env(dir) + "/" + name; }

// A service indication from the host: stored by the inbox, announced on the
// display, and heard back as received.
void CheckServiceIndication(std::ostringstream& problems) {
    if (!Listen(problems)) return;
    const Bytes si = Compile(problems, "offer.sic",
                             Si("href=\"http://127.0.0.1/offer.html\" si-id=\"offer-1\" action=\"signal-medium\" "
                                "created=\"2003-12-25T00:00:00Z\"",
                                "Winter offer"));
    if (si.empty()) return;
    const unsigned before = Sis();
    const std::size_t opened = Opened();
    HostPush(problems, "application/vnd.wap.sic", "Content-Type: application/vnd.wap.sic\n", si);
    if (!WaitFor([&] { return Sis() == before + 1; }))
        problems << "the service indication was not stored: " << Sis() << " stored, "
                 << before << " before\n";
    const std::string heard = Received(problems, ++g_received);
    if (heard != "Received|application/vnd.wap.sic|" + std::to_string(si.size()))
        problems << "the host's push listener heard \"" << heard << "\"\n";
    // The inbox application announces it: the soft notification service
    // opens its notification.
    if (!WaitFor([&] { return Opened() > opened; }))
        problems << "the soft notifications opened no announcement\n";
    auto announced = std::make_shared<bool>(false);
    OnUiTask([announced] {
        const InboxUI* a = InboxUI_Instance();
        *announced = a && a->state == INBOX_UI_ANNOUNCE && a->newCount == 1 && a->notifShown == 1;
    });
    if (!*announced) problems << "the inbox application does not announce one new message\n";
    // The notification's panel shows the announcement's text.
    DisplayShows(problems, Golden("R740_PUSH_GOLDEN_DIR", "inbox_announcement.png"));
}

// The same service indication road from the network, after the other
// steps: an SMS test file holding a WSP push of a service indication in
// one short message (8-bit data, WDP ports 2948 from 9200 in its user data
// header), named on the simulation's short-message port. SMS_TASK hands
// the TPDU to CS_MAIN_TASK's SMS server, which routes it by its port to the
// WDP server; the push reaches the inbox through the WSP server, the push
// handler and the content dispatcher, and the phone's delivery report to
// the network accepts the message (cause 0). The service loading's page is
// in front: back on the idle screen the inbox's announcement of the two
// earlier indications comes up again, and the new one makes it three.
void CheckServiceIndicationBySms(std::ostringstream& problems) {
    const Bytes si = Compile(problems, "sms.sic",
                             Si("href=\"http://127.0.0.1/sms.html\" si-id=\"sms-1\" action=\"signal-medium\" "
                                "created=\"2004-02-01T08:00:00Z\"",
                                "By SMS"));
    if (si.empty()) return;
    // The WDP user data header, then the connectionless push: transaction
    // id, PDU type 0x06, one header byte, application/vnd.wap.sic (0x2E).
    Bytes ud = {0x06, 0x05, 0x04, 0x0B, 0x84, 0x23, 0xF0, 0x01, 0x06, 0x01, 0xAE};
    ud.insert(ud.end(), si.begin(), si.end());
    if (ud.size() > 140) {
        problems << "the push does not fit one short message: " << ud.size() << " octets\n";
        return;
    }
    // SMS-DELIVER with TP-UDHI and TP-MMS, from +447700900456, 8-bit data.
    Bytes tpdu = {0x44, 0x0C, 0x91, 0x44, 0x77, 0x00, 0x09, 0x40, 0x65, 0x00, 0x04,
                  0x40, 0x20, 0x10, 0x80, 0x00, 0x00, 0x00, static_cast<std::uint8_t>(ud.size())};
    tpdu.insert(tpdu.end(), ud.begin(), ud.end());
    const std::string path = g_documents + "/si_push.raw";
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(tpdu.data()), static_cast<std::streamsize>(tpdu.size()));

    // Back to the idle screen, which takes notifications again.
    const std::size_t opened = Opened();
    host_probe::Press(host_probe::kKeyEnd);
    rip_app_flags_set({19, 20, 24, 27});
    if (!WaitFor([&] { return Opened() > opened; }))
        problems << "back on the idle screen, the soft notifications opened no announcement\n";

    const unsigned before = Sis();
    const std::size_t reported = sms_sim_report_causes().size();
    const SimHandle port = HWFind(SMS_SIM_PP_PORT_NAME);
    if (!port || HWOutput(port, static_cast<std::uint32_t>(path.size()), path.data()) != SIM_OK) {
        problems << "the short-message test port took no file name\n";
        return;
    }
    if (!WaitFor([&] { return Sis() == before + 1; }))
        problems << "the service indication by SMS was not stored: " << Sis() << " stored, " << before
                 << " before\n";
    auto announced = std::make_shared<bool>(false);
    if (!WaitFor([announced] {
            OnUiTask([announced] {
                const InboxUI* a = InboxUI_Instance();
                *announced = a && a->state == INBOX_UI_ANNOUNCE && a->newCount == 3 && a->notifShown == 1;
            });
            return *announced;
        }))
        problems << "the inbox application does not announce three new messages\n";
    // The announcement's text counts the new one.
    DisplayShows(problems, Golden("R740_PUSH_GOLDEN_DIR", "inbox_announcement_three.png"));
    if (!WaitFor([&] { return sms_sim_report_causes().size() > reported; })) {
        problems << "the network got no delivery report on the push by SMS\n";
    } else if (const std::uint8_t cause = sms_sim_report_causes()[reported]; cause != 0) {
        problems << "the delivery report on the push by SMS has cause " << int(cause) << "\n";
    }
}

// The same road from a ".sic" file opened in the browser.
void CheckServiceIndicationFile(std::ostringstream& problems) {
    const Bytes si = Compile(problems, "news.sic",
                             Si("href=\"http://127.0.0.1/news.html\" si-id=\"news-1\" action=\"signal-high\" "
                                "created=\"2004-01-02T10:00:00Z\"",
                                "Today's news"));
    if (si.empty()) return;
    const unsigned before = Sis();
    HostLoad(problems, "file://" + g_documents + "/news.sic");
    if (!WaitFor([&] { return Sis() == before + 1; }))
        problems << "the .sic file's service indication was not stored: " << Sis()
                 << " stored, " << before << " before\n";
    const std::string heard = Received(problems, ++g_received);
    if (heard.rfind("Received|application/vnd.wap.sic|", 0) != 0)
        problems << "the .sic file: the host's push listener heard \"" << heard << "\"\n";
}

void CheckMms(std::ostringstream& problems) {
    const char type[] = "application/vnd.wap.mms-message";  // its terminator counts
    // An m-send-req: the host hands it on as a retrieved message (0x84),
    // which the MMS client, in MESSAGING_TASK, gives to the saver.
    const std::uint8_t pdu[] = {0x8C, 0x80, 0x98, 'T', '1', 0x00, 0x8D, 0x90};
    const unsigned sis = Sis(), sls = Sls();
    const SaverEnds before = Saved();
    if (SimPushContentPost(reinterpret_cast<const std::uint8_t*>(type), sizeof type, pdu, sizeof pdu) != 0) {
        problems << "the MMS push was refused\n";
        return;
    }
    const std::uint32_t stored = before.stored;
    const std::uint32_t failed = before.failed;
    if (!WaitFor([&] { return Saved() == SaverEnds{stored + 1, failed}; })) {
        const SaverEnds now = Saved();
        problems << "the MMS was not saved into the inbox: " << now.stored << " stored, " << now.failed
                 << " failed, before " << before.stored << " and " << before.failed << "\n";
        return;
    }
    const std::string heard = Received(problems, ++g_received);
    if (heard.rfind("Received|", 0) != 0) problems << "the MMS push: the listener heard \"" << heard << "\"\n";
    if (Sis() != sis || Sls() != sls) problems << "the MMS reached the inbox\n";
}

void CheckWarned(std::ostringstream& problems) {
    watched_blocks::Start();
    const std::vector<std::uint8_t> tooLong(65536, 0xAE);
    const std::vector<std::uint8_t> body(2000, 0x5A);
    const struct {
        const char* what;
        const std::vector<std::uint8_t>* header;
    } cases[] = {{"an empty header", nullptr}, {"a header of 65,536 bytes", &tooLong}};
    for (const auto& c : cases) {
        const unsigned sis = Sis();
        const unsigned live = SettledLiveBlocks();
        watched_blocks::Take();
        const std::uint8_t none = 0;
        if (SimPushContentPost(c.header ? c.header->data() : &none, c.header ? c.header->size() : 0, body.data(),
                               body.size()) != 0) {
            problems << c.what << ": refused by the runtime\n";
            continue;
        }
        const int warned = Warnings(problems, ++g_warned);
        if (warned != g_warned) problems << c.what << ": the host heard the warning " << warned << " times in all\n";
        const std::vector<void*> blocks = watched_blocks::Take();
        if (blocks.size() < 2) problems << c.what << ": " << blocks.size() << " blocks made\n";
        if (!WaitFor([&] { return watched_blocks::AllFreed(blocks); }))
            problems << c.what << ": a block of the post is still in use\n";
        // The phone's other tasks (the card's presence poll among them) make
        // and free blocks of their own meanwhile: a block the post left
        // behind keeps the count above the one before for good.
        if (!WaitFor([&] { return LiveBlocks() <= live; }))
            problems << c.what << ": " << LiveBlocks() << " live blocks, " << live << " before\n";
        if (Sis() != sis) problems << c.what << ": it reached the inbox\n";
    }
    watched_blocks::Stop();
}

// Automatic handling on, the phone idle: a cache loading is fetched and
// removed, an execute-high loading opens its page.
void CheckServiceLoadings(std::ostringstream& problems) {
    if (g_site.base.empty()) {
        problems << "the site on 127.0.0.1 did not start\n";
        return;
    }
    auto written = std::make_shared<std::uint8_t>(0xFF);
    if (!OnUiTask([written] { *written = InboxSett_Write(0x0101); }) || *written != 0)
        problems << "automatic handling of service loadings could not be switched on\n";
    // The phone's idle period: the screen context reporter has said idle
    // since the start; its timer is cut short when it still runs.
    OnUiTask([] {
        const std::uint32_t h = INBOXServer_IdleTimer();
        if (h && CM_Timer_Remaining(h) > 4) CM_Timer_Start(h, 4);
    });

    const unsigned sls = Sls();
    const Bytes cache = Compile(problems, "cache.slc", Sl(g_site.base + "n1.html", "cache"));
    if (cache.empty()) return;
    HostPush(problems, "application/vnd.wap.slc", "Content-Type: application/vnd.wap.slc\n", cache);
    const std::string heard = Received(problems, ++g_received);
    if (heard.rfind("Received|application/vnd.wap.slc|", 0) != 0)
        problems << "the cache loading: the host's push listener heard \"" << heard << "\"\n";
    if (!SiteSaw("GET /n1.html")) problems << "the cache loading was not fetched: the site saw no GET /n1.html\n";
    if (!WaitFor([&] { return Sls() == sls; }))
        problems << "the fetched cache loading stayed: " << Sls() << " stored, " << sls
                 << " before\n";

    const Bytes execute = Compile(problems, "page.slc", Sl(g_site.base + "page.html", "execute-high"));
    if (execute.empty()) return;
    HostPush(problems, "application/vnd.wap.slc", "Content-Type: application/vnd.wap.slc\n", execute);
    const std::string heard2 = Received(problems, ++g_received);
    if (heard2.rfind("Received|application/vnd.wap.slc|", 0) != 0)
        problems << "the execute-high loading: the host's push listener heard \"" << heard2 << "\"\n";
    // The page's screens say what they are from here on (the idle screen's
    // flags would let its lines draw over the page); then the delay is cut
    // short.
    auto delayed = std::make_shared<bool>(false);
    if (!WaitFor([delayed] {
            OnUiTask([delayed] { *delayed = CM_Timer_Remaining(INBOXServer_ExecuteTimer()) > 0; });
            return *delayed;
        }))
        problems << "the execute-high loading's delay never started\n";
    rip_app_reset();
    if (*delayed && !CutShort(INBOXServer_ExecuteTimer))
        problems << "the execute-high loading's delay was not cut short\n";
    if (!SiteSaw("GET /page.html")) problems << "the execute-high loading's page was not asked for\n";
    DisplayShows(problems, Golden("R740_BROWSER_GOLDEN_DIR", "page.png"));
    if (!WaitFor([&] { return Sls() == sls; }))
        problems << "the opened execute-high loading stayed: " << Sls() << " stored, "
                 << sls << " before\n";
}

// ---- Provisioning ----

// A browsing entry "Operator" through a proxy on 127.0.0.1:8080 over GPRS.
using prov_docs::kBrowsingDoc;

// Set 0 of the browsing sets as "flags, address:port" (on KAVORPC_TASK).
std::string g_set;
std::uint16_t ReadFirstSet(KavoNOS_RPCMsg*) {
    g_set = "unreadable";
    WapSettingSet* set = nullptr;
    if (WapSett_ReadSet(WAPSETT_TYPE_BROWSER, 0, &set) != 0 || !set) return 0;
    char* address = nullptr;
    const std::uint8_t status = WapSett_ReadString(set->proxies[0].address, &address);
    g_set = std::to_string(set->flags & 0x0B) + ", " + (status == 0 && address ? address : "") + ":" +
            std::to_string(set->proxies[0].port);
    WapSett_Free(address);
    WapSett_Free(set);
    return 1;
}

void CheckProvisioning(std::ostringstream& problems) {
    const Bytes doc = Compile(problems, "settings.prov", kBrowsingDoc);
    if (doc.empty()) return;
    // The network PIN: the key made of the subscriber identity the SIM
    // server gives, as the browser settings make it: EF IMSI after its
    // length byte, of the emulator's test card (IMSI 001010123456789), once
    // the SIM server is ready.
    const std::uint8_t identity[] = {0x09, 0x10, 0x10, 0x10, 0x32, 0x54, 0x76, 0x98};
    std::uint8_t key[32];
    const unsigned keyLength = BrowserSett_NetworkPinKey(identity, sizeof identity, 0, key, sizeof key);
    if (!WaitFor([] { return sim_srv_status_byte_get() == SIM_SRV_STATE_READY; })) {
        problems << "the SIM server is not ready: state " << int(sim_srv_status_byte_get()) << "\n";
        return;
    }
    const std::string mac = HmacHex(Bytes(key, key + keyLength), doc);
    if (keyLength == 0 || mac.size() != 40) {
        problems << "no MAC for the document\n";
        return;
    }
    // Content-Type: application/vnd.wap.connectivity-wbxml; SEC=NETWPIN;
    // MAC=..., in the general form: its length (quoted: more than 30
    // bytes), 0xB6, SEC 0x91 0x80, MAC 0x92 and the terminated text.
    Bytes headers = {0x1F, 0, 0xB6, 0x91, 0x80, 0x92};
    headers.insert(headers.end(), mac.begin(), mac.end());
    headers.push_back(0);
    headers[1] = static_cast<std::uint8_t>(headers.size() - 2);
    const unsigned questions = confq_deleg_starts();
    if (SimPushContentPost(headers.data(), headers.size(), doc.data(), doc.size()) != 0) {
        problems << "the provisioning push was refused\n";
        return;
    }
    const std::string wanted = "11, 127.0.0.1:8080";
    if (!WaitFor([&] { return KavoNOS_RPC(ReadFirstSet, 0, 0, 0) == 1 && g_set == wanted; }))
        problems << "the provisioned set was not stored: set 0 is \"" << g_set << "\", not \"" << wanted << "\"\n";
    auto panel = std::make_shared<bool>(true);
    WaitFor([panel] {
        OnUiTask([panel] { *panel = BrowserSett_OTA_Instance() != nullptr || BrowserSett_Get()->pending != nullptr; });
        return !*panel;
    });
    if (*panel) problems << "the settings panel still holds the document\n";
    if (confq_deleg_starts() != questions) problems << "the document was stored after a question\n";
}

}  // namespace

int main(int argc, char** argv) {
    // The site's pages for the service loadings (and the browser tests'
    // golden of its first page).
    const std::string script = Env("R740_PAGE_SERVER"), pbmtowbmp = Env("R740_PBMTOWBMP");
    if (!script.empty() && !pbmtowbmp.empty()) g_site = PageSiteStart(script.c_str(), pbmtowbmp.c_str());
    // The screen context reporter says from the start that the idle screen
    // is up and takes notifications (byte 27): the inbox counts the phone as
    // idle, and the soft notifications show.
    rip_app_flags_set({19, 20, 24, 27});
    UiStartUse();
    JvmBootTestRun(argc, argv, "r740-pushtest", "",
                   {CheckServiceIndication, CheckServiceIndicationFile, CheckWarned, CheckServiceLoadings,
                    CheckProvisioning, CheckServiceIndicationBySms, CheckMms});
}
