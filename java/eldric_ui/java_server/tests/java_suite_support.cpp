#include "java_suite_support.h"

#include "mtc.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>

namespace java_test {

SuiteFiles MakeSuite(const std::string& dir, const std::string& cls, const std::string& source,
                     bool bad, const std::vector<std::pair<std::string, std::string>>& resources,
                     const std::string& stem, const char* eol) {
    std::filesystem::create_directories(dir + "/classes");
    std::ofstream(dir + "/" + cls + ".java") << source;
    EXPECT_EQ(std::system((std::string(R740_JDK_BIN "/javac -nowarn -Xlint:-options -source 7 -target 7 -bootclasspath ") +
                           R740_CLASSLIB_DIR + " -d " + dir + "/classes " + dir + "/" + cls + ".java")
                              .c_str()),
              0);
    if (bad) std::ofstream(dir + "/classes/Bad.class", std::ios::binary) << "\xCA\xFE\xBA\xBE garbage";
    for (const auto& [name, from] : resources) std::filesystem::copy_file(from, dir + "/classes/" + name);
    std::ofstream(dir + "/m.mf") << "MIDlet-Name: " << cls << "\nMIDlet-Version: 1.0\nMIDlet-Vendor: Velto\n"
                                 << "MIDlet-1: " << cls << ", , " << cls << "\n";
    EXPECT_EQ(std::system((std::string(R740_JDK_BIN "/jar cfm ") + dir + "/" + stem + ".jar " + dir + "/m.mf -C " +
                           dir + "/classes .")
                              .c_str()),
              0);
    SuiteFiles f{dir + "/" + stem + ".jad", dir + "/" + stem + ".jar"};
    std::ofstream(f.jad) << "MIDlet-Name: " << cls << eol << "MIDlet-Vendor: Velto" << eol << "MIDlet-Jar-URL: " << stem
                         << ".jar" << eol << "MIDlet-Jar-Size: " << std::filesystem::file_size(f.jar) << eol;
    return f;
}

os_task_id AddJavaAndStateTasks(kt::Tables& t) {
    os_task_id java = 0;
    for (unsigned i = 0; i < OS_STATIC_TASK_AMOUNT; ++i) {
        const char* name = os_builtin_tables.task_names[i];
        if (!name) continue;
        const auto id = static_cast<os_task_id>(i + OS_FIRST_STATIC_TASK);
        if (std::strcmp(name, "JAVA_TASK") == 0 || id == MTC_TASK_ID) {
            t.tasks[i] = os_builtin_tables.tasks[i];
            t.task_names[i] = name;
            if (std::strcmp(name, "JAVA_TASK") == 0) java = id;
        }
    }
    t.tasks[MTC_TASK_ID - OS_FIRST_STATIC_TASK].priority = 20;
    for (unsigned i = 0; i < OS_STATIC_TIMER_AMOUNT; ++i) {
        const os_task_id owner = os_builtin_tables.timers[i].owner;
        if (owner != MTC_TASK_ID && owner != java) continue;
        t.timers[i] = os_builtin_tables.timers[i];
        t.timer_names[i] = os_builtin_tables.timer_names[i];
    }
    return java;
}

}  // namespace java_test
