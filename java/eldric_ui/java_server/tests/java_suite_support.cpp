#include "java_suite_support.h"

#include <gtest/gtest.h>

#include <cstdlib>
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

}  // namespace java_test
