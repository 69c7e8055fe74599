// A bare JAR opened from the host as a file, as a developer opens one: the
// phone booted through the Java host in a Java VM of its own, on fresh
// folders and without the window (JarOpenTest.java). The start-URL
// application installs the JAR into a fresh "MIDLET" folder with a
// descriptor made from its manifest and the Java launcher shows it; the
// natives are the MIDlet road's (what the launcher was given, what the
// MIDlet printed, whether its panel is gone, the Java zone).
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iterator>
#include <string>
#include <system_error>
#include <vector>

#include "java_launcher_deleg.h"
#include "fs.h"
#include "host/leak_check.h"
#include "jvm_driver.h"
#include "jvm_midlet_road.h"
#include "kavo_rpc.h"

namespace {

// Whether a file of the folder the launcher was given last holds a
// descriptor made from the JAR's manifest: its name and the JAR's place.
// Read on the phone.
std::uint16_t DescriptorMade(KavoNOS_RPCMsg*) {
    const std::vector<std::uint32_t> launches = java_launcher_deleg_started();
    if (launches.empty()) return 0;
    std::uint32_t count = 0;
    fs_id* ids = nullptr;
    if (fs_folder_list(launches.back(), 0, 0, nullptr, 0, nullptr, &count, &ids) != FS_OK) return 0;
    bool made = false;
    for (std::uint32_t i = 0; i < count && !made; ++i) {
        std::uint32_t size = 0;
        if (fs_file_size_get(ids[i], &size) != FS_OK || size == 0 || size > 65536) continue;
        std::string data(size, '\0');
        if (fs_file_data_get(ids[i], 0, size, data.data()) != FS_OK) continue;
        made = data.find("MIDlet-Name: Square") != std::string::npos &&
               data.find("MIDlet-Jar-URL:") != std::string::npos;
    }
    fs_free(ids);
    return made ? 1 : 0;
}

jboolean JNICALL MidletDescriptorMade(JNIEnv*, jclass) {
    return KavoNOS_RPC(DescriptorMade, 0, 0, 0) == 1 ? JNI_TRUE : JNI_FALSE;
}

}  // namespace

int main(int argc, char** argv) {
    const std::string scratch = JvmTestScratch("r740-jaropen", "");
    if (scratch.empty()) std::_Exit(2);
    // The driver's own classes come after the host's test classes it uses.
    std::string classes = argc == 3 ? std::string(argv[1]) + ":" + R740_JAR_OPEN_TEST_JAR : std::string();
    char* args[] = {argv[0], classes.data(), argc == 3 ? argv[2] : nullptr, nullptr};
    const JNINativeMethod natives[] = {
        R740_MIDLET_ROAD_NATIVES,
        {const_cast<char*>("midletDescriptorMade"), const_cast<char*>("()Z"),
         reinterpret_cast<void*>(MidletDescriptorMade)},
    };
    const JvmDriverRun run = JvmRunDriver(argc == 3 ? 3 : argc, argc == 3 ? args : argv, "com/velto/vrx/test/JarOpenTest",
                                          natives, static_cast<int>(std::size(natives)),
                                          "com/velto/vrx/test/JarOpenTest");
    std::error_code ec;
    std::filesystem::remove_all(scratch, ec);
    std::fflush(stdout);
    host::leak_check();
    std::_Exit(!run.jvm ? 2 : run.failures == 0 ? 0 : 1);
}
