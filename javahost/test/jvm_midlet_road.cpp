/*
 * Polls the phone's Java launcher and the MIDlet's console output on behalf of the boot test. The
 * launch check waits for a panel first, then has KavoNOS_RPC run the folder check. Both print
 * functions append fresh console text to one shared buffer and search all of it, so neither loses
 * lines the other took.
 */
#include "jvm_midlet_road.h"

#include <cstring>
#include <mutex>
#include <string>

#include "java_launcher_deleg.h"
#include "fs.h"
#include "java_display.h"
#include "jvm_driver.h"
#include "kavo_rpc.h"
#include "kvm_port.h"

namespace {

// Guards g_printed, which only grows and is given a leading newline before its first text, so a
// search for newline plus prefix also finds the very first line.
std::mutex g_lock;
std::string g_printed;

// The folder the launcher was given last is "MIDLET" in "Temp_memory":
// read on the phone.
std::uint16_t LastSuiteIsMidletFolder(KavoNOS_RPCMsg*) {
    const std::vector<std::uint32_t> launches = java_launcher_deleg_started();
    if (launches.empty()) return 0;
    void* block = nullptr;
    std::uint32_t size = 0;
    if (fs_entry_record_read(launches.back(), FS_RECORD_ENTRY, &block, &size) != FS_OK || !block) return 0;
    bool ok = false;
    if (size >= sizeof(fs_entry)) {
        const auto* e = static_cast<const fs_entry*>(block);
        const char name[] = "MIDLET";
        ok = e->type == FS_TYPE_FOLDER;
        // sizeof name counts the closing zero, so seven units are compared: "MIDLET2" matches six
        // and fails at index 6.
        for (unsigned i = 0; i < sizeof name && ok; ++i) ok = e->name[i] == static_cast<unsigned char>(name[i]);
    }
    fs_free(block);
    return ok ? 1 : 0;
}

}  // namespace

jboolean JNICALL MidletLaunched(JNIEnv*, jclass, jint ms) {
    if (!JvmWaitFor([] { return java_launcher_deleg_panel() != 0; }, ms)) return JNI_FALSE;
    return KavoNOS_RPC(LastSuiteIsMidletFolder, 0, 0, 0) == 1 ? JNI_TRUE : JNI_FALSE;
}

jboolean JNICALL MidletPrinted(JNIEnv* env, jclass, jstring line, jint ms) {
    const char* chars = env->GetStringUTFChars(line, nullptr);
    const std::string wanted = "\n" + std::string(chars ? chars : "");
    if (chars) env->ReleaseStringUTFChars(line, chars);
    return JvmWaitFor(
               [&] {
                   std::lock_guard<std::mutex> lock(g_lock);
                   if (g_printed.empty()) g_printed = "\n";
                   g_printed += kvm_port_console_take();
                   return g_printed.find(wanted) != std::string::npos;
               },
               ms)
               ? JNI_TRUE
               : JNI_FALSE;
}

std::string MidletPrintedRest(const std::string& line) {
    std::lock_guard<std::mutex> lock(g_lock);
    if (g_printed.empty()) g_printed = "\n";
    g_printed += kvm_port_console_take();
    const std::size_t at = g_printed.find("\n" + line);
    if (at == std::string::npos) return {};
    // With "\nSum 42\n" and the prefix "Sum ", at is 0, from is 5 and the next newline is at 7,
    // giving "42". While no newline has followed, substr runs to the buffer's end and returns the
    // unfinished line.
    const std::size_t from = at + 1 + line.size();
    return g_printed.substr(from, g_printed.find('\n', from) - from);
}

jboolean JNICALL MidletClosed(JNIEnv*, jclass, jint ms) {
    return JvmWaitFor([] { return java_launcher_deleg_panel() == 0 && java_launcher_deleg_instance() == nullptr; }, ms)
               ? JNI_TRUE
               : JNI_FALSE;
}

jintArray JNICALL MidletZone(JNIEnv* env, jclass) {
    jint rect[4] = {0, 0, 0, 0};
    if (const JavaDisplayContext* c = java_display_test_context()) {
        // An index outside the zones falls back to zone 0.
        const JAVA_ZONE& z = c->zones[c->zone < JAVA_DISPLAY_ZONE_COUNT ? c->zone : 0];
        rect[0] = z.x, rect[1] = z.y, rect[2] = z.width, rect[3] = z.height;
    }
    jintArray out = env->NewIntArray(4);
    if (out) env->SetIntArrayRegion(out, 0, 4, rect);
    return out;
}
