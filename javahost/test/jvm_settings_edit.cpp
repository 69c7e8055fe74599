// The user's edit of the browsing connection settings, kept over a restart,
// as a user meets it: two boots through the Java host, one process each, on
// one data folder, with an HTTP proxy and the site behind it on 127.0.0.1
// (proxy_server.py, Python's http.server; "HttpProxy" and "UseHTTPProxy"
// are not set).
//   edit    the user opens the browser's settings from the idle screen's
//           menu with the phone's keys, the connection page and its active
//           set, switches the proxy on and enters 127.0.0.1 and the proxy's
//           port; the set's list then shows them (goldens); the phone shuts
//           down;
//   edited  boots on the same folder (no new format: the settings' strings
//           are all there), and a page of the site opened from the host
//           goes through the proxy: the proxy logs the request line with
//           the site's URL, the site is not asked, the proxy's page reaches
//           the display and the host's content listener.
// The phone's menu tree does not hold the browser's settings yet: the runs
// give the menu server a tree that does (the phone's own entries and one
// more, whose owner is the browser settings application). The queries of
// the settings pages are the query dialog's stand-in, which takes no keys:
// the user's text is given to it on the UI task, where the dialog runs.
#include "jvm_settings_edit.h"

#include <jni.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "brsett.h"
#include "cm_commgr.h"
#include "cm_connlayer.h"
#include "host/leak_check.h"
#include "jvm_driver.h"
#include "kavo_rpc.h"
#include "menu_server.h"
#include "pmm.h"
#include "query_deleg_driver.h"
#include "srvms.h"
#include "tasks.h"
#include "ui_task_runner.h"
#include "wapsett_store.h"

namespace {

constexpr int kWaitMs = 60000;

// ---- The servers (in the test program) ----

constexpr char kProxyPort[] = "18740";

struct Server {
    pid_t pid = -1;
    std::string port;  // empty when it did not start
    std::string log;
};

// Starts `script` in `role` logging to `log`, on `port` when given; it ends
// with the test program.
Server StartServer(const char* script, const char* role, const std::string& log, const char* port = nullptr) {
    Server s;
    s.log = log;
    int out[2];
    if (::pipe(out) != 0) return s;
    const pid_t parent = ::getpid();
    s.pid = ::fork();
    if (s.pid < 0) return s;
    if (s.pid == 0) {
        ::prctl(PR_SET_PDEATHSIG, SIGTERM);
        if (::getppid() != parent) ::_exit(1);
        ::dup2(out[1], STDOUT_FILENO);
        ::close(out[0]);
        ::close(out[1]);
        ::execl("/usr/bin/python3", "python3", script, role, log.c_str(), port, static_cast<char*>(nullptr));
        ::_exit(127);
    }
    ::close(out[1]);
    char c = 0;
    while (::read(out[0], &c, 1) == 1 && c != '\n') s.port += c;
    ::close(out[0]);
    return s;
}

void StopServer(const Server& s) {
    if (s.pid <= 0) return;
    ::kill(s.pid, SIGTERM);
    ::waitpid(s.pid, nullptr, 0);
}

// ---- The phone's side (in the runs) ----

// The menu tree of the runs: the phone's own entries, and in the idle soft
// key's menu a third entry, item 22, whose left soft key reports the
// selection to the browser settings application (object 0x67): its text
// (kind 1) and its soft key's item (kind 2, position 1, the owner's).
constexpr std::uint16_t kBrowserSettingsItem = 22;
struct Entry {
    std::uint16_t id;
    const char16_t* text;
    std::uint16_t owner;
};
constexpr Entry kMainEntries[] = {{0x0890, u"Messages", 0}, {0x0891, u"Contacts", 0}, {0x0892, u"Calls", 0},
                                  {0x0893, u"Settings", 0}, {0x0894, u"Tools", 0},    {0x0895, u"Browser", 0}};
constexpr Entry kSoftKeyEntries[] = {{0x0896, u"Contacts", 0},
                                     {0x0897, u"Calls", 0},
                                     {kBrowserSettingsItem, u"Browser settings", BROWSER_SETT_OBJECT}};
constexpr unsigned kMain = std::size(kMainEntries), kSoft = std::size(kSoftKeyEntries);

constexpr char16_t kSelectText[] = u"Select";
struct Tree {
    MENU_ELEMENT_STATE states[kMain + kSoft + 2] = {};
    MENU_ITEM_DATA data[kMain + kSoft] = {};
    MENU_ITEM_DATA select = {reinterpret_cast<OocWord>(kSelectText), BROWSER_SETT_OBJECT, 0};
    MENU_ITEM items[kMain + kSoft][2] = {};
    MENU_ELEMENT entries[kMain + kSoft] = {};
    MENU_ELEMENT* main[kMain + 1] = {};
    MENU_ELEMENT* soft[kSoft + 1] = {};
    MENU_ELEMENT roots[2] = {};
    MENU_ELEMENT* list[3] = {};

    Tree() {
        unsigned n = 0;
        const auto add = [&](const Entry& e) {
            data[n] = MENU_ITEM_DATA{reinterpret_cast<OocWord>(e.text), 0, 0};
            items[n][0] = MENU_ITEM{&data[n], 0, MENU_ITEM_REPORT, menu_item_kind_byte(1, 1, !e.owner),
                                    menu_item_type_byte(0, 0)};
            if (e.owner)
                items[n][1] = MENU_ITEM{&select, 0, MENU_ITEM_REPORT, menu_item_kind_byte(2, 1, true),
                                        menu_item_type_byte(0, 1)};
            entries[n] = MENU_ELEMENT{&states[n], items[n], menu_pack(e.id, MENU_TYPE_ENTRY, 0), nullptr, nullptr,
                                      nullptr,    nullptr,  0};
            return &entries[n++];
        };
        for (unsigned i = 0; i < kMain; ++i) main[i] = add(kMainEntries[i]);
        for (unsigned i = 0; i < kSoft; ++i) soft[i] = add(kSoftKeyEntries[i]);
        roots[0] = MENU_ELEMENT{&states[n], nullptr, menu_pack(MENU_ROOT_MAIN, MENU_TYPE_SUBMENU, 0), main,
                                nullptr,    nullptr, nullptr,                                          0};
        roots[1] = MENU_ELEMENT{&states[n + 1], nullptr, menu_pack(MENU_ROOT_SOFT_KEY, MENU_TYPE_SUBMENU, 0), soft,
                                nullptr,        nullptr, nullptr,                                              0};
        list[0] = &roots[0];
        list[1] = &roots[1];
    }
};
Tree g_tree;

// The UI task's start table with the runner of the test's calls.
void UiStartUse() { jvm_ui_runner::Use("SettingsEditRunner", 0x1E74); }

// Runs `call` on the UI task; false when it did not run within `ms` (the
// call is then left to run whenever it comes: what it writes must outlive
// the caller).
bool OnUiTask(std::function<void()> call, int ms) { return jvm_ui_runner::OnUiTask(std::move(call), ms); }

// The settings' strings: group 39, 744 records after the first start.
constexpr std::uint8_t kStringGroup = 39;
constexpr std::uint16_t kStrings = 744;
std::uint16_t StringCount(KavoNOS_RPCMsg*) {
    std::uint16_t count = 0;
    return pmm_group_record_count_get(kStringGroup, &count) == PMM_OK ? count : 0xFFFE;
}

// The active browsing set's proxy as "no-proxy byte, address:port" (on
// KAVORPC_TASK: the store takes its own lock).
std::string g_proxy;
std::uint16_t ReadProxy(KavoNOS_RPCMsg*) {
    g_proxy = "unreadable";
    WapSettingSet* set = nullptr;
    if (WapSett_ReadSet(WAPSETT_TYPE_BROWSER, WAPSETT_ACTIVE_SET, &set) != 0 || !set) return 0;
    char* address = nullptr;
    const std::uint8_t status = WapSett_ReadString(set->proxies[0].address, &address);
    g_proxy = std::to_string(set->noProxy) + ", " + (status == 0 && address ? address : "") + ":" +
              std::to_string(set->proxies[0].port);
    WapSett_Free(address);
    WapSett_Free(set);
    return 1;
}

// ---- Natives of the driver ----

jstring JNICALL PhoneChecks(JNIEnv* env, jclass, jstring phaseText) {
    const std::string phase = StorageJavaText(env, phaseText);
    std::ostringstream problems;
    const std::uint16_t strings = KavoNOS_RPC(StringCount, 0, 0, 0);
    if (strings != kStrings)
        problems << "group " << int{kStringGroup} << " holds " << strings << " records, not " << kStrings << "\n";
    KavoNOS_RPC(ReadProxy, 0, 0, 0);
    std::printf("the active set's proxy (no-proxy byte, address:port): %s\n", g_proxy.c_str());
    std::fflush(stdout);
    const char* port = std::getenv("R740_EDIT_PROXY_PORT");
    const std::string edited = std::string("0, 127.0.0.1:") + (port ? port : "");
    if (phase == "edited" && g_proxy != edited)
        problems << "after the restart the active set's proxy is " << g_proxy << ", not " << edited << "\n";
    return env->NewStringUTF(problems.str().c_str());
}

jboolean JNICALL AnswerQuery(JNIEnv* env, jclass, jstring text, jint ms) {
    const jchar* chars = env->GetStringChars(text, nullptr);
    const std::u16string answer(reinterpret_cast<const char16_t*>(chars), static_cast<std::size_t>(env->GetStringLength(text)));
    env->ReleaseStringChars(text, chars);
    const auto open = [ms] {
        auto found = std::make_shared<bool>(false);
        return OnUiTask([found] { *found = query_driver::Open() != nullptr; }, ms) && *found;
    };
    if (!JvmWaitFor(open, ms)) return JNI_FALSE;
    auto answered = std::make_shared<bool>(false);
    if (!OnUiTask([answer, answered] { *answered = query_driver::Accept(answer); }, ms)) return JNI_FALSE;
    return *answered ? JNI_TRUE : JNI_FALSE;
}

jboolean JNICALL MenuShowsNative(JNIEnv*, jclass, jint item, jint position, jint ms) {
    const bool shows = SettingsEditMenuShows(static_cast<std::uint16_t>(item), static_cast<std::uint8_t>(position), ms);
    return shows ? JNI_TRUE : JNI_FALSE;
}

const JNINativeMethod kNatives[] = {
    {const_cast<char*>("menuShows"), const_cast<char*>("(III)Z"), reinterpret_cast<void*>(MenuShowsNative)},
    {const_cast<char*>("phase"), const_cast<char*>("()Ljava/lang/String;"), reinterpret_cast<void*>(StoragePhase)},
    {const_cast<char*>("phoneChecks"), const_cast<char*>("(Ljava/lang/String;)Ljava/lang/String;"),
     reinterpret_cast<void*>(PhoneChecks)},
    {const_cast<char*>("answerQuery"), const_cast<char*>("(Ljava/lang/String;I)Z"),
     reinterpret_cast<void*>(AnswerQuery)},
};

}  // namespace

bool SettingsEditIsChildPhase(const char* phase) {
    return phase && (std::strcmp(phase, "edit") == 0 || std::strcmp(phase, "edited") == 0);
}

void SettingsEditMenuTreeUse() { MenuServer_tree_use(g_tree.list, nullptr); }

bool SettingsEditMenuShows(std::uint16_t item, std::uint8_t position, int ms) {
    const auto shows = [item, position] {
        auto yes = std::make_shared<bool>(false);
        OnUiTask(
            [yes, item, position] {
                const MENU_ELEMENT* current = MenuServer_current();
                *yes = MenuServer_open() && current && menu_id(current) == item &&
                       MenuServer_focused_index() == position;
            },
            kWaitMs);
        return *yes;
    };
    return JvmWaitFor(shows, ms);
}

void SettingsEditChild(int argc, char** argv) {
    SettingsEditMenuTreeUse();
    UiStartUse();
    const JvmDriverRun result = JvmRunDriver(argc, argv, "com/velto/vrx/test/SettingsEditTest", kNatives,
                                             static_cast<int>(std::size(kNatives)),
                                             "com/velto/vrx/test/SettingsEditTest");
    std::fflush(stdout);
    // The phone's threads run for the life of the process.
    host::leak_check();
    std::_Exit(!result.jvm ? 2 : result.failures == 0 ? 0 : 1);
}

void SettingsEditTestRun(const std::string& scratch, const SettingsEditStart& start, const SettingsEditCheck& check) {
    const char* script = std::getenv("R740_PROXY_SERVER");
    const char* goldens = std::getenv("R740_EDIT_GOLDEN_DIR");
    check(script && goldens, "R740_PROXY_SERVER and R740_EDIT_GOLDEN_DIR name the proxy script and the goldens", "");
    if (!script || !goldens) return;
    // The proxy on a port of its own (below the system's range for ports it
    // hands out), which the set's list shows: its goldens hold it.
    const Server proxy = StartServer(script, "proxy", scratch + "/proxy.log", kProxyPort);
    const Server origin = StartServer(script, "origin", scratch + "/origin.log");
    check(!proxy.port.empty() && !origin.port.empty(),
          std::string("the proxy on 127.0.0.1:") + kProxyPort + " (its port free within a minute) and the site", "");
    if (!proxy.port.empty() && !origin.port.empty()) {
        const std::string data = scratch + "/data-settings";
        std::filesystem::create_directories(data);
        const SettingsEditEnv env = {{"XDG_DATA_HOME", data.c_str()},
                                     {"TRELL_HTTP_PROXY", nullptr},
                                     {"R740_EDIT_PROXY_PORT", proxy.port.c_str()},
                                     {"R740_EDIT_PROXY_LOG", proxy.log.c_str()},
                                     {"R740_EDIT_ORIGIN_PORT", origin.port.c_str()},
                                     {"R740_EDIT_ORIGIN_LOG", origin.log.c_str()}};
        const SettingsEditRun edit = start("edit", env);
        check(edit.exit == 0,
              "edit run: the browser's settings from the menu by keys, the proxy switched on, its address and port "
              "entered, shown in the set's list; then shut down",
              edit.output);
        const SettingsEditRun edited = start("edited", env);
        check(edited.exit == 0,
              "edited run: after the restart the settings are kept, and the site's page comes through the proxy",
              edited.output);
    }
    StopServer(proxy);
    StopServer(origin);
}

jstring JNICALL StoragePhase(JNIEnv* env, jclass) {
    const char* phase = std::getenv("R740_STORAGE_PHASE");
    return env->NewStringUTF(phase ? phase : "");
}

std::string StorageJavaText(JNIEnv* env, jstring text) {
    if (!text) return std::string();
    const char* chars = env->GetStringUTFChars(text, nullptr);
    const std::string out = chars ? chars : "";
    if (chars) env->ReleaseStringUTFChars(text, chars);
    return out;
}
