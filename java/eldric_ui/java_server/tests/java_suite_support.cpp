/*
 * Builds throwaway MIDlet suites by running the JDK's tools through the shell, hands their bytes
 * to the suite store, and prepares a kernel and controller for a booted test. The folder, build
 * and install steps hand over plain paths: the descriptor and JAR that one step writes are read
 * back whole by the next. The boot hooks share file-level state, since the controller calls plain
 * functions that carry no test context. That state is filled before the ports are installed, and
 * the controller is put back afterwards.
 */
#include "java_suite_support.h"

#include "cm_group.h"
#include "fs.h"
#include "jam_jad.h"
#include "kmf_msg.h"
#include "mtc.h"
#include "mtc_boot_ports.h"
#include "os_mem.h"
#include "zn.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <mutex>
#include <system_error>

namespace java_test {

TempFolder::TempFolder(const std::string& stem) {
    std::string name = "/tmp/" + stem + "_XXXXXX";
    // mkdtemp replaces the six X's in place, so it needs the string's own writable buffer; on
    // failure it returns null and `path` stays empty.
    const char* made = ::mkdtemp(name.data());
    path = made ? made : "";
}

TempFolder::~TempFolder() {
    // With an error code remove_all reports failure instead of throwing, which would end the
    // program from a destructor.
    std::error_code ec;
    if (!path.empty()) std::filesystem::remove_all(path, ec);
}

// `cls` must be the name of the public class in `source`, because javac requires the file to be
// named after it.
SuiteFiles MakeSuite(const std::string& dir, const std::string& cls, const std::string& source,
                     bool bad, const std::vector<std::pair<std::string, std::string>>& resources,
                     const std::string& stem, const char* eol) {
    std::filesystem::create_directories(dir + "/classes");
    std::ofstream(dir + "/" + cls + ".java") << source;
    EXPECT_EQ(std::system((std::string(R740_JDK_BIN "/javac -nowarn -Xlint:-options -source 7 -target 7 -bootclasspath ") +
                           R740_CLASSLIB_DIR + " -d " + dir + "/classes " + dir + "/" + cls + ".java")
                              .c_str()),
              0);
    // Written after javac and before jar, so it is packed without being compiled: the class-file
    // magic is right, but text follows it.
    if (bad) std::ofstream(dir + "/classes/Bad.class", std::ios::binary) << "\xCA\xFE\xBA\xBE garbage";
    for (const auto& [name, from] : resources) std::filesystem::copy_file(from, dir + "/classes/" + name);
    std::ofstream(dir + "/m.mf") << "MIDlet-Name: " << cls << "\nMIDlet-Version: 1.0\nMIDlet-Vendor: Velto\n"
                                 << "MIDlet-1: " << cls << ", , " << cls << "\n";
    EXPECT_EQ(std::system((std::string(R740_JDK_BIN "/jar cfm ") + dir + "/" + stem + ".jar " + dir + "/m.mf -C " +
                           dir + "/classes .")
                              .c_str()),
              0);
    SuiteFiles f{dir + "/" + stem + ".jad", dir + "/" + stem + ".jar"};
    // The size is taken from the finished JAR, so the descriptor has to come last.
    std::ofstream(f.jad) << "MIDlet-Name: " << cls << eol << "MIDlet-Vendor: Velto" << eol << "MIDlet-Jar-URL: " << stem
                         << ".jar" << eol << "MIDlet-Jar-Size: " << std::filesystem::file_size(f.jar) << eol;
    return f;
}

std::uint32_t InstallSuite(const SuiteFiles& files, bool jar_only) {
    std::ifstream jad(files.jad, std::ios::binary), jar(files.jar, std::ios::binary);
    std::vector<std::uint8_t> d{std::istreambuf_iterator<char>(jad), std::istreambuf_iterator<char>()};
    // An empty descriptor, length 0, is how the store is told there is none.
    if (jar_only) d.clear();
    const std::vector<std::uint8_t> j{std::istreambuf_iterator<char>(jar), std::istreambuf_iterator<char>()};
    return jam_suite_install(FS_APPLICATIONS, d.data(), static_cast<std::uint32_t>(d.size()), j.data(),
                             static_cast<std::uint32_t>(j.size()));
}

namespace {

std::mutex g_starts_lock;
std::vector<std::string> g_starts;
os_task_id g_done_task = 0;
SimWord g_done_word = 0;
MtcCtrlPorts g_ports;

int Activate(CM_Group* group) {
    const int result = CM_Group_Activate(group);
    // Locked only after the activation returns, so entries stand in order of completion, for
    // example "start 38 = 0".
    std::lock_guard<std::mutex> lock(g_starts_lock);
    g_starts.push_back("start " + std::to_string(group->m_groupInfo->m_identifier) + " = " + std::to_string(result));
    return result;
}

// The controller's report to the link: 0x11 ends the switch to a state.
std::uint8_t LinkSend(std::uint8_t* header) {
    const std::uint8_t* p = header + KMF_HEADER_SIZE;
    if (p[1] == 0x11) os_msg_send_no_wait(g_done_task, g_done_word);
    // The block is freed here for every message, reported or not.
    os_block_dealloc(header);
    return ZN_OK;
}

}  // namespace

void BootPortsUse(const std::uint16_t* const* state_lists, os_task_id task, SimWord done) {
    {
        std::lock_guard<std::mutex> lock(g_starts_lock);
        g_starts.clear();
    }
    // Set before the ports go in, so that the first report already has its receiver.
    g_done_task = task;
    g_done_word = done;
    MtcBootPortsUse(g_ports, Activate, LinkSend, state_lists);
}

std::vector<std::string> BootGroupStarts() {
    std::lock_guard<std::mutex> lock(g_starts_lock);
    return g_starts;
}

void BootPortsDone() {
    mtc_state_lists_use(nullptr);
    mtc_ctrl_ports_set(nullptr);
    mtc_ctrl_reset();
}

os_task_id AddJavaAndStateTasks(kt::Tables& t) {
    os_task_id java = 0;
    for (unsigned i = 0; i < OS_STATIC_TASK_AMOUNT; ++i) {
        const char* name = os_builtin_tables.task_names[i];
        if (!name) continue;
        // Table index and task id differ by OS_FIRST_STATIC_TASK: index 0 is the first static
        // task's id.
        const auto id = static_cast<os_task_id>(i + OS_FIRST_STATIC_TASK);
        if (std::strcmp(name, "JAVA_TASK") == 0 || id == MTC_TASK_ID) {
            t.tasks[i] = os_builtin_tables.tasks[i];
            t.task_names[i] = name;
            if (std::strcmp(name, "JAVA_TASK") == 0) java = id;
        }
    }
    // Must follow the loop, which copies the built-in priority over this entry.
    t.tasks[MTC_TASK_ID - OS_FIRST_STATIC_TASK].priority = 20;
    // A second pass, because the Java task's id is known only once the tasks have been searched;
    // timers keep their index.
    for (unsigned i = 0; i < OS_STATIC_TIMER_AMOUNT; ++i) {
        const os_task_id owner = os_builtin_tables.timers[i].owner;
        if (owner != MTC_TASK_ID && owner != java) continue;
        t.timers[i] = os_builtin_tables.timers[i];
        t.timer_names[i] = os_builtin_tables.timer_names[i];
    }
    return java;
}

}  // namespace java_test
