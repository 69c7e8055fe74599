// Java suites over the air as a user meets them: the phone booted through
// the Java host in a Java VM of its own, on fresh folders and without the
// window (JavaDownloadProbe.java); a Python http.server on 127.0.0.1 that
// this program starts (ota_server.py: its own type map, per-path answers,
// every request line, header and POST body in its log) serves suites that
// the driver compiles and packs with the JDK at test time. The host's
// browser opens a descriptor's http URL; the natives read the server's log,
// the suite folders in "applications" and "games" with their Java headers,
// store a suite there as the phone stores one, and are the MIDlet road's
// (what the MIDlet printed, whether the launcher's panel is gone).
#include <jni.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <mutex>
#include <string>
#include <system_error>
#include <vector>

#include "confq_deleg.h"
#include "host_probe.h"
#include "jvm_confq.h"
#include "SimJavaSuite.h"
#include "cm_commgr.h"
#include "fs.h"
#include "host/leak_check.h"
#include "jam_jad.h"
#include "jam_jar.h"
#include "java_download_deleg.h"
#include "java_subscriber_appl.h"
#include "jvm_driver.h"
#include "jvm_midlet_road.h"
#include "kavo_rpc.h"
#include "kmf_msg.h"
#include "os_mem.h"
#include "ota_site.h"
#include "ui_task_runner.h"
#include "user_setting.h"
#include "zn.h"

namespace {

OtaSite g_site;

// ---- The suite folders (read on the phone: the gateway's task) ----

std::uint32_t g_kind_folder = FS_APPLICATIONS;
std::string g_folders;

std::string NameOf(const fs_entry& e) {
    std::string s;
    for (unsigned i = 0; i < FS_NAME_UNITS && e.name[i]; ++i)
        s.push_back(e.name[i] < 0x80 ? static_cast<char>(e.name[i]) : '?');
    return s;
}

std::uint16_t ReadFolders(KavoNOS_RPCMsg*) {
    g_folders.clear();
    std::uint32_t count = 0;
    fs_id* ids = nullptr;
    if (fs_folder_list_sorted(g_kind_folder, FS_SORT_NAME_UP, nullptr, &count, &ids) != FS_OK) return 0;
    for (std::uint32_t i = 0; i < count; ++i) {
        void* block = nullptr;
        std::uint32_t size = 0;
        if (fs_entry_record_read(ids[i], FS_RECORD_ENTRY, &block, &size) != FS_OK || !block) continue;
        const bool folder = size >= sizeof(fs_entry) && static_cast<const fs_entry*>(block)->type == FS_TYPE_FOLDER;
        const std::string name = size >= sizeof(fs_entry) ? NameOf(*static_cast<const fs_entry*>(block)) : "";
        fs_free(block);
        if (!folder) continue;
        g_folders += name;
        const std::uint32_t jad = SimFindFileOfType(SIM_FILE_JAD, ids[i]);
        int status = 0;
        std::uint8_t* h = jad == SIM_NO_FILE ? nullptr : java_header_read(jad, &status);
        if (h) {
            for (int b = 0; b < 5; ++b) g_folders += " " + std::to_string(h[b]);
            os_block_dealloc(h);
        } else {
            g_folders += " -";
        }
        g_folders += "\n";
    }
    if (ids) fs_free(ids);
    return 1;
}

jstring JNICALL SuiteFolders(JNIEnv* env, jclass, jint kind) {
    g_kind_folder = kind == 1 ? FS_GAMES : FS_APPLICATIONS;
    const bool ok = KavoNOS_RPC(ReadFolders, 0, 0, 0) == 1;
    return env->NewStringUTF(ok ? g_folders.c_str() : "(unreadable)\n");
}

// ---- A suite stored on the phone as it stores one (the gateway's task) ----

std::vector<std::uint8_t> g_jad, g_jar;
std::uint32_t g_installed = JAM_NO_SUITE;

std::uint16_t StoreSuite(KavoNOS_RPCMsg*) {
    g_installed = jam_suite_install(FS_APPLICATIONS, g_jad.data(), static_cast<std::uint32_t>(g_jad.size()),
                                    g_jar.data(), static_cast<std::uint32_t>(g_jar.size()));
    return 1;
}

std::vector<std::uint8_t> ReadHostFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Stores the descriptor and JAR host files in "applications": whether they
// were stored.
jboolean JNICALL InstallSuite(JNIEnv* env, jclass, jstring jad, jstring jar) {
    g_jad = ReadHostFile(JvmString(env, jad));
    g_jar = ReadHostFile(JvmString(env, jar));
    g_installed = JAM_NO_SUITE;
    const bool stored = !g_jad.empty() && !g_jar.empty() && KavoNOS_RPC(StoreSuite, 0, 0, 0) == 1 &&
                        g_installed != JAM_NO_SUITE;
    return stored ? JNI_TRUE : JNI_FALSE;
}

// ---- The confirmation queries ----
// The stand-in holds every query until the driver answers it.

std::string Narrow(const std::u16string& t) {
    // A text id comes as "#" and the id.
    if (t.size() == 2 && t[0] == u'#') return "#" + std::to_string(static_cast<unsigned>(t[1]));
    std::string s;
    for (char16_t c : t) s.push_back(c < 0x80 ? static_cast<char>(c) : '?');
    return s;
}

// The query on the display, kept once seen: what the last query showed.
jvm_confq::Shown g_seen;
int g_seen_count = 0;

// "N|question|key A's label|key B's label" of the query on the display once
// more than `after` queries were started (within `ms`; the question "#"
// and the number for a text id); null when none came. With `after` -1, the
// count and the last query seen at once.
jstring JNICALL QueryAfter(JNIEnv* env, jclass, jint after, jint ms) {
    if (after >= 0) {
        jvm_confq::Shown shown;
        if (!JvmWaitFor([&] { return jvm_confq::Started() > after && (shown = jvm_confq::OnDisplay()).showing; }, ms))
            return nullptr;
        g_seen = shown;
        g_seen_count = jvm_confq::Started();
    } else if (jvm_confq::Started() != g_seen_count) {
        g_seen = jvm_confq::OnDisplay();
        g_seen_count = jvm_confq::Started();
    }
    const std::string question =
        g_seen.prompt_id ? "#" + std::to_string(g_seen.prompt_id) : Narrow(g_seen.prompt);
    const std::string text = std::to_string(g_seen_count) + "|" + question + "|" + Narrow(g_seen.key_a) + "|" +
                             Narrow(g_seen.key_b);
    return env->NewStringUTF(text.c_str());
}

// Answers the waiting query as the user does, with the key giving `answer`
// (2 key A, the left soft key; 1 key B, the right; 5 the End key); false
// when none waited or it did not go.
jboolean JNICALL QueryAnswer(JNIEnv*, jclass, jint answer) {
    const int key = answer == CONFQ_KEY_A   ? host_probe::kKeyLeftSoft
                    : answer == CONFQ_KEY_B ? host_probe::kKeyRightSoft
                    : answer == CONFQ_END_KEY ? host_probe::kKeyEnd
                                              : -1;
    if (key < 0 || !jvm_confq::Open()) return JNI_FALSE;
    if (!JvmWaitFor([] { return jvm_confq::Showing(); }, 60000)) return JNI_FALSE;
    auto top = std::make_shared<const void*>(nullptr);
    jvm_ui_runner::OnUiTask([top] { *top = confq_deleg_top(); }, 60000);
    host_probe::Press(key);
    return JvmWaitFor(
               [top] {
                   auto now = std::make_shared<const void*>(*top);
                   jvm_ui_runner::OnUiTask([now] { *now = confq_deleg_top(); }, 60000);
                   return *now != *top;
               },
               60000)
               ? JNI_TRUE
               : JNI_FALSE;
}

// Sets the user setting `type` (index 0) to `value` on the UI task, for
// this run: whether it was taken.
jboolean JNICALL UserSettingSet(JNIEnv*, jclass, jint type, jint value) {
    auto result = std::make_shared<int>(-1);
    const bool ran = jvm_ui_runner::OnUiTask(
        [result, type, value] {
            *result = user_setting_field_set(static_cast<std::uint8_t>(type), 0, 0, static_cast<std::uint8_t>(value));
        },
        60000);
    return ran && *result == 0 ? JNI_TRUE : JNI_FALSE;
}

// Selects the built-in product settings `variant` (1 to 10) on the UI task:
// whether it was taken.
jboolean JNICALL UserSettingsVariant(JNIEnv*, jclass, jint variant) {
    auto result = std::make_shared<int>(-1);
    const bool ran = jvm_ui_runner::OnUiTask(
        [result, variant] { *result = user_setting_set(static_cast<std::uint8_t>(variant)); }, 60000);
    return ran && *result == 0 ? JNI_TRUE : JNI_FALSE;
}

// ---- The download delegate's exit records ----
// The content subscriber, which starts the download delegate for what the
// browser dispatches, is given a class of the test's own that notes each
// exit record it is sent and then lets the subscriber's class handle it.

std::mutex g_exits_lock;
std::string g_exits;
OocWord NoteExit(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3);
const OocEvent kWatchEvents[] = {{JavaDownloadExit, NoteExit}, {0, nullptr}};
OocClass g_watch_class = {&g_watch_class, nullptr, kWatchEvents, 1, 0, "JavaDownloadTestSubscriber"};

void NoteExitRecord(OocWord record) {
    if (const auto* e = ooc_as<const pJavaDownloadExit>(record)) {
        std::lock_guard<std::mutex> lock(g_exits_lock);
        g_exits += std::to_string(e->reason) + " " + std::to_string(e->jar_loaded) + " " +
                   std::to_string(e->already_latest) + " " + std::to_string(e->installed) + "\n";
    }
}

OocWord NoteExit(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    NoteExitRecord(a1);
    return ooc_send_super(&g_watch_class, o, id, a1, a2, a3);
}

// Puts the watch on the subscriber (on the UI task); false without one.
jboolean JNICALL WatchExits(JNIEnv*, jclass) {
    auto done = std::make_shared<bool>(false);
    const bool ran = jvm_ui_runner::OnUiTask(
        [done] {
            // The object the UI task's start table made for 0xE3.
            void* s = CM_ComMgr_ObjectByAddress(zn_address_make(ZN_DEV_OWN, JAVA_SUBSCRIBER_APPL_OBJECT));
            if (!s || CL_IsProxy(s)) return;
            const OocClass* cls = reinterpret_cast<OocObject*>(s)->cls;
            if (cls == &g_watch_class) cls = cls->super;
            if (!cls->name || std::strcmp(cls->name, "java_subscriber_applApplication") != 0) return;
            auto* object = reinterpret_cast<OocObject*>(s);
            if (object->cls != &g_watch_class) {
                g_watch_class.super = object->cls;
                g_watch_class.size = object->cls->size;
                object->cls = &g_watch_class;
            }
            *done = true;
        },
        60000);
    return ran && *done ? JNI_TRUE : JNI_FALSE;
}

// ---- A test starter of the download delegate ----
// For the cases the browser cannot produce: the received content, its URL
// and its type handed to a new download delegate with 0x7003, as the
// content subscriber hands them; its exit record goes with the others.

OocWord StarterExit(void*, std::uint16_t, OocWord a1, OocWord, OocWord) {
    NoteExitRecord(a1);
    return 1;
}
const OocEvent kStarterEvents[] = {{JavaDownloadExit, StarterExit}, {0, nullptr}};
const OocClass kStarterClass = {&kStarterClass, &Object_Class, kStarterEvents, 1, sizeof(OocObject),
                                "JavaDownloadTestStarter"};
OocObject g_starter = {&kStarterClass};
pJavaDownloadStart g_start;
std::u16string g_start_url;
std::string g_start_mime;

// Starts a download delegate with the bytes of `file` (host), the content
// URL `url` and the type `mime` (on the UI task): whether it started.
jboolean JNICALL StartDownload(JNIEnv* env, jclass, jstring file, jstring url, jstring mime) {
    const std::string path = JvmString(env, file);
    std::ifstream in(path, std::ios::binary);
    auto bytes = std::make_shared<std::string>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    const std::string u = JvmString(env, url);
    g_start_url.assign(u.begin(), u.end());
    g_start_mime = JvmString(env, mime);
    auto started = std::make_shared<bool>(false);
    const bool ran = jvm_ui_runner::OnUiTask(
        [bytes, started] {
            void* deleg = java_download_delegApplication_Create(0, &g_starter);
            if (!deleg) return;
            auto* data = static_cast<std::uint8_t*>(os_block_alloc(static_cast<std::uint32_t>(bytes->size()) + 1));
            if (!data) return;
            std::memcpy(data, bytes->data(), bytes->size());
            g_start = pJavaDownloadStart{0,
                                         JAVA_DOWNLOAD_KIND_INSTALL,
                                         data,
                                         static_cast<std::uint32_t>(bytes->size()),
                                         reinterpret_cast<const ucs2_char*>(g_start_url.c_str()),
                                         g_start_mime.c_str()};
            ooc_send1(deleg, APPLICATION_ACTIVATION, reinterpret_cast<OocWord>(&g_start));
            *started = true;
        },
        60000);
    return ran && *started ? JNI_TRUE : JNI_FALSE;
}

// The UI texts of the download delegate's notes shown so far ("744 0 ...",
// 0 the load-error note), and with `traces` its traces too, one a line
// after the notes' line.
jstring JNICALL DownloadViews(JNIEnv* env, jclass, jboolean traces) {
    auto text = std::make_shared<std::string>();
    const bool withTraces = traces == JNI_TRUE;
    jvm_ui_runner::OnUiTask(
        [text, withTraces] {
            for (std::uint16_t id : java_download_deleg_notes()) *text += (text->empty() ? "" : " ") + std::to_string(id);
            *text += "\n";
            if (withTraces)
                for (const std::string& t : java_download_deleg_traces()) *text += t + "\n";
        },
        60000);
    return env->NewStringUTF(text->c_str());
}

// The exit records noted so far, "reason jar-loaded already-latest
// installed" a line; once more than `after` lines are there (within `ms`).
jstring JNICALL DownloadExits(JNIEnv* env, jclass, jint after, jint ms) {
    auto lines = [] {
        std::lock_guard<std::mutex> lock(g_exits_lock);
        int n = 0;
        for (char c : g_exits) n += c == '\n';
        return n;
    };
    JvmWaitFor([&] { return lines() > after; }, ms);
    std::lock_guard<std::mutex> lock(g_exits_lock);
    return env->NewStringUTF(g_exits.c_str());
}

}  // namespace

int main(int argc, char** argv) {
    jvm_ui_runner::Use("JavaDownloadTestRunner", 0x1E75);
    const char* script = std::getenv("R740_OTA_SERVER");
    g_site = OtaSiteStart(script ? script : "");
    OtaSiteUse(&g_site);
    ::setenv("R740_OTA_BASE", g_site.base.c_str(), 1);
    ::setenv("R740_OTA_DIR", g_site.folder.c_str(), 1);
    const std::string scratch = JvmTestScratch("r740-javadownload", "");
    if (scratch.empty()) {
        OtaSiteEnd(g_site);
        std::_Exit(2);
    }
    // The driver's own classes come after the host's test classes it uses.
    std::string classes = argc == 3 ? std::string(argv[1]) + ":" + R740_JAVA_DOWNLOAD_TEST_JAR : std::string();
    char* args[] = {argv[0], classes.data(), argc == 3 ? argv[2] : nullptr, nullptr};
    const JNINativeMethod natives[] = {
        R740_OTA_SITE_NATIVES,
        R740_MIDLET_ROAD_NATIVES,
        {const_cast<char*>("suiteFolders"), const_cast<char*>("(I)Ljava/lang/String;"),
         reinterpret_cast<void*>(SuiteFolders)},
        {const_cast<char*>("queryAfter"), const_cast<char*>("(II)Ljava/lang/String;"),
         reinterpret_cast<void*>(QueryAfter)},
        {const_cast<char*>("queryAnswer"), const_cast<char*>("(I)Z"), reinterpret_cast<void*>(QueryAnswer)},
        {const_cast<char*>("userSettingSet"), const_cast<char*>("(II)Z"), reinterpret_cast<void*>(UserSettingSet)},
        {const_cast<char*>("downloadViews"), const_cast<char*>("(Z)Ljava/lang/String;"),
         reinterpret_cast<void*>(DownloadViews)},
        {const_cast<char*>("userSettingsVariant"), const_cast<char*>("(I)Z"),
         reinterpret_cast<void*>(UserSettingsVariant)},
        {const_cast<char*>("watchExits"), const_cast<char*>("()Z"), reinterpret_cast<void*>(WatchExits)},
        {const_cast<char*>("startDownload"),
         const_cast<char*>("(Ljava/lang/String;Ljava/lang/String;Ljava/lang/String;)Z"),
         reinterpret_cast<void*>(StartDownload)},
        {const_cast<char*>("downloadExits"), const_cast<char*>("(II)Ljava/lang/String;"),
         reinterpret_cast<void*>(DownloadExits)},
        {const_cast<char*>("installSuite"), const_cast<char*>("(Ljava/lang/String;Ljava/lang/String;)Z"),
         reinterpret_cast<void*>(InstallSuite)},
    };
    const JvmDriverRun run =
        JvmRunDriver(argc == 3 ? 3 : argc, argc == 3 ? args : argv, "com/velto/vrx/test/JavaDownloadProbe", natives,
                     static_cast<int>(std::size(natives)), "com/velto/vrx/test/JavaDownloadProbe");
    std::error_code ec;
    std::filesystem::remove_all(scratch, ec);
    OtaSiteEnd(g_site);
    OtaSiteUse(nullptr);
    g_folders.clear();
    g_folders.shrink_to_fit();
    g_jad.clear();
    g_jad.shrink_to_fit();
    g_jar.clear();
    g_jar.shrink_to_fit();
    g_exits.clear();
    g_exits.shrink_to_fit();
    g_start_url.clear();
    g_start_url.shrink_to_fit();
    g_start_mime.clear();
    g_start_mime.shrink_to_fit();
    std::fflush(stdout);
    host::leak_check();
    std::_Exit(!run.jvm ? 2 : run.failures == 0 ? 0 : 1);
}
