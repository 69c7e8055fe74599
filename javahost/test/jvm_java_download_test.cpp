// Java suites over the air as a user meets them: the phone booted through
// the Java host in a Java VM of its own, on fresh folders and without the
// window (JavaDownloadProbe.java); a Python http.server on 127.0.0.1 that
// this program starts (ota_server.py: its own type map, per-path answers,
// every request line, header and POST body in its log) serves suites that
// the driver compiles and packs with the JDK at test time. The host's
// browser opens a descriptor's http URL; the natives read the server's log,
// the suite folders in "applications" and "games" with their Java headers,
// and are the MIDlet road's (what the MIDlet printed, whether the
// launcher's panel is gone).
#include <jni.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

#include "SimJavaSuite.h"
#include "fs.h"
#include "host/leak_check.h"
#include "jam_jad.h"
#include "jvm_driver.h"
#include "jvm_midlet_road.h"
#include "kavo_rpc.h"
#include "os_mem.h"
#include "ota_site.h"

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

}  // namespace

int main(int argc, char** argv) {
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
    std::fflush(stdout);
    host::leak_check();
    std::_Exit(!run.jvm ? 2 : run.failures == 0 ? 0 : 1);
}
