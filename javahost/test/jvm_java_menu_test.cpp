// The Java menu as a user meets it on the phone booted through the Java host,
// in a Java VM of its own, on fresh folders and without the window
// (JavaMenuProbe.java): three suites compiled and packed at test time are
// stored in "applications" as the phone stores one; the user opens the
// main menu from the idle screen with the keys, its Java entry and the
// installed applications, whose list shows the three with their names and
// icons; the send key starts one, a MIDlet that throws brings the query
// about its exception, the options key's Details the suite's details. The
// natives store a suite and read a suite's Java header on the phone, and
// are the MIDlet road's (what the MIDlet printed, whether the launcher's
// panel is gone).
#include <jni.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <system_error>
#include <vector>

#include "SimJavaSuite.h"
#include "fs.h"
#include "host/leak_check.h"
#include "jam_jad.h"
#include "java_explorer.h"
#include "java_manager_appl.h"
#include "opt_app.h"
#include "text.h"
#include "jvm_driver.h"
#include "jvm_midlet_road.h"
#include "kavo_rpc.h"
#include "os_mem.h"

namespace {

// ---- Storing a suite (on the phone: the gateway's task) ----

std::vector<std::uint8_t> g_jad, g_jar;
std::uint32_t g_installed = 0;

std::uint16_t StoreSuite(KavoNOS_RPCMsg*) {
    g_installed = jam_suite_install(FS_APPLICATIONS, g_jad.data(), static_cast<std::uint32_t>(g_jad.size()),
                                    g_jar.data(), static_cast<std::uint32_t>(g_jar.size()));
    return 1;
}

std::vector<std::uint8_t> ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The folder of the suite stored from the descriptor and JAR files; -1
// when it was not stored.
jint JNICALL InstallSuite(JNIEnv* env, jclass, jstring jad, jstring jar) {
    g_jad = ReadFile(JvmString(env, jad));
    g_jar = ReadFile(JvmString(env, jar));
    g_installed = JAM_NO_SUITE;
    if (g_jad.empty() || g_jar.empty() || KavoNOS_RPC(StoreSuite, 0, 0, 0) != 1 || g_installed == JAM_NO_SUITE)
        return -1;
    return static_cast<jint>(g_installed);
}

// ---- A byte of a suite's Java header ----

std::uint32_t g_folder = 0;
unsigned g_at = 0;
int g_byte = -1;

std::uint16_t ReadHeaderByte(KavoNOS_RPCMsg*) {
    g_byte = -1;
    const std::uint32_t jad = SimFindFileOfType(SIM_FILE_JAD, g_folder);
    int status = 0;
    std::uint8_t* h = jad == SIM_NO_FILE ? nullptr : java_header_read(jad, &status);
    if (h) {
        g_byte = g_at < 8 ? h[g_at] : -1;
        os_block_dealloc(h);
    }
    return 1;
}

// Byte `at` of the Java header of the folder's descriptor; -1 without one.
jint JNICALL HeaderByte(JNIEnv*, jclass, jint folder, jint at) {
    g_folder = static_cast<std::uint32_t>(folder);
    g_at = static_cast<unsigned>(at);
    return KavoNOS_RPC(ReadHeaderByte, 0, 0, 0) == 1 ? g_byte : -1;
}

// ---- The list of the suites ----

// The row the list of the suites focuses; -1 while no list takes keys
// (read from the host, as the launcher's panel is).
int ListFocus() {
    const java_manager_applApplication* m = java_manager_applApplication_get();
    const auto* e = m ? static_cast<const java_explorer_delegApplication*>(m->explorer) : nullptr;
    if (!e || e->state != JAVA_EXPLORER_STATE_LIST_APPLICATIONS || !e->optionsList) return -1;
    const auto* o = static_cast<const opt_delegApplication*>(e->optionsList);
    return o->model ? o->selected : -1;
}

// Waits (at most `ms`) until the list focuses a row other than `not_row`:
// the row, or -1.
jint JNICALL ListFocusOtherThan(JNIEnv*, jclass, jint not_row, jint ms) {
    int row = -1;
    JvmWaitFor(
        [&] {
            row = ListFocus();
            return row >= 0 && row != not_row;
        },
        ms);
    return row >= 0 && row != not_row ? row : -1;
}

// The row of the list that shows the suite `name`; -1 when no list shows
// it. Suites stored within one second are listed in either order.
jint JNICALL ListRowOf(JNIEnv* env, jclass, jstring name) {
    const java_manager_applApplication* m = java_manager_applApplication_get();
    const auto* e = m ? static_cast<const java_explorer_delegApplication*>(m->explorer) : nullptr;
    const OptionsListParams* list = e ? e->pApplicationsList : nullptr;
    if (!list || !name) return -1;
    const jchar* chars = env->GetStringChars(name, nullptr);
    const jsize length = env->GetStringLength(name);
    jint row = -1;
    for (unsigned i = 0; chars && i < list->count && i < OPT_DELEG_ITEMS_MAX_COUNT && row < 0; ++i) {
        const ucs2_char* item = list->items[i];
        if (!item || text_is_id(item)) continue;
        jsize k = 0;
        while (k < length && item[k] == chars[k]) ++k;
        if (k == length && item[k] == 0) row = static_cast<jint>(i);
    }
    if (chars) env->ReleaseStringChars(name, chars);
    return row;
}

}  // namespace

int main(int argc, char** argv) {
    const std::string scratch = JvmTestScratch("r740-javamenu", "");
    if (scratch.empty()) std::_Exit(2);
    // The driver's own classes come after the host's test classes it uses.
    std::string classes = argc == 3 ? std::string(argv[1]) + ":" + R740_JAVA_MENU_TEST_JAR : std::string();
    char* args[] = {argv[0], classes.data(), argc == 3 ? argv[2] : nullptr, nullptr};
    const JNINativeMethod natives[] = {
        R740_MIDLET_ROAD_NATIVES,
        {const_cast<char*>("installSuite"), const_cast<char*>("(Ljava/lang/String;Ljava/lang/String;)I"),
         reinterpret_cast<void*>(InstallSuite)},
        {const_cast<char*>("headerByte"), const_cast<char*>("(II)I"), reinterpret_cast<void*>(HeaderByte)},
        {const_cast<char*>("listRowOf"), const_cast<char*>("(Ljava/lang/String;)I"),
         reinterpret_cast<void*>(ListRowOf)},
        {const_cast<char*>("listFocusOtherThan"), const_cast<char*>("(II)I"),
         reinterpret_cast<void*>(ListFocusOtherThan)},
    };
    const JvmDriverRun run =
        JvmRunDriver(argc == 3 ? 3 : argc, argc == 3 ? args : argv, "com/velto/vrx/test/JavaMenuProbe", natives,
                     static_cast<int>(std::size(natives)), "com/velto/vrx/test/JavaMenuProbe");
    std::error_code ec;
    std::filesystem::remove_all(scratch, ec);
    std::fflush(stdout);
    g_jad.clear();
    g_jad.shrink_to_fit();
    g_jar.clear();
    g_jar.shrink_to_fit();
    host::leak_check();
    std::_Exit(!run.jvm ? 2 : run.failures == 0 ? 0 : 1);
}
